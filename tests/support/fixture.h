// Shared test fixture: a fresh job state, the recording port library, a
// message sink that keeps every message, and a command log on demand.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "lqrx.h"
#include "recording_port.h"

namespace lqrxtest {

// Bytes in a readable form for diffs: control bytes as <STX>, <CR>, <LF>,
// other bytes outside printable ASCII as \xNN; a <LF> is followed by a line
// break so that streams compare line by line.
std::string Escape(std::string_view bytes);

#define EXPECT_BYTES(actual, expected) EXPECT_EQ(::lqrxtest::Escape(actual), ::lqrxtest::Escape(expected))
#define ASSERT_BYTES(actual, expected) ASSERT_EQ(::lqrxtest::Escape(actual), ::lqrxtest::Escape(expected))

struct Message {
    int id;
    std::string caption;
    std::string text;
    int icon;
    bool operator==(const Message&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Message& m);

// The empty label that K_Print_Out(1, 1, 1, 1) closes.
inline constexpr std::string_view kEmptyLabel = "\x02L\r\nD11\r\n^01\r\nQ0001\r\nE\r\n";


class LqrxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a job with K_CreatePrn on the recording port and clears its calls.
    void OpenJob(int selection = 0, const char* name = "out");
    // K_Print_Out and the bytes of the write it made ("" when none).
    std::string PrintLabel(int width = 1, int height = 1, int copies = 1, int amount = 1);
    // The bytes of the newest write.
    std::string LastWrite() const;
    // Creates the command log (empty) and returns its path.
    std::string EnableCommandLog();
    std::string CommandLog() const;

    // Only the ids of the messages so far.
    std::vector<int> MessageIds() const;

    std::vector<Message> messages;
    std::string dir;
    std::string log_path;
};

}  // namespace lqrxtest
