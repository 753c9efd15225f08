// Unicode input of the TrueType text commands: the encoding choice, the
// conversions and their trace entries, the UniB name.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "frame/job_state.h"
#include "graphic_image.h"

using lqrx::Job;

namespace {

// Opens a job and turns on the command log for each test, because the tests judge a conversion
// mainly by what the call writes to that log.
class UnicodeText : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
        EnableCommandLog();
    }
    // Passes no length, so the call has to find the end from zero bytes. c_str() supplies one;
    // UTF-16 data must bring another zero byte of its own to make a 16-bit terminator. The fixed
    // arguments reappear in kHead and the id in Tail(), so change them together.
    int Uni(const std::string& data, int format, bool unib = false) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.c_str());
        return unib ? K_Prn_Text_TrueType_UniB(5, 6, 20, nullptr, 1, 0, 0, 0, 0, "U", bytes, format, 1)
                    : K_Prn_Text_TrueType_Uni(5, 6, 20, nullptr, 1, 0, 0, 0, 0, "U", bytes, format, 1);
    }
    // The log entries behind id_name of the newest record.
    std::string Tail() {
        const std::string log = CommandLog();
        // The 13 skipped below is the length of this search string. An empty result therefore
        // means that the record stops right after id_name, which differs from no record at all.
        const std::size_t at = log.rfind("\tid_name: U\r\n");
        return at == std::string::npos ? "(no record)" : log.substr(at + 13);
    }
    void ClearLog() { lqrxtest::WriteFile(log_path, ""); }
};

// What the log holds between the command name and the data for the arguments Uni() passes.
constexpr const char* kHead =
    "\tx: 5\r\n\ty: 6\r\n\tFSize: 20\r\n\tFType: (NULL)\r\n\tFspin: 1\r\n\tFWeight: 0\r\n\tFItalic: 0\r\n"
    "\tFUnline: 0\r\n\tFStrikeOut: 0\r\n\tid_name: U\r\n";

TEST_F(UnicodeText, ConversionsAsTheTraceShowsThem) {
    using std::string;
    // Format 0 picks the encoding from the byte order mark; 1, 2 and 3 force little-endian UTF-16,
    // big-endian UTF-16 and UTF-8. The translation is listed as little-endian bytes and keeps a
    // leading mark as FF FE. Only the low 16 bits of a code point survive: row 3 is U+1F600 and
    // gives F600, logged as 00 F6. In row 6, C1 FF gives 0x40 + 0x3F = 0x7F. Strings with inner
    // zeros need an explicit length, or they would end at the first zero.
    struct Row {
        string data;  // without its terminator (a C string adds one zero byte)
        int format;
        string raw_key, raw, translated;
    } rows[] = {
        /* 0 */ {"AB", 3, "UTF-8 data", "AB", string("A\0B\0", 4)},
        /* 1 */ {"\xE4\xB8\xAD", 3, "UTF-8 data", "\xE4\xB8\xAD", "\x2D\x4E"},
        /* 2 */ {"\xEF\xBB\xBF" "A", 0, "UTF-8 data", "\xEF\xBB\xBF" "A", string("\xFF\xFE" "A\0", 4)},
        /* 3 */ {"\xF0\x9F\x98\x80", 3, "UTF-8 data", "\xF0\x9F\x98\x80", string("\0\xF6", 2)},
        /* 4 */ {"\xC3\xA9", 3, "UTF-8 data", "\xC3\xA9", string("\xE9\0", 2)},
        /* 5 */ {"\xFC\x84\x80\x80\x80\x81", 3, "UTF-8 data", "\xFC\x84\x80\x80\x80\x81", string("\x01\0", 2)},
        /* 6 */ {"\xC1\xFF", 3, "UTF-8 data", "\xC1\xFF", string("\x7F\0", 2)},  // continuation not checked
        /* 7 */ {string("\xFE\xFF\0A\0B\0", 7), 0, "UTF-16 BE data", string("\xFE\xFF\0A\0B", 6),
                 string("\xFF\xFE" "A\0B\0", 6)},
        /* 8 */ {string("\0A\0B\0", 5), 2, "UTF-16 BE data", string("\0A\0B", 4), string("A\0B\0", 4)},
        /* 9 */ {string("\xFF\xFE" "A\0\0", 5), 0, "UTF-16 data", string("\xFF\xFE" "A\0", 4),
                 string("\xFF\xFE" "A\0", 4)},
        // Big-endian bytes read as little-endian are not corrected.
        /* 10 */ {string("\0A\0B\0", 5), 1, "UTF-16 data", string("\0A\0B", 4), string("\0A\0B", 4)},
        /* 11 */ {"\xEF\xBB\xBF", 3, "UTF-8 data", "\xEF\xBB\xBF", "\xFF\xFE"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        ClearLog();
        // Drops the previous row's image from the job buffer, so that it can't stand in for this
        // one.
        Job().JobBuffer.length = 0;
        EXPECT_EQ(Uni(r.data, r.format), 0) << i;
        EXPECT_BYTES(Tail(), "\t" + r.raw_key + ": " + r.raw + "\r\n\tTranslated UTF-16 data: " + r.translated +
                                 "\r\n\tmem_mode: 1\r\n")
            << i;
        EXPECT_TRUE(lqrxtest::QueuedGraphic()) << i;
    }
}

// Message 202 is format 0 without a byte order mark, 101 a format outside 0 to 3, and 201 a bad
// UTF-8 lead byte or a sequence cut short. All return 2421 and queue nothing.
TEST_F(UnicodeText, RefusedInputs) {
    struct Row {
        std::string data;
        int format;
        int message;
        bool unib;
    } rows[] = {
        /* 0 */ {"AB", 0, 202, false},
        /* 1 */ {"AB", 4, 101, false},
        /* 2 */ {"AB", -1, 101, false},
        /* 3 */ {"\x80" "A", 3, 201, false},
        /* 4 */ {"A\xBF", 3, 201, false},
        /* 5 */ {"\xFE", 3, 201, false},
        /* 6 */ {"\xFF", 3, 201, false},
        /* 7 */ {"\xE4\xB8", 3, 201, false},        // cut short by the terminator
        /* 8 */ {"\xEF\xBB\xBF\xF0\x9F", 0, 201, false},
        /* 9 */ {"", 0, 202, false},               // one zero byte: nothing past it is read
        /* 10 */ {"AB", 0, 202, true},
        /* 11 */ {"\x80", 3, 201, true},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        ClearLog();
        messages.clear();
        EXPECT_EQ(Uni(r.data, r.format, r.unib), 2421) << i;
        const char* name = r.unib ? "K_Prn_Text_TrueType_UniB()" : "K_Prn_Text_TrueType_Uni()";
        // The whole log is compared: a refused call has logged its arguments up to id_name, but no
        // data entry and no mem_mode.
        EXPECT_BYTES(CommandLog(), std::string(name) + "\r\n" + kHead) << i;
        ASSERT_EQ(messages.size(), 1u) << i;
        EXPECT_EQ(messages[0].id, r.message) << i;
        EXPECT_EQ(messages[0].caption, name) << i;
        EXPECT_EQ(Job().JobBuffer.length, 0u) << i;
        EXPECT_EQ(Job().FieldBuffer.length, 0u) << i;
        EXPECT_EQ(Job().UniBCall, 0) << i;
    }
    // No data at all: the shared step's check.
    ClearLog();
    messages.clear();
    EXPECT_EQ(K_Prn_Text_TrueType_Uni(0, 0, 20, nullptr, 1, 0, 0, 0, 0, "U", nullptr, 3, 1), 2421);
    EXPECT_EQ(MessageIds(), std::vector<int>{101});
    // Null data gets past the entry point, so the caption names the shared step instead of the
    // command.
    EXPECT_EQ(messages[0].caption, "On_Text_TrueType()");
    EXPECT_BYTES(Tail(), "");
}

TEST_F(UnicodeText, UniBLendsItsNameForOneCall) {
    EXPECT_EQ(Uni("A", 3, true), 0);
    EXPECT_EQ(Job().UniBCall, 0);
    // rfind with position 0 matches only at the very start, so this checks that the log begins
    // with the UniB name.
    EXPECT_EQ(CommandLog().rfind("K_Prn_Text_TrueType_UniB()\r\n", 0), 0u);
    // A failure past the conversion (the rotation) also clears it.
    ClearLog();
    const auto* a = reinterpret_cast<const unsigned char*>("A");
    EXPECT_EQ(K_Prn_Text_TrueType_UniB(0, 0, 20, nullptr, 9, 0, 0, 0, 0, "U", a, 3, 1), 3020);
    EXPECT_EQ(Job().UniBCall, 0);
    ClearLog();
    messages.clear();
    // A plain call after two UniB calls must show its own name in both the log and the message; a
    // flag left set would show here.
    EXPECT_EQ(Uni("AB", 0), 2421);
    EXPECT_EQ(CommandLog().rfind("K_Prn_Text_TrueType_Uni()\r\n", 0), 0u);
    EXPECT_EQ(messages[0].caption, "K_Prn_Text_TrueType_Uni()");
}

TEST_F(UnicodeText, LongTextsConvertWhole) {
    std::string utf8;
    for (int i = 0; i < 500; ++i) utf8 += "\xE4\xB8\xAD";
    EXPECT_EQ(K_Prn_Text_TrueType_Uni(0, 0, 8, nullptr, 1, 0, 0, 0, 0, "U",
                                      reinterpret_cast<const unsigned char*>(utf8.c_str()), 3, 1),
              0);
    const std::string tail = Tail();
    const std::string key = "\tTranslated UTF-16 data: ";
    const std::size_t at = tail.find(key);
    ASSERT_NE(at, std::string::npos);
    // 500 characters of two bytes each make the 1000; the rest is the line end and the mem_mode
    // entry.
    EXPECT_EQ(tail.size() - at - key.size(), 1000u + std::string("\r\n\tmem_mode: 1\r\n").size());
    EXPECT_GT(lqrxtest::QueuedGraphic()->width(), 500 * 7);
}

}  // namespace
