// One-dimensional barcodes: the type table with its data rules, and the modes.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "frame/job_state.h"
#include "label.h"

using lqrxtest::kEmptyLabel;
using lqrxtest::LabelWith;
using lqrxtest::Message;

namespace {

// Each test makes its calls first and compares the whole printed label once at the end, so a
// refused call that still appended a record would show up as extra bytes.
class Barcode : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }
    // The record at x 300, y 50, rotation 4, bar widths 3 and 1, height 100.
    static std::string Record(char letter, const std::string& data) {
        // After the rotation and the letter come width 3, narrow 1, height 100, then y as 0050 and
        // x as 0300: the record has y before x, the reverse of the call.
        return std::string("4") + letter + "3110000500300" + data + "\r\n";
    }
    static int Place(char type, const char* data, char mode = 'N', int numeric = 0) {
        return K_Prn_Barcode(300, 50, 4, type, 1, 3, 100, mode, numeric, data);
    }
};

// The expected bytes are spelled out here without Record, so a mistake in that helper can't hide
// in every test at once.
TEST_F(Barcode, WorkedRecord) {
    EXPECT_EQ(Place('B', "01234567890"), 0);
    EXPECT_BYTES(PrintLabel(), LabelWith("4B311000050030001234567890\r\n"));
}

// Every type letter in both cases: a datum it takes, written with the letter
// the record holds, and a datum it refuses, with the code and message.
TEST_F(Barcode, TypeTable) {
    // A null bad datum marks a type for which no refusal is tried. In the rows that have one,
    // message 101 goes with a wrong length and 106 with a character the type doesn't take: type B
    // wants 11 digits, so ten give 101 and ten followed by X give 106.
    struct Row {
        char type;
        const char* good;
        char written;  // for the upper-case letter
        const char* bad;
        int code;
        int message;
    } rows[] = {
        /* 0 */ {'A', "AB-12 x", 'A', nullptr, 0, 0},
        /* 1 */ {'B', "12345678901", 'B', "1234567890", 2343, 101},
        /* 2 */ {'B', "12345678901", 'B', "1234567890X", 2342, 106},
        /* 3 */ {'C', "123456", 'C', "1234567", 2345, 101},
        /* 4 */ {'C', "123456", 'C', "12345a", 2344, 106},
        /* 5 */ {'D', "", 'D', "12 3", 2346, 106},
        /* 6 */ {'E', "?!", 'E', nullptr, 0, 0},
        /* 7 */ {'F', "123456789012", 'F', "12345678901", 2348, 101},
        /* 8 */ {'F', "123456789012", 'F', "12345678901.", 2347, 106},
        /* 9 */ {'G', "1234567", 'G', "123456", 2350, 101},
        /* 10 */ {'G', "1234567", 'G', "123456-", 2349, 106},
        /* 11 */ {'H', "abc", 'H', nullptr, 0, 0},
        /* 12 */ {'I', "abc", 'I', nullptr, 0, 0},
        /* 13 */ {'J', "0123456789", 'J', "01a", 2351, 106},
        /* 14 */ {'K', "12345678901234", 'K', "123456789012345", 2353, 101},
        /* 15: the length is checked first */ {'K', "", 'K', "abcdefghijklmno", 2353, 101},
        /* 16 */ {'K', "1", 'K', "1234567890123a", 2352, 106},
        /* 17 */ {'L', "42", 'L', "4 2", 2354, 106},
        /* 18 */ {'M', "12", 'M', "123", 2356, 101},
        /* 19 */ {'M', "12", 'M', "1x", 2355, 106},
        /* 20 */ {'N', "12345", 'N', "1234", 2358, 101},
        /* 21 */ {'N', "12345", 'N', "1234z", 2357, 106},
        /* 22 */ {'O', "xyz", 'O', nullptr, 0, 0},
        /* 23 */ {'P', "987", 'p', "98A", 2359, 106},
        /* 24 */ {'Q', "1234567890123456789", 'Q', "123456789012345678", 2361, 101},
        /* 25 */ {'Q', "1234567890123456789", 'Q', "123456789012345678O", 2360, 106},
        /* 26 */ {'R', "123456789012345678", 'R', "1234567890123456789", 2363, 101},
        /* 27 */ {'R', "123456789012345678", 'R', "12345678901234567I", 2362, 106},
        /* 28 */ {'S', "7", 'S', "-7", 2364, 106},
        /* 29 */ {'T', "T!", 'T', nullptr, 0, 0},
        /* 30 */ {'V', "A", 'v', "a", 2365, 106},
        /* 31 */ {'V', "D", 'v', "E", 2365, 106},
        /* 32 */ {'V', "B", 'v', "AB", 2366, 101},
        /* 33 */ {'V', "C", 'v', "", 2366, 101},
    };
    // Collects the expected records in the order of the calls; the 34 rows add two each, 68 in
    // all.
    std::string fields;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const char lower = static_cast<char>(r.type - 'A' + 'a');
        EXPECT_EQ(Place(r.type, r.good), 0) << i;
        EXPECT_EQ(Place(lower, r.good), 0) << i;
        // Types P and V are written in lower case whichever case was passed, so both records carry
        // 'p' or 'v'. For the other types the record keeps the caller's case: 'B' gives B and 'b'
        // gives b.
        const bool always_lower = r.written != r.type;
        fields += Record(r.written, r.good) + Record(always_lower ? r.written : lower, r.good);
        if (!r.bad) continue;
        for (char type : {r.type, lower}) {
            // Cleared before each refusal, so that comparing with a single id also proves there
            // was just one message.
            messages.clear();
            EXPECT_EQ(Place(type, r.bad), r.code) << i << type;
            EXPECT_EQ(MessageIds(), std::vector<int>{r.message}) << i << type;
        }
    }
    // Looks only at the last refusal, as the list was cleared before it. The empty case is let
    // through because back() must not be called on an empty vector; the id check above has already
    // failed by then.
    EXPECT_TRUE(messages.empty() || messages.back().caption == "K_Prn_Barcode()");
    EXPECT_BYTES(PrintLabel(), LabelWith(fields));
}

TEST_F(Barcode, UnknownTypes) {
    // Besides the letters missing from the type table, these are neighbours of the letter ranges
    // in ASCII: '@' is just before 'A', '[' just after 'Z' and '`' just before 'a'. '\x80' is
    // negative where char is signed, which would upset a table lookup by plain char.
    for (char type : {'U', 'u', 'W', 'X', 'Y', 'Z', '[', '`', '1', '@', 'w', 'z', '\0', '\x80'}) {
        messages.clear();
        EXPECT_EQ(Place(type, "123"), LQRX_PRN_BARCODE_TYPE) << type;
        EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Prn_Barcode()", "The argument is error.", 2}})) << type;
    }
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
}

TEST_F(Barcode, BarWidthsAndModes) {
    // Bar widths take one character each, with letters from 10 up: width 25 becomes P and narrow
    // 10 becomes A, giving "PA" after the type. Mode 'n' adds no line.
    EXPECT_EQ(K_Prn_Barcode(1, 2, 1, 'A', 10, 25, 0, 'n', 0, "x"), 0);
    // The upper ends of position and height, with both bar widths at 0; RefusedCallsAppendNothing
    // tries 10000 and 1000, one step further.
    EXPECT_EQ(K_Prn_Barcode(9999, 9999, 2, 'A', 0, 0, 999, 'N', 0, "x"), 0);
    // The modes add a line after the record, made of a sign and the number in two digits: a gives
    // +, b gives >, c gives - and d gives <, so 'a' with 3 writes "+03". The letters work in
    // either case.
    EXPECT_EQ(Place('D', "12", 'a', 3), 0);
    EXPECT_EQ(Place('A', "x", 'B', 99), 0);
    EXPECT_EQ(Place('D', "0", 'c', 0), 0);
    // An empty datum is accepted with mode 'd', while mode 'c' refuses it with 2369 in
    // RefusedCallsAppendNothing.
    EXPECT_EQ(Place('A', "", 'd', 10), 0);
    EXPECT_BYTES(PrintLabel(), LabelWith("1APA00000020001x\r\n"
                                         "2A0099999999999x\r\n" +
                                         Record('D', "12") + "+03\r\n" + Record('A', "x") + ">99\r\n" +
                                         Record('D', "0") + "-00\r\n" + Record('A', "") + "<10\r\n"));
}

// Most rows break one rule and leave the other arguments valid, so the code points at that rule.
// Rows 14 to 16 break two at once and fix the order of the checks: numbers, type, data, mode. Row
// 16, for example, has too short a datum for type B and an unknown mode, and must give 2343, not
// 2370.
TEST_F(Barcode, RefusedCallsAppendNothing) {
    // Type A has no length rule in the type table, so 2100 characters run into the general limit
    // on data. The string has to outlive the loop, as its row holds only a pointer into it.
    const std::string long_data(2100, '1');
    struct Row {
        int x, y, ori;
        char type;
        int narrow, width, height;
        char mode;
        int numeric;
        const char* data;
        int code, message;
    } rows[] = {
        /* 0 */ {-1, 0, 1, 'A', 1, 1, 1, 'N', 0, "1", 2341, 101},
        /* 1 */ {0, -1, 1, 'A', 1, 1, 1, 'N', 0, "1", 2341, 101},
        /* 2 */ {10000, 0, 1, 'A', 1, 1, 1, 'N', 0, "1", 2341, 101},
        /* 3 */ {0, 10000, 1, 'A', 1, 1, 1, 'N', 0, "1", 2341, 101},
        /* 4 */ {0, 0, 0, 'A', 1, 1, 1, 'N', 0, "1", 2341, 101},
        /* 5 */ {0, 0, 5, 'A', 1, 1, 1, 'N', 0, "1", 2341, 101},
        /* 6 */ {0, 0, 1, 'A', 26, 1, 1, 'N', 0, "1", 2341, 101},
        /* 7 */ {0, 0, 1, 'A', 1, 26, 1, 'N', 0, "1", 2341, 101},
        /* 8 */ {0, 0, 1, 'A', -1, 1, 1, 'N', 0, "1", 2341, 101},
        /* 9 */ {0, 0, 1, 'A', 1, 1, 1000, 'N', 0, "1", 2341, 101},
        /* 10 */ {0, 0, 1, 'A', 1, 1, -1, 'N', 0, "1", 2341, 101},
        /* 11 */ {0, 0, 1, 'A', 1, 1, 1, 'N', 100, "1", 2341, 101},
        /* 12 */ {0, 0, 1, 'A', 1, 1, 1, 'N', 0, nullptr, 2341, 101},
        /* 13 */ {0, 0, 1, 'A', 1, 1, 1, 'N', 0, long_data.c_str(), 2341, 101},
        /* 14: the numbers come before the type */ {0, 0, 0, 'U', 1, 1, 1, 'N', 0, "1", 2341, 101},
        /* 15: the type before the mode */ {0, 0, 1, 'U', 1, 1, 1, 'X', 0, "1", 2367, 101},
        /* 16: the data before the mode */ {0, 0, 1, 'B', 1, 1, 1, 'X', 0, "1", 2343, 101},
        /* 17 */ {0, 0, 1, 'A', 1, 1, 1, 'A', 0, "1x", 2368, 106},
        /* 18 */ {0, 0, 1, 'A', 1, 1, 1, 'c', 0, "", 2369, 106},
        /* 19 */ {0, 0, 1, 'B', 1, 1, 1, 'M', 0, "12345678901", 2370, 101},
        /* 20 */ {0, 0, 1, 'A', 1, 1, 1, 'm', 0, "1", 2370, 101},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        messages.clear();
        EXPECT_EQ(K_Prn_Barcode(r.x, r.y, r.ori, r.type, r.narrow, r.width, r.height, r.mode, r.numeric, r.data),
                  r.code)
            << i;
        EXPECT_EQ(MessageIds(), std::vector<int>{r.message}) << i;
    }
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
}

// The y of -50 is out of range, yet the log must show the call with its arguments as passed: the
// type stays a lower-case b, and the number 7 appears though mode N writes none.
TEST_F(Barcode, TraceRecord) {
    EnableCommandLog();
    K_Prn_Barcode(300, -50, 4, 'b', 1, 3, 100, 'N', 7, "01234567890");
    EXPECT_BYTES(CommandLog(),
                 "K_Prn_Barcode()\r\n\tx: 300\r\n\ty: -50\r\n\tori: 4\r\n\ttype: b\r\n\tnarrow: 1\r\n\twidth: 3\r\n"
                 "\theight: 100\r\n\tmode: N\r\n\tnumeric: 7\r\n\tdata: 01234567890\r\n");
}

}  // namespace
