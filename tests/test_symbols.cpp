// PDF417 and MaxiCode records, and the field modes of the symbols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/job_state.h"
#include "symbol_fixture.h"

using lqrx::Job;
using lqrxtest::kEmptyLabel;
using lqrxtest::Message;

namespace {

using lqrxtest::kArgumentText;
using lqrxtest::Label;
using lqrxtest::Refusal;
using lqrxtest::Worked;

// Checks the exact bytes that the PDF417 and MaxiCode calls put into a label, and the return code
// and message they give when they refuse. The tests call the K_ functions on the job the fixture
// has ready, then read either the finished label through PrintLabel() or the fill level in
// Job().FieldBuffer. Tables of calls go to ExpectWorked or ExpectRefusals, and single calls are
// written out where order or state matters. The captured messages and the field buffer carry over
// from call to call within a test, so a test that counts them resets them between steps.
class Symbols : public lqrxtest::SymbolTest {};

// A record is a head of 23 bytes, then the data and CR LF. Row 0 reads as orientation 1, z, width
// 6, narrow 2, 000, y 0020, x 0010, F, security 3, aspect 05, row 00, column 10. Width comes
// before narrow and y before x, the reverse of the argument order, so swapped values are easy to
// miss here.
TEST_F(Symbols, Pdf417Records) {
    // The plain call writes orientation 1, and the _Ori call takes it as its third argument.
    // Letters for normal and mode are accepted in either case, and normal is written as a capital.
    // Mode N adds no line even with numeric 99 (row 3). Mode C adds -12 after the record (row 4),
    // mode D adds <03 (row 5), and mode T puts a line with the byte in two hex digits in front, so
    // 10 gives T0a.
    const std::vector<Worked> rows = {
        /* 0 */ {[] { return K_Bar2d_PDF417(10, 20, 2, 6, 'f', 3, 5, 0, 10, 'N', 0, "ABC"); },
                 "1z6200000200010F3050010ABC\r\n"},
        // width 12 is the letter C (12 + 55), narrow 25 the letter P
        /* 1 */ {[] { return K_Bar2d_PDF417(10, 20, 2, 12, 'F', 3, 5, 0, 10, 'N', 0, "ABC"); },
                 "1zC200000200010F3050010ABC\r\n"},
        /* 2 */ {[] { return K_Bar2d_PDF417(10, 20, 25, 0, 't', 0, 0, 3, 0, 'n', 0, ""); },
                 "1z0P00000200010T0000300\r\n"},
        /* 3 */ {[] { return K_Bar2d_PDF417_Ori(9999, 9999, 4, 1, 1, 'T', 8, 99, 90, 30, 'N', 99, "x"); },
                 "4z1100099999999T8999030x\r\n"},
        /* 4 */ {[] { return K_Bar2d_PDF417_Ori(0, 0, 2, 1, 1, 'F', 0, 0, 0, 0, 'c', 12, "N-17"); },
                 "2z1100000000000F0000000N-17\r\n-12\r\n"},
        /* 5 */ {[] { return K_Bar2d_PDF417(1, 2, 1, 1, 'F', 0, 0, 0, 0, 'd', 3, "any"); },
                 "1z1100000020001F0000000any\r\n<03\r\n"},
        // mode T with the line feed as the terminator byte
        /* 6 */ {[] { return K_Bar2d_PDF417(1, 2, 1, 1, 'F', 0, 0, 0, 0, 'T', 10, "AB"); },
                 "T0a\r\n1z1100000020001F0000000AB\n\r\n"},
    };
    ExpectWorked(rows);
}

// The MaxiCode head has 30 bytes: orientation, u, 00000, y and x in four digits each, primary in
// five, secondary in four, country and service in three each. Row 0 therefore splits into 1 u
// 00000 0050 0100 12345 6789 840 001, followed by DEF. Small numbers are padded with zeros, as row
// 6 shows, because nothing separates the fields.
TEST_F(Symbols, MaxiCodeRecords) {
    // Rows 1 and 2 differ in the terminator: with numeric 13 a CR follows the data ahead of the
    // record's own CR LF, while numeric 0 still gives the T00 line but adds no byte. Row 3 shows
    // that mode A accepts data that merely ends in a digit, here DEF7. Row 6 sends a tab through
    // unchanged.
    const std::vector<Worked> rows = {
        /* 0 */ {[] { return K_Bar2d_Maxi(100, 50, 12345, 6789, 840, 1, 'N', 0, "DEF"); },
                 "1u0000000500100123456789840001DEF\r\n"},
        /* 1 */ {[] { return K_Bar2d_Maxi(100, 50, 12345, 6789, 840, 1, 'T', 13, "DEF"); },
                 "T0d\r\n1u0000000500100123456789840001DEF\r\r\n"},
        /* 2 */ {[] { return K_Bar2d_Maxi(100, 50, 12345, 6789, 840, 1, 't', 0, "DEF"); },
                 "T00\r\n1u0000000500100123456789840001DEF\r\n"},
        /* 3 */ {[] { return K_Bar2d_Maxi(100, 50, 12345, 6789, 840, 1, 'A', 1, "DEF7"); },
                 "1u0000000500100123456789840001DEF7\r\n+01\r\n"},
        /* 4 */ {[] { return K_Bar2d_Maxi(100, 50, 12345, 6789, 840, 1, 'b', 99, "DEF"); },
                 "1u0000000500100123456789840001DEF\r\n>99\r\n"},
        /* 5 */ {[] { return K_Bar2d_Maxi_Ori(0, 9999, 3, 99999, 9999, 999, 999, 'a', 5, "0"); },
                 "3u00000999900009999999999999990\r\n+05\r\n"},
        /* 6 */ {[] { return K_Bar2d_Maxi_Ori(7, 8, 1, 0, 0, 0, 0, 'N', 0, "a\tb"); },
                 "1u0000000080007000000000000000a\tb\r\n"},
    };
    ExpectWorked(rows);
}

// The data goes into the record unchanged and the mode line comes behind the
// record's CR LF, record after record.
TEST_F(Symbols, RecordsFollowOneAnotherInCallOrder) {
    EXPECT_EQ(K_Bar2d_Maxi(1, 2, 3, 4, 5, 6, 'D', 7, "x"), 0);
    // Mode T differs from the counting modes: its line stands in front of its own record, so here
    // it lands between the <07 line of the first call and the second record.
    EXPECT_EQ(K_Bar2d_PDF417(1, 2, 1, 1, 'F', 0, 0, 0, 0, 'T', 1, "y"), 0);
    EXPECT_BYTES(PrintLabel(), Label("1u0000000020001000030004005006x\r\n<07\r\n"
                                     "T01\r\n1z1100000020001F0000000y\x01\r\n"));
}

// Each row holds a call, the code it must return, the message id and the message title. Id 106
// goes with data that does not end in a digit for mode A or C, and id 101 with the other refusals.
// The order of the checks matters as well, since a call with several bad arguments must report the
// first one checked.
TEST_F(Symbols, RefusalsAppendNothing) {
    // The _Ori calls report under the same title as the plain ones, so rows 11, 12, 29 and 30 use
    // these two strings too.
    const char* maxi = "On_Bar2d_Maxi()";
    const char* pdf = "On_Bar2d_PDF417()";
    // Most bad values sit one step outside the range: 9999 is taken for x while 10000 is refused,
    // narrow and width stop at 25, security at 8, column at 30. The PDF417 row count may be 0 or 3
    // to 90, so 1, 2 and 91 get their own code 2022. Numeric must stay within 0 to 99 even in mode
    // N, which does not print it (rows 8 and 27). Row 13 fails on 12a because the last character
    // decides, not the first.
    const std::vector<Refusal> rows = {
        /* 0 */ {[] { return K_Bar2d_Maxi(-1, 0, 0, 0, 0, 0, 'N', 0, "x"); }, 2001, 101, maxi},
        /* 1 */ {[] { return K_Bar2d_Maxi(10000, 0, 0, 0, 0, 0, 'N', 0, "x"); }, 2001, 101, maxi},
        /* 2 */ {[] { return K_Bar2d_Maxi(0, 10000, 0, 0, 0, 0, 'N', 0, "x"); }, 2001, 101, maxi},
        /* 3 */ {[] { return K_Bar2d_Maxi(0, 0, 100000, 0, 0, 0, 'N', 0, "x"); }, 2001, 101, maxi},
        /* 4 */ {[] { return K_Bar2d_Maxi(0, 0, 0, 10000, 0, 0, 'N', 0, "x"); }, 2001, 101, maxi},
        /* 5 */ {[] { return K_Bar2d_Maxi(0, 0, 0, 0, 1000, 0, 'N', 0, "x"); }, 2001, 101, maxi},
        /* 6 */ {[] { return K_Bar2d_Maxi(0, 0, 0, 0, 0, 1000, 'N', 0, "x"); }, 2001, 101, maxi},
        /* 7 */ {[] { return K_Bar2d_Maxi(0, 0, -1, 0, 0, 0, 'N', 0, "x"); }, 2001, 101, maxi},
        /* 8 */ {[] { return K_Bar2d_Maxi(0, 0, 0, 0, 0, 0, 'N', 100, "x"); }, 2001, 101, maxi},
        /* 9 */ {[] { return K_Bar2d_Maxi(0, 0, 0, 0, 0, 0, 'N', -1, "x"); }, 2001, 101, maxi},
        /* 10 */ {[] { return K_Bar2d_Maxi(0, 0, 0, 0, 0, 0, 'N', 0, nullptr); }, 2001, 101, maxi},
        /* 11 */ {[] { return K_Bar2d_Maxi_Ori(0, 0, 0, 0, 0, 0, 0, 'N', 0, "x"); }, 2001, 101, maxi},
        /* 12 */ {[] { return K_Bar2d_Maxi_Ori(0, 0, 5, 0, 0, 0, 0, 'N', 0, "x"); }, 2001, 101, maxi},
        /* 13 */ {[] { return K_Bar2d_Maxi(0, 0, 0, 0, 0, 0, 'A', 1, "12a"); }, 2002, 106, maxi},
        /* 14 */ {[] { return K_Bar2d_Maxi(0, 0, 0, 0, 0, 0, 'a', 1, ""); }, 2002, 106, maxi},
        /* 15 */ {[] { return K_Bar2d_Maxi(0, 0, 0, 0, 0, 0, 'C', 1, "x"); }, 2003, 106, maxi},
        /* 16 */ {[] { return K_Bar2d_Maxi(0, 0, 0, 0, 0, 0, 'c', 1, ""); }, 2003, 106, maxi},
        /* 17 */ {[] { return K_Bar2d_Maxi(0, 0, 0, 0, 0, 0, 'M', 0, "x"); }, 2004, 101, maxi},
        /* 18 */ {[] { return K_Bar2d_Maxi(0, 0, 0, 0, 0, 0, '\0', 0, "x"); }, 2004, 101, maxi},
        // a bad range before a bad mode letter
        /* 19 */ {[] { return K_Bar2d_Maxi(-1, 0, 0, 0, 0, 0, 'Z', 0, "x"); }, 2001, 101, maxi},
        /* 20 */ {[] { return K_Bar2d_PDF417(-1, 0, 0, 0, 'F', 0, 0, 0, 0, 'N', 0, "x"); }, 2021, 101, pdf},
        /* 21 */ {[] { return K_Bar2d_PDF417(0, 10000, 0, 0, 'F', 0, 0, 0, 0, 'N', 0, "x"); }, 2021, 101, pdf},
        /* 22 */ {[] { return K_Bar2d_PDF417(0, 0, 26, 0, 'F', 0, 0, 0, 0, 'N', 0, "x"); }, 2021, 101, pdf},
        /* 23 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 26, 'F', 0, 0, 0, 0, 'N', 0, "x"); }, 2021, 101, pdf},
        /* 24 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'F', 9, 0, 0, 0, 'N', 0, "x"); }, 2021, 101, pdf},
        /* 25 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 100, 0, 0, 'N', 0, "x"); }, 2021, 101, pdf},
        /* 26 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 0, 31, 'N', 0, "x"); }, 2021, 101, pdf},
        /* 27 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 0, 0, 'N', 100, "x"); }, 2021, 101, pdf},
        /* 28 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 0, 0, 'N', 0, nullptr); }, 2021, 101, pdf},
        /* 29 */ {[] { return K_Bar2d_PDF417_Ori(0, 0, 0, 0, 0, 'F', 0, 0, 0, 0, 'N', 0, "x"); }, 2021, 101, pdf},
        /* 30 */ {[] { return K_Bar2d_PDF417_Ori(0, 0, 5, 0, 0, 'F', 0, 0, 0, 0, 'N', 0, "x"); }, 2021, 101, pdf},
        /* 31 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 1, 0, 'N', 0, "x"); }, 2022, 101, pdf},
        /* 32 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 2, 0, 'N', 0, "x"); }, 2022, 101, pdf},
        /* 33 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 91, 0, 'N', 0, "x"); }, 2022, 101, pdf},
        // row before normal, normal before the mode letter
        /* 34 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'X', 0, 0, -1, 0, 'Z', 0, "x"); }, 2022, 101, pdf},
        /* 35 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'X', 0, 0, 0, 0, 'Z', 0, "x"); }, 2023, 101, pdf},
        /* 36 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'A', 0, 0, 0, 0, 'A', 0, "1"); }, 2023, 101, pdf},
        /* 37 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 0, 0, 'A', 0, "1x"); }, 2024, 106, pdf},
        /* 38 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 0, 0, 'A', 0, ""); }, 2024, 106, pdf},
        /* 39 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 0, 0, 'c', 0, "x"); }, 2025, 106, pdf},
        /* 40 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 0, 0, 'C', 0, ""); }, 2025, 106, pdf},
        /* 41 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 0, 0, 'E', 0, "x"); }, 2026, 101, pdf},
        /* 42 */ {[] { return K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 0, 0, 'm', 0, "x"); }, 2026, 101, pdf},
    };
    // A record placed first must come out alone.
    ASSERT_EQ(K_Bar2d_Maxi(100, 50, 12345, 6789, 840, 1, 'N', 0, "DEF"), 0);
    ExpectRefusals(rows);
    // Only the record placed before the table may show up. A refused call that left part of its
    // head or a mode line behind would change these bytes.
    EXPECT_BYTES(PrintLabel(), Label("1u0000000500100123456789840001DEF\r\n"));
}

// Switching the dialog off must silence the message without changing the return code, so callers
// can still tell the refusals apart.
TEST_F(Symbols, MessagesFollowTheDialogSwitchButTheCodeStays) {
    K_Set_DebugDialog(0);
    // Drops what was captured so far, so the empty check below speaks for the two refused calls
    // alone.
    messages.clear();
    EXPECT_EQ(K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 0, 0, 'A', 0, "x"), 2024);
    EXPECT_EQ(K_Bar2d_Maxi(0, 0, 0, 0, 0, 0, 'Q', 0, "x"), 2004);
    EXPECT_TRUE(messages.empty());
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
}

// These arguments are valid while a job is open, so the refusal comes from the closed job. It uses
// the same code and message id as a value out of range, and a caller cannot tell the two cases
// apart by the code.
TEST_F(Symbols, WithoutAJobTheArgumentErrorIsReturned) {
    K_ClosePrn();
    EXPECT_EQ(K_Bar2d_Maxi(0, 0, 0, 0, 0, 0, 'N', 0, "x"), 2001);
    EXPECT_EQ(K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 0, 0, 'T', 5, "x"), 2021);
    EXPECT_EQ(MessageIds(), (std::vector<int>{101, 101}));
}

// A record must fit the 2047 bytes of the line: up to the last byte it is
// taken, one byte more refuses the whole call. The mode lines and the
// terminator byte count.
TEST_F(Symbols, RecordsUpToTheLineBufferAreTaken) {
    // The room is 2047 less the fixed bytes: 30 for the head, 2 for CR LF, 5 for a mode line such
    // as >04 with its CR LF, and 1 for a terminator other than 0. That gives 2015, 2010, 2010 and
    // 2009 data bytes. Modes A and C are not usable here, because the filler letter d is no digit.
    struct Row {
        char mode;
        int numeric;
        std::size_t room;  // data bytes that fill the line exactly
    } rows[] = {
        /* 0 */ {'N', 0, 2047 - 30 - 2},
        /* 1 */ {'B', 4, 2047 - 30 - 2 - 5},
        /* 2 */ {'T', 0, 2047 - 5 - 30 - 2},
        /* 3 */ {'T', 9, 2047 - 5 - 30 - 1 - 2},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const std::string fits(r.room, 'd');
        const std::string over(r.room + 1, 'd');
        messages.clear();
        // The oversized call runs first, while the field buffer is empty, so the length check
        // after it shows that neither the record nor its mode line was stored in part.
        EXPECT_EQ(K_Bar2d_Maxi(0, 0, 0, 0, 0, 0, r.mode, r.numeric, over.c_str()), 2001) << i;
        EXPECT_EQ(MessageIds(), (std::vector<int>{101})) << i;
        EXPECT_EQ(Job().FieldBuffer.length, 0u) << i;
        EXPECT_EQ(K_Bar2d_Maxi(0, 0, 0, 0, 0, 0, r.mode, r.numeric, fits.c_str()), 0) << i;
        EXPECT_EQ(Job().FieldBuffer.length, 2047u) << i;
        // The zero byte stands just behind the 2047 bytes of the line, so the buffer needs room
        // for 2048.
        EXPECT_EQ(lqrx::LineBuffer[2047], '\0') << i;
        // Empties the field buffer for the next row, whose refused call is expected to leave the
        // length at 0.
        Job().FieldBuffer.length = 0;
    }
    // This is 2023 bytes, one more than fits beside the 23 byte head and CR LF. Starting one
    // character later in the same string gives the 2022 bytes that fill the line exactly.
    const std::string over(2047 - 23 - 2 + 1, 'd');
    EXPECT_EQ(K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 0, 0, 'N', 0, over.c_str()), 2021);
    EXPECT_EQ(K_Bar2d_PDF417(0, 0, 0, 0, 'F', 0, 0, 0, 0, 'N', 0, over.c_str() + 1), 0);
}

TEST_F(Symbols, AFullFieldBufferRefusesTheRecord) {
    const std::string data(2000, 'd');  // records of 2032 bytes
    int taken = 0;
    while (K_Bar2d_Maxi(0, 0, 0, 0, 0, 0, 'N', 0, data.c_str()) == 0) ++taken;
    // Each record takes 30 + 2000 + 2 bytes. Fourteen of them make 28448, and a fifteenth would
    // need 30480, which is more than 30000, so the division rounds down to the number that fits.
    EXPECT_EQ(taken, 30000 / 2032);
    // The length must be a whole number of records, which shows that the refused call did not
    // store the part that would still have fitted.
    EXPECT_EQ(Job().FieldBuffer.length, static_cast<uint32_t>(taken) * 2032u);
    // A full buffer is reported with the same message as a bad argument, although the arguments
    // are the ones that worked before.
    EXPECT_EQ(messages.back(), (Message{101, "On_Bar2d_Maxi()", kArgumentText, LQRX_ICON_WARNING}));
}

// The log shows the arguments as passed, before any check or change: f stays small although the
// record carries F, and a null pointer appears as (NULL). The calls with x -1 and normal x are
// refused but logged all the same, so the return values are left unchecked. Unlike the messages,
// the log gives the _Ori calls their own name and an ori line.
TEST_F(Symbols, TraceRecords) {
    EnableCommandLog();
    K_Bar2d_Maxi(100, 50, 12345, 6789, 840, 1, 'n', 0, "DEF");
    K_Bar2d_Maxi_Ori(-1, 2, 3, 4, 5, 6, 7, 'T', 13, nullptr);
    K_Bar2d_PDF417(10, 20, 2, 6, 'f', 3, 5, 0, 10, 'N', 0, "ABC");
    K_Bar2d_PDF417_Ori(1, 2, 3, 4, 5, 'x', 6, 7, 8, 9, 'a', -10, nullptr);
    EXPECT_BYTES(CommandLog(),
                 "K_Bar2d_Maxi()\r\n\tx: 100\r\n\ty: 50\r\n\tprimary: 12345\r\n\tsecondary: 6789\r\n"
                 "\tcountry: 840\r\n\tservice: 1\r\n\tmode: n\r\n\tnumeric: 0\r\n\tdata: DEF\r\n"
                 "K_Bar2d_Maxi_Ori()\r\n\tx: -1\r\n\ty: 2\r\n\tori: 3\r\n\tprimary: 4\r\n\tsecondary: 5\r\n"
                 "\tcountry: 6\r\n\tservice: 7\r\n\tmode: T\r\n\tnumeric: 13\r\n\tdata: (NULL)\r\n"
                 "K_Bar2d_PDF417()\r\n\tx: 10\r\n\ty: 20\r\n\tnarrow: 2\r\n\twidth: 6\r\n\tnormal: f\r\n"
                 "\tsecurity: 3\r\n\taspect: 5\r\n\trow: 0\r\n\tcolumn: 10\r\n\tmode: N\r\n\tnumeric: 0\r\n"
                 "\tdata: ABC\r\n"
                 "K_Bar2d_PDF417_Ori()\r\n\tx: 1\r\n\ty: 2\r\n\tori: 3\r\n\tnarrow: 4\r\n\twidth: 5\r\n"
                 "\tnormal: x\r\n\tsecurity: 6\r\n\taspect: 7\r\n\trow: 8\r\n\tcolumn: 9\r\n\tmode: a\r\n"
                 "\tnumeric: -10\r\n\tdata: (NULL)\r\n");
}

}  // namespace
