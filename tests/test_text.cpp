// Text fields in the resident fonts, and the field-record formats they share.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "frame/field_record.h"
#include "frame/format.h"
#include "label.h"

using lqrxtest::kEmptyLabel;
using lqrxtest::LabelWith;
using lqrxtest::Message;

namespace {

// Checks how K_Prn_Text turns its arguments into a field record, and when it refuses to. The
// number formats that build fixed-width parts are tested first, without a job; the other tests
// open one in SetUp. Accepted records collect in the job's field buffer until PrintLabel returns
// them as a label, so a test can print after each call or let several calls share one label. Two
// limits are tested at their exact edge: 2047 bytes for one record with its mode lines, and 30000
// bytes for the fields of one label.
class Text : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }
};

// FactorChar goes on from 9 to letters: 10 is A, 24 is O. It still gives P for 25, so the limit of
// 24 on text factors has to be kept by K_Prn_Text itself.
TEST(Formats, FactorCharAndZeroPads) {
    EXPECT_EQ(lqrx::FactorChar(0), '0');
    EXPECT_EQ(lqrx::FactorChar(9), '9');
    EXPECT_EQ(lqrx::FactorChar(10), 'A');
    EXPECT_EQ(lqrx::FactorChar(24), 'O');
    EXPECT_EQ(lqrx::FactorChar(25), 'P');
    // An empty text marks a value the format refuses: negative or too wide. ZeroPadHex2 writes
    // lower-case hex but stops at decimal 99, so 99 gives 63 and 100 gives nothing, although two
    // hex digits could hold it.
    struct Row {
        int (*format)(long long, char*);
        long long value;
        const char* text;
    } rows[] = {
        /* 0 */ {lqrx::ZeroPad2, 7, "07"},       /* 1 */ {lqrx::ZeroPad2, 42, "42"},
        /* 2 */ {lqrx::ZeroPad2, 100, ""},       /* 3 */ {lqrx::ZeroPadHex2, 7, "07"},
        /* 4 */ {lqrx::ZeroPadHex2, 10, "0a"},   /* 5 */ {lqrx::ZeroPadHex2, 99, "63"},
        /* 6 */ {lqrx::ZeroPadHex2, 100, ""},    /* 7 */ {lqrx::ZeroPad3, 5, "005"},
        /* 8 */ {lqrx::ZeroPad3, 120, "120"},    /* 9 */ {lqrx::ZeroPad3, 1000, ""},
        /* 10 */ {lqrx::ZeroPad4, 0, "0000"},    /* 11 */ {lqrx::ZeroPad4, 345, "0345"},
        /* 12 */ {lqrx::ZeroPad4, 10000, ""},    /* 13 */ {lqrx::ZeroPad4, -1, ""},
    };
    for (const Row& row : rows) {
        char out[8];
        int n = row.format(row.value, out);
        // The length comes from the return value, not from a terminating zero. A refused value
        // must return 0: a negative count would become a huge size in the cast.
        EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), row.text) << row.value;
    }
}

TEST_F(Text, WorkedRecords) {
    // The 15-character head is orientation, font, horizontal and vertical factor, three digits of
    // type, then y before x in four digits each. Row 1 reads 1, 9, A, O, 012, 0005, 1234, then the
    // data X1. Fonts 11 and 12 are written as ':' and ';' to stay one character wide. Modes A to
    // D, in either case, add a line with +, >, - or < and the two-digit numeric; mode M puts the
    // record between two M lines.
    struct Row {
        int x, y, ori, font, type, hor, ver;
        char mode;
        int numeric;
        const char* data;
        const char* fields;
    } rows[] = {
        /* 0 */ {10, 20, 1, 2, 0, 1, 1, 'N', 0, "ABC", "121100000200010ABC\r\n"},
        /* 1 */ {1234, 5, 1, 9, 12, 10, 24, 'n', 0, "X1", "19AO01200051234X1\r\n"},
        /* 2: fonts 0..8 ignore the type */ {0, 0, 4, 8, 999, 0, 9, 'N', 0, "", "480900000000000\r\n"},
        /* 3 */ {9999, 9999, 2, 11, 7, 2, 3, 'N', 0, "t", "2:2300799999999t\r\n"},
        /* 4 */ {1, 2, 3, 12, 0, 0, 0, 'N', 0, "u", "3;0000000020001u\r\n"},
        /* 5 */ {1, 2, 1, 9, 0, 0, 0, 'N', 0, "v", "190000000020001v\r\n"},
        /* 6 */ {10, 20, 1, 2, 0, 1, 1, 'a', 1, "N7", "121100000200010N7\r\n+01\r\n"},
        /* 7 */ {10, 20, 1, 2, 0, 1, 1, 'B', 99, "xy", "121100000200010xy\r\n>99\r\n"},
        /* 8 */ {10, 20, 1, 2, 0, 1, 1, 'c', 5, "0", "1211000002000100\r\n-05\r\n"},
        /* 9 */ {10, 20, 1, 2, 0, 1, 1, 'd', 0, "", "121100000200010\r\n<00\r\n"},
        /* 10 */ {10, 20, 1, 2, 0, 1, 1, 'M', 0, "ABC", "M\r\n121100000200010ABC\r\nM\r\n"},
        /* 11 */ {10, 20, 1, 2, 0, 1, 1, 'm', 0, "ABC", "M\r\n121100000200010ABC\r\nM\r\n"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(K_Prn_Text(r.x, r.y, r.ori, r.font, r.type, r.hor, r.ver, r.mode, r.numeric, r.data), 0) << i;
        EXPECT_BYTES(PrintLabel(), LabelWith(r.fields)) << i;
    }
    // Messages are not cleared in the loop, so this one check covers all rows.
    EXPECT_TRUE(messages.empty());
}

TEST_F(Text, RefusedCallsAppendNothing) {
    // Longer than any record may be, for row 19. It must outlive the table, which keeps only a
    // pointer to its characters.
    const std::string long_data(2100, 'd');
    // Rows 0 to 19 each spoil one argument of a valid call and give 2381. Type may reach 999 with
    // font 9, but 10 is already too much for fonts 11 and 12. Rows 20 to 23 pass the range checks
    // but have data the counting mode cannot use, empty or ending in a letter, and report message
    // 106. An unknown mode gives 2384, again with message 101.
    struct Row {
        int x, y, ori, font, type, hor, ver;
        char mode;
        int numeric;
        const char* data;
        int code;
        int message;
    } rows[] = {
        /* 0 */ {-1, 0, 1, 2, 0, 1, 1, 'N', 0, "A", 2381, 101},
        /* 1 */ {0, -1, 1, 2, 0, 1, 1, 'N', 0, "A", 2381, 101},
        /* 2 */ {10000, 0, 1, 2, 0, 1, 1, 'N', 0, "A", 2381, 101},
        /* 3 */ {0, 10000, 1, 2, 0, 1, 1, 'N', 0, "A", 2381, 101},
        /* 4 */ {0, 0, 0, 2, 0, 1, 1, 'N', 0, "A", 2381, 101},
        /* 5 */ {0, 0, 5, 2, 0, 1, 1, 'N', 0, "A", 2381, 101},
        /* 6 */ {0, 0, 1, 2, 0, 25, 1, 'N', 0, "A", 2381, 101},
        /* 7 */ {0, 0, 1, 2, 0, 1, 25, 'N', 0, "A", 2381, 101},
        /* 8 */ {0, 0, 1, 2, 0, -1, 1, 'N', 0, "A", 2381, 101},
        /* 9 */ {0, 0, 1, -1, 0, 1, 1, 'N', 0, "A", 2381, 101},
        /* 10 */ {0, 0, 1, 10, 0, 1, 1, 'N', 0, "A", 2381, 101},
        /* 11 */ {0, 0, 1, 13, 0, 1, 1, 'N', 0, "A", 2381, 101},
        /* 12 */ {0, 0, 1, 9, 1000, 1, 1, 'N', 0, "A", 2381, 101},
        /* 13 */ {0, 0, 1, 9, -1, 1, 1, 'N', 0, "A", 2381, 101},
        /* 14 */ {0, 0, 1, 11, 10, 1, 1, 'N', 0, "A", 2381, 101},
        /* 15 */ {0, 0, 1, 12, 10, 1, 1, 'N', 0, "A", 2381, 101},
        /* 16: numeric is checked in mode N too */ {0, 0, 1, 2, 0, 1, 1, 'N', 100, "A", 2381, 101},
        /* 17 */ {0, 0, 1, 2, 0, 1, 1, 'N', -1, "A", 2381, 101},
        /* 18 */ {0, 0, 1, 2, 0, 1, 1, 'N', 0, nullptr, 2381, 101},
        /* 19 */ {0, 0, 1, 2, 0, 1, 1, 'N', 0, long_data.c_str(), 2381, 101},
        /* 20 */ {0, 0, 1, 2, 0, 1, 1, 'A', 0, "A1B", 2382, 106},
        /* 21 */ {0, 0, 1, 2, 0, 1, 1, 'a', 0, "", 2382, 106},
        /* 22 */ {0, 0, 1, 2, 0, 1, 1, 'C', 0, "12x", 2383, 106},
        /* 23 */ {0, 0, 1, 2, 0, 1, 1, 'c', 0, "", 2383, 106},
        /* 24 */ {0, 0, 1, 2, 0, 1, 1, 'E', 0, "1", 2384, 101},
        /* 25 */ {0, 0, 1, 2, 0, 1, 1, '\0', 0, "1", 2384, 101},
        /* 26: the range check comes first */ {0, 0, 9, 2, 0, 1, 1, 'E', 0, "1", 2381, 101},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        messages.clear();
        EXPECT_EQ(K_Prn_Text(r.x, r.y, r.ori, r.font, r.type, r.hor, r.ver, r.mode, r.numeric, r.data), r.code)
            << i;
        EXPECT_EQ(MessageIds(), std::vector<int>{r.message}) << i;
    }
    EXPECT_EQ(messages.back(), (Message{101, "K_Prn_Text()", "The argument is error.", 2}));
    // Nothing is printed inside the loop, so a record appended by any of the rows would still show
    // up here.
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
}

TEST_F(Text, LongestRecordThatFitsTheLine) {
    // 15 characters of head, data, CR LF: 2047 bytes in all.
    const std::string data(2047 - 15 - 2, 'd');
    EXPECT_EQ(K_Prn_Text(0, 0, 1, 2, 0, 1, 1, 'N', 0, data.c_str()), 0);
    // One more character makes 2048 bytes. The label below must hold the first record alone, with
    // no part of this one.
    EXPECT_EQ(K_Prn_Text(0, 0, 1, 2, 0, 1, 1, 'N', 0, (data + "d").c_str()), LQRX_PRN_TEXT_ARGUMENT);
    EXPECT_BYTES(PrintLabel(), LabelWith("121100000000000" + data + "\r\n"));
}

// The lines a mode adds belong to the same 2047 bytes: a record that fits
// alone but not with its counting or mirror lines is refused whole.
TEST_F(Text, ModeLinesCountTowardsTheLine) {
    // Digits are needed here: mode A refuses data ending in a letter with another code, before the
    // length could matter. The sum is 15 + 2025 + 2 + 5 = 2047.
    const std::string counted(2047 - 15 - 2 - 5, '1');   // then "+01" CR LF
    const std::string mirrored(2047 - 15 - 2 - 6, 'm');  // between two "M" CR LF
    EXPECT_EQ(K_Prn_Text(0, 0, 1, 2, 0, 1, 1, 'A', 1, counted.c_str()), 0);
    EXPECT_EQ(K_Prn_Text(0, 0, 1, 2, 0, 1, 1, 'A', 1, (counted + "1").c_str()), LQRX_PRN_TEXT_ARGUMENT);
    EXPECT_EQ(K_Prn_Text(0, 0, 1, 2, 0, 1, 1, 'M', 0, mirrored.c_str()), 0);
    EXPECT_EQ(K_Prn_Text(0, 0, 1, 2, 0, 1, 1, 'M', 0, (mirrored + "m").c_str()), LQRX_PRN_TEXT_ARGUMENT);
    EXPECT_EQ(MessageIds(), (std::vector<int>{101, 101}));
    // Both accepted records stand on one label in call order, with nothing from the refused calls
    // between or behind them.
    EXPECT_BYTES(PrintLabel(), LabelWith("121100000000000" + counted + "\r\n+01\r\n" + "M\r\n121100000000000" +
                                         mirrored + "\r\nM\r\n"));
}

// The field buffer holds 30000 bytes of one label: the call that does not
// fit is refused whole.
TEST_F(Text, FullFieldBufferRefusesTheRecord) {
    // 15 of head, 1983 of data and CR LF make 2000, under the limit for one record, and 15 of them
    // fill the buffer exactly. ASSERT stops the test if the filling fails, since the next check
    // relies on a full buffer.
    const std::string data(1983, 'd');  // records of 2000 bytes
    for (int i = 0; i < 15; ++i) ASSERT_EQ(K_Prn_Text(0, 0, 1, 2, 0, 1, 1, 'N', 0, data.c_str()), 0) << i;
    EXPECT_EQ(K_Prn_Text(0, 0, 1, 2, 0, 1, 1, 'N', 0, "x"), LQRX_PRN_TEXT_ARGUMENT);
    EXPECT_EQ(lqrx::Job().FieldBuffer.length, 30000u);
}

TEST_F(Text, WithoutAJobNothingIsWritten) {
    K_ClosePrn();
    // A missing job gives the same code and message as a bad argument, so a caller cannot tell the
    // two apart.
    EXPECT_EQ(K_Prn_Text(0, 0, 1, 2, 0, 1, 1, 'N', 0, "A"), LQRX_PRN_TEXT_ARGUMENT);
    EXPECT_EQ(MessageIds(), std::vector<int>{101});
}

TEST_F(Text, TraceRecord) {
    EnableCommandLog();
    // Refused for its x and its null data, but recorded all the same. The mode is logged as
    // passed, a small n, although n and N print alike.
    K_Prn_Text(-10, 20, 1, 2, 0, 1, 1, 'n', 0, nullptr);
    K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, "ABC");
    EXPECT_BYTES(CommandLog(),
                 "K_Prn_Text()\r\n\tx: -10\r\n\ty: 20\r\n\tori: 1\r\n\tfont: 2\r\n\ttype: 0\r\n\thor_factor: 1\r\n"
                 "\tver_factor: 1\r\n\tmode: n\r\n\tnumeric: 0\r\n\tdata: (NULL)\r\n"
                 "K_Prn_Text()\r\n\tx: 10\r\n\ty: 20\r\n\tori: 1\r\n\tfont: 2\r\n\ttype: 0\r\n\thor_factor: 1\r\n"
                 "\tver_factor: 1\r\n\tmode: N\r\n\tnumeric: 0\r\n\tdata: ABC\r\n");
}

}  // namespace
