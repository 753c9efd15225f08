// A fixture for the symbol commands: tables of calls that must give a record
// on a label of their own, and tables of calls that must be refused with a
// code and one message.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fixture.h"

namespace lqrxtest {

// The label that K_Print_Out(1, 1, 1, 1) writes around these field records.
inline std::string Label(const std::string& fields) {
    return "\x02L\r\nD11\r\n" + fields + "^01\r\nQ0001\r\nE\r\n";
}

inline constexpr char kArgumentText[] = "The argument is error.";
inline constexpr char kNotNumericText[] = "The data argument must be numeric.";

struct Worked {
    std::function<int()> call;
    std::string fields;  // what the call appends
};

struct Refusal {
    std::function<int()> call;
    int code;
    int message;
    const char* caption;
};

class SymbolTest : public LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }

    // Each call succeeds, silently, and its label holds exactly its fields.
    void ExpectWorked(const std::vector<Worked>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            messages.clear();
            EXPECT_EQ(rows[i].call(), 0) << "row " << i;
            EXPECT_TRUE(messages.empty()) << "row " << i;
            EXPECT_BYTES(PrintLabel(), Label(rows[i].fields)) << "row " << i;
        }
    }

    // Each call returns its code with its one message; none appends anything.
    void ExpectRefusals(const std::vector<Refusal>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            messages.clear();
            EXPECT_EQ(rows[i].call(), rows[i].code) << "row " << i;
            const char* text = rows[i].message == LQRX_MSG_NOT_NUMERIC ? kNotNumericText : kArgumentText;
            EXPECT_EQ(messages, (std::vector<Message>{{rows[i].message, rows[i].caption, text, LQRX_ICON_WARNING}}))
                << "row " << i;
        }
    }
};

}  // namespace lqrxtest
