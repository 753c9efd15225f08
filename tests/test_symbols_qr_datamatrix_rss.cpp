// QR Code, Data Matrix and GS1 DataBar records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/job_state.h"
#include "symbol_fixture.h"

using lqrx::Job;

namespace {

using lqrxtest::Label;
using lqrxtest::Refusal;
using lqrxtest::Worked;

// Checks the exact bytes written by the QR Code, Data Matrix and GS1 DataBar calls, and the codes
// and messages of their refusals. Tables of calls go through ExpectWorked and ExpectRefusals,
// while the tests on line length and a closed job look at return codes and the fill level of
// Job().FieldBuffer directly. All of these records start with orientation, W1 and a letter for the
// symbol, but the mode letters, optional parts and numeric checks differ between the calls, so a
// rule seen for one must not be assumed for another.
class MatrixSymbols : public lqrxtest::SymbolTest {};

// Both QR calls share a head of 17 bytes: orientation, W1D or W1d, the scale character twice,
// value in three digits, then y and x in four each. Row 0 splits into 1 W1D 44 000 0020 0010. The
// QR_M call then adds the model with a comma and an option part with a comma, here 2, and Q3a,
// while QR_A goes straight on to the data.
TEST_F(MatrixSymbols, QrCodeRecords) {
    // Each optional part takes its comma with it when it is left out. Model 0 drops the model part
    // just as model 3 does, and a dinput of x drops the option part just as error X does, so row 6
    // has the data directly behind the head. Error is written as a capital, but dinput and scale
    // keep their case. Numeric is ignored in mode N, even at 100 or -5, and the modes A to D add
    // the lines +, >, - and < behind the record.
    const std::vector<Worked> rows = {
        /* 0 */ {[] { return K_Bar2d_QR_M(10, 20, 1, '4', 0, 2, 'q', 3, 'a', 'N', 0, "ABC"); },
                 "1W1D44000002000102,Q3a,ABC\r\n"},
        // model 3 leaves the model part out, error X the option part
        /* 1 */ {[] { return K_Bar2d_QR_M(10, 20, 1, '4', 0, 3, 'q', 3, 'a', 'N', 0, "ABC"); },
                 "1W1D4400000200010Q3a,ABC\r\n"},
        /* 2 */ {[] { return K_Bar2d_QR_M(10, 20, 1, '4', 0, 2, 'X', 3, 'a', 'N', 0, "ABC"); },
                 "1W1D44000002000102,ABC\r\n"},
        // a mask outside 0..8 leaves only its digit out
        /* 3 */ {[] { return K_Bar2d_QR_M(10, 20, 1, '4', 0, 2, 'q', 9, 'a', 'N', 0, "ABC"); },
                 "1W1D44000002000102,Qa,ABC\r\n"},
        /* 4 */ {[] { return K_Bar2d_QR_M(10, 20, 1, '4', 0, 2, 'Q', -1, 'a', 'N', 0, "ABC"); },
                 "1W1D44000002000102,Qa,ABC\r\n"},
        /* 5 */ {[] { return K_Bar2d_QR_M(10, 20, 1, '4', 0, 1, 'h', 0, 'M', 'N', 0, "ABC"); },
                 "1W1D44000002000101,H0M,ABC\r\n"},
        /* 6 */ {[] { return K_Bar2d_QR_M(10, 20, 1, '4', 0, 0, 'L', 8, 'x', 'N', 0, "ABC"); },
                 "1W1D4400000200010ABC\r\n"},
        /* 7 */ {[] { return K_Bar2d_QR_M(9999, 9999, 4, 'z', 999, 2, 'm', 1, 'm', 'A', 5, "X9"); },
                 "4W1Dzz999999999992,M1m,X9\r\n+05\r\n"},
        // numeric is not used in mode N and not checked there
        /* 8 */ {[] { return K_Bar2d_QR_M(0, 0, 1, 'Z', 0, 2, 'L', 0, 'A', 'N', 100, ""); },
                 "1W1DZZ000000000002,L0A,\r\n"},
        /* 9 */ {[] { return K_Bar2d_QR_A(10, 20, 1, '4', 0, 'N', 0, "ABC"); }, "1W1d4400000200010ABC\r\n"},
        /* 10 */ {[] { return K_Bar2d_QR_A(10, 20, 2, 'a', 12, 'D', 99, "x y"); },
                  "2W1daa01200200010x y\r\n<99\r\n"},
        /* 11 */ {[] { return K_Bar2d_QR_A(10, 20, 3, '9', 0, 'C', 0, "10"); }, "3W1d9900000200010" "10\r\n-00\r\n"},
        /* 12 */ {[] { return K_Bar2d_QR_A(0, 0, 1, '1', 0, 'B', 7, ""); }, "1W1d1100000000000\r\n>07\r\n"},
        /* 13 */ {[] { return K_Bar2d_QR_A(0, 0, 1, '1', 0, 'N', -5, "z"); }, "1W1d1100000000000z\r\n"},
    };
    ExpectWorked(rows);
}

// The head has 27 bytes: orientation, W1c, one character for each multiplier, 000, y and x in four
// digits, ECC in three, the data format in one, then rows and columns in three each. Row 0 splits
// into 1 W1c 5 5 000 0020 0010 200 0 000 000, and row 5 ends its head with 010 020 for ten rows
// and twenty columns.
TEST_F(MatrixSymbols, DataMatrixRecords) {
    // Multipliers from 10 up become letters by adding 55, so 12 is C and 24 is O. Unlike the QR
    // calls, this one takes mode letters in either case and has mode T: numeric 13 writes T0d in
    // front and a CR behind the data, while numeric 0 writes T00 and no extra byte. Modes B and D
    // accept data that does not end in a digit, even an empty string (row 7).
    const std::vector<Worked> rows = {
        /* 0 */ {[] { return K_Bar2d_DataMatrix(10, 20, 1, 5, 5, 200, 0, 0, 0, 'N', 0, "ABC"); },
                 "1W1c55000002000102000000000ABC\r\n"},
        /* 1 */ {[] { return K_Bar2d_DataMatrix(10, 20, 1, 12, 5, 200, 0, 0, 0, 'N', 0, "ABC"); },
                 "1W1cC5000002000102000000000ABC\r\n"},
        /* 2 */ {[] { return K_Bar2d_DataMatrix(9999, 9999, 4, 24, 1, 200, 0, 144, 2, 'n', 99, "x"); },
                 "4W1cO100099999999200014400" "2x\r\n"},
        /* 3 */ {[] { return K_Bar2d_DataMatrix(10, 20, 1, 5, 5, 200, 0, 0, 0, 'T', 13, "ABC"); },
                 "T0d\r\n1W1c55000002000102000000000ABC\r\r\n"},
        /* 4 */ {[] { return K_Bar2d_DataMatrix(10, 20, 1, 5, 5, 200, 0, 0, 0, 't', 0, "ABC"); },
                 "T00\r\n1W1c55000002000102000000000ABC\r\n"},
        /* 5 */ {[] { return K_Bar2d_DataMatrix(10, 20, 1, 5, 5, 200, 0, 10, 20, 'a', 1, "12"); },
                 "1W1c55000002000102000010020" "12\r\n+01\r\n"},
        /* 6 */ {[] { return K_Bar2d_DataMatrix(10, 20, 1, 5, 5, 200, 0, 0, 0, 'c', 2, "9"); },
                 "1W1c55000002000102000000000" "9\r\n-02\r\n"},
        /* 7 */ {[] { return K_Bar2d_DataMatrix(10, 20, 1, 5, 5, 200, 0, 0, 0, 'B', 3, ""); },
                 "1W1c55000002000102000000000\r\n>03\r\n"},
        /* 8 */ {[] { return K_Bar2d_DataMatrix(10, 20, 1, 5, 5, 200, 0, 0, 0, 'd', 4, "-"); },
                 "1W1c55000002000102000000000-\r\n<04\r\n"},
    };
    ExpectWorked(rows);
}

// The record holds orientation, W1k, the scale digit twice, height in three digits, y, x, the type
// letter, mult and 00. Type E adds seg in two digits, so its head has 23 bytes and that of the
// other types 21. In row 0 the part behind x reads E 1 00 04 and then the data 0101234.
TEST_F(MatrixSymbols, DataBarRecords) {
    // The second data string follows a bar character, and both an empty string and a null pointer
    // leave the bar out as well (rows 0 and 2). The first string may be empty, in which case the
    // bar comes directly behind the head (row 4). Row 4 also passes seg -7 with type D, which is
    // taken because seg counts for type E alone.
    const std::vector<Worked> rows = {
        /* 0 */ {[] { return K_Bar2d_RSS(10, 20, 1, 2, 50, 'E', 1, 4, "0101234", ""); },
                 "1W1k2205000200010E100040101234\r\n"},
        /* 1 */ {[] { return K_Bar2d_RSS(10, 20, 1, 2, 50, 'E', 1, 4, "0101234", "XYZ"); },
                 "1W1k2205000200010E100040101234|XYZ\r\n"},
        /* 2 */ {[] { return K_Bar2d_RSS(10, 20, 1, 2, 50, 'E', 1, 4, "0101234", nullptr); },
                 "1W1k2205000200010E100040101234\r\n"},
        // other types write no segment field, whatever seg holds
        /* 3 */ {[] { return K_Bar2d_RSS(10, 20, 1, 2, 50, 'R', 1, 5, "0101234", ""); },
                 "1W1k2205000200010R1000101234\r\n"},
        /* 4 */ {[] { return K_Bar2d_RSS(9999, 0, 4, 0, 999, 'D', 9, -7, "", "1"); },
                 "4W1k0099900009999D900|1\r\n"},
        /* 5 */ {[] { return K_Bar2d_RSS(0, 0, 1, 9, 0, 'E', 0, 22, "1", ""); }, "1W1k9900000000000E00022" "1\r\n"},
        /* 6 */ {[] { return K_Bar2d_RSS(0, 0, 1, 9, 0, 'E', 0, 0, "1", ""); }, "1W1k9900000000000E00000" "1\r\n"},
        /* 7 */ {[] { return K_Bar2d_RSS(0, 0, 2, 1, 1, 'L', 2, 0, "A", "B"); }, "2W1k1100100000000L200A|B\r\n"},
        /* 8 */ {[] { return K_Bar2d_RSS(0, 0, 3, 1, 1, 'S', 2, 0, "A", ""); }, "3W1k1100100000000S200A\r\n"},
        /* 9 */ {[] { return K_Bar2d_RSS(0, 0, 1, 1, 1, 'T', 2, 0, "A", ""); }, "1W1k1100100000000T200A\r\n"},
    };
    ExpectWorked(rows);
}

// Within a call the ranges are checked first, so rows 17 and 48 report the range code although
// their mode letter is bad too. Modes A and C share one code here, for example 2722, where the
// MaxiCode and PDF417 calls have one for each.
TEST_F(MatrixSymbols, RefusalsAppendNothing) {
    // The titles are not uniform: the QR messages begin with On_, those of Data Matrix and DataBar
    // with K_. They are compared as text, so both forms have to stay.
    const char* qr_m = "On_Bar2d_QR_M()";
    const char* qr_a = "On_Bar2d_QR_A()";
    const char* dm = "K_Bar2d_DataMatrix()";
    const char* rss = "K_Bar2d_RSS()";
    // The QR calls take capital mode letters only and have no T, so n, a and T are refused (rows
    // 14 to 16, 27 and 28). Scale starts at the character 1, so 0 is refused, as is the bracket
    // that follows Z in ASCII. Data Matrix checks numeric even in mode N (row 43) and refuses 13
    // and 146 for rows and columns. For DataBar type E, seg 0, 4 and 22 are taken while 5, 24 and
    // -2 are not, and the type must be a capital letter.
    const std::vector<Refusal> rows = {
        /* 0 */ {[] { return K_Bar2d_QR_M(-1, 0, 1, '4', 0, 2, 'Q', 3, 'A', 'N', 0, "x"); }, 2721, 101, qr_m},
        /* 1 */ {[] { return K_Bar2d_QR_M(10000, 0, 1, '4', 0, 2, 'Q', 3, 'A', 'N', 0, "x"); }, 2721, 101, qr_m},
        /* 2 */ {[] { return K_Bar2d_QR_M(0, 10000, 1, '4', 0, 2, 'Q', 3, 'A', 'N', 0, "x"); }, 2721, 101, qr_m},
        /* 3 */ {[] { return K_Bar2d_QR_M(0, 0, 0, '4', 0, 2, 'Q', 3, 'A', 'N', 0, "x"); }, 2721, 101, qr_m},
        /* 4 */ {[] { return K_Bar2d_QR_M(0, 0, 5, '4', 0, 2, 'Q', 3, 'A', 'N', 0, "x"); }, 2721, 101, qr_m},
        /* 5 */ {[] { return K_Bar2d_QR_M(0, 0, 1, '4', -1, 2, 'Q', 3, 'A', 'N', 0, "x"); }, 2721, 101, qr_m},
        /* 6 */ {[] { return K_Bar2d_QR_M(0, 0, 1, '4', 1000, 2, 'Q', 3, 'A', 'N', 0, "x"); }, 2721, 101, qr_m},
        /* 7 */ {[] { return K_Bar2d_QR_M(0, 0, 1, '0', 0, 2, 'Q', 3, 'A', 'N', 0, "x"); }, 2721, 101, qr_m},
        /* 8 */ {[] { return K_Bar2d_QR_M(0, 0, 1, '[', 0, 2, 'Q', 3, 'A', 'N', 0, "x"); }, 2721, 101, qr_m},
        /* 9 */ {[] { return K_Bar2d_QR_M(0, 0, 1, '4', 0, 2, 'Q', 3, 'A', 'N', 0, nullptr); }, 2721, 101, qr_m},
        // a counting line carries numeric in two digits
        /* 10 */ {[] { return K_Bar2d_QR_M(0, 0, 1, '4', 0, 2, 'Q', 3, 'A', 'B', 100, "x"); }, 2721, 101, qr_m},
        /* 11 */ {[] { return K_Bar2d_QR_M(0, 0, 1, '4', 0, 2, 'Q', 3, 'A', 'A', -1, "1"); }, 2721, 101, qr_m},
        /* 12 */ {[] { return K_Bar2d_QR_M(0, 0, 1, '4', 0, 2, 'Q', 3, 'A', 'A', 1, "1a"); }, 2722, 106, qr_m},
        /* 13 */ {[] { return K_Bar2d_QR_M(0, 0, 1, '4', 0, 2, 'Q', 3, 'A', 'C', 1, ""); }, 2722, 106, qr_m},
        /* 14 */ {[] { return K_Bar2d_QR_M(0, 0, 1, '4', 0, 2, 'Q', 3, 'A', 'n', 0, "x"); }, 2723, 101, qr_m},
        /* 15 */ {[] { return K_Bar2d_QR_M(0, 0, 1, '4', 0, 2, 'Q', 3, 'A', 'T', 0, "x"); }, 2723, 101, qr_m},
        /* 16 */ {[] { return K_Bar2d_QR_M(0, 0, 1, '4', 0, 2, 'Q', 3, 'A', 'a', 0, "1"); }, 2723, 101, qr_m},
        /* 17 */ {[] { return K_Bar2d_QR_M(-1, 0, 1, '4', 0, 2, 'Q', 3, 'A', 'Z', 0, "x"); }, 2721, 101, qr_m},
        /* 18 */ {[] { return K_Bar2d_QR_A(-1, 0, 1, '4', 0, 'N', 0, "x"); }, 2731, 101, qr_a},
        /* 19 */ {[] { return K_Bar2d_QR_A(0, 10000, 1, '4', 0, 'N', 0, "x"); }, 2731, 101, qr_a},
        /* 20 */ {[] { return K_Bar2d_QR_A(0, 0, 5, '4', 0, 'N', 0, "x"); }, 2731, 101, qr_a},
        /* 21 */ {[] { return K_Bar2d_QR_A(0, 0, 1, '4', 1000, 'N', 0, "x"); }, 2731, 101, qr_a},
        /* 22 */ {[] { return K_Bar2d_QR_A(0, 0, 1, '0', 0, 'N', 0, "x"); }, 2731, 101, qr_a},
        /* 23 */ {[] { return K_Bar2d_QR_A(0, 0, 1, '4', 0, 'N', 0, nullptr); }, 2731, 101, qr_a},
        /* 24 */ {[] { return K_Bar2d_QR_A(0, 0, 1, '4', 0, 'D', 100, "x"); }, 2731, 101, qr_a},
        /* 25 */ {[] { return K_Bar2d_QR_A(0, 0, 1, '4', 0, 'A', 0, "x"); }, 2732, 106, qr_a},
        /* 26 */ {[] { return K_Bar2d_QR_A(0, 0, 1, '4', 0, 'C', 0, ""); }, 2732, 106, qr_a},
        /* 27 */ {[] { return K_Bar2d_QR_A(0, 0, 1, '4', 0, 'n', 0, "x"); }, 2733, 101, qr_a},
        /* 28 */ {[] { return K_Bar2d_QR_A(0, 0, 1, '4', 0, 'T', 0, "x"); }, 2733, 101, qr_a},
        /* 29 */ {[] { return K_Bar2d_DataMatrix(-1, 0, 1, 5, 5, 200, 0, 0, 0, 'N', 0, "x"); }, 2005, 101, dm},
        /* 30 */ {[] { return K_Bar2d_DataMatrix(10000, 0, 1, 5, 5, 200, 0, 0, 0, 'N', 0, "x"); }, 2005, 101, dm},
        /* 31 */ {[] { return K_Bar2d_DataMatrix(0, 10000, 1, 5, 5, 200, 0, 0, 0, 'N', 0, "x"); }, 2005, 101, dm},
        /* 32 */ {[] { return K_Bar2d_DataMatrix(0, 0, 0, 5, 5, 200, 0, 0, 0, 'N', 0, "x"); }, 2005, 101, dm},
        /* 33 */ {[] { return K_Bar2d_DataMatrix(0, 0, 5, 5, 5, 200, 0, 0, 0, 'N', 0, "x"); }, 2005, 101, dm},
        /* 34 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 0, 5, 200, 0, 0, 0, 'N', 0, "x"); }, 2005, 101, dm},
        /* 35 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 5, 25, 200, 0, 0, 0, 'N', 0, "x"); }, 2005, 101, dm},
        /* 36 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 0, 0, 0, 0, 'N', 0, "x"); }, 2005, 101, dm},
        /* 37 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 200, 1, 0, 0, 'N', 0, "x"); }, 2005, 101, dm},
        /* 38 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 200, 0, 13, 0, 'N', 0, "x"); }, 2005, 101, dm},
        /* 39 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 200, 0, 146, 0, 'N', 0, "x"); }, 2005, 101, dm},
        /* 40 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 200, 0, -2, 0, 'N', 0, "x"); }, 2005, 101, dm},
        /* 41 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 200, 0, 0, 13, 'N', 0, "x"); }, 2005, 101, dm},
        /* 42 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 200, 0, 0, 146, 'N', 0, "x"); }, 2005, 101, dm},
        /* 43 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 200, 0, 0, 0, 'N', 100, "x"); }, 2005, 101, dm},
        /* 44 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 200, 0, 0, 0, 'N', 0, nullptr); }, 2005, 101, dm},
        /* 45 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 200, 0, 0, 0, 'A', 0, "x"); }, 2006, 106, dm},
        /* 46 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 200, 0, 0, 0, 'c', 0, ""); }, 2006, 106, dm},
        /* 47 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 200, 0, 0, 0, 'M', 0, "x"); }, 2007, 101, dm},
        /* 48 */ {[] { return K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 0, 0, 0, 0, 'X', 0, "x"); }, 2005, 101, dm},
        /* 49 */ {[] { return K_Bar2d_RSS(-1, 0, 1, 2, 50, 'R', 1, 0, "1", ""); }, 2701, 101, rss},
        /* 50 */ {[] { return K_Bar2d_RSS(10000, 0, 1, 2, 50, 'R', 1, 0, "1", ""); }, 2701, 101, rss},
        /* 51 */ {[] { return K_Bar2d_RSS(0, 10000, 1, 2, 50, 'R', 1, 0, "1", ""); }, 2701, 101, rss},
        /* 52 */ {[] { return K_Bar2d_RSS(0, 0, 0, 2, 50, 'R', 1, 0, "1", ""); }, 2701, 101, rss},
        /* 53 */ {[] { return K_Bar2d_RSS(0, 0, 5, 2, 50, 'R', 1, 0, "1", ""); }, 2701, 101, rss},
        /* 54 */ {[] { return K_Bar2d_RSS(0, 0, 1, -1, 50, 'R', 1, 0, "1", ""); }, 2701, 101, rss},
        /* 55 */ {[] { return K_Bar2d_RSS(0, 0, 1, 10, 50, 'R', 1, 0, "1", ""); }, 2701, 101, rss},
        /* 56 */ {[] { return K_Bar2d_RSS(0, 0, 1, 2, -1, 'R', 1, 0, "1", ""); }, 2701, 101, rss},
        /* 57 */ {[] { return K_Bar2d_RSS(0, 0, 1, 2, 1000, 'R', 1, 0, "1", ""); }, 2701, 101, rss},
        /* 58 */ {[] { return K_Bar2d_RSS(0, 0, 1, 2, 50, 'R', 10, 0, "1", ""); }, 2701, 101, rss},
        /* 59 */ {[] { return K_Bar2d_RSS(0, 0, 1, 2, 50, 'R', -1, 0, "1", ""); }, 2701, 101, rss},
        /* 60 */ {[] { return K_Bar2d_RSS(0, 0, 1, 2, 50, 'e', 1, 4, "1", ""); }, 2701, 101, rss},
        /* 61 */ {[] { return K_Bar2d_RSS(0, 0, 1, 2, 50, 'X', 1, 4, "1", ""); }, 2701, 101, rss},
        /* 62 */ {[] { return K_Bar2d_RSS(0, 0, 1, 2, 50, 'E', 1, 5, "1", ""); }, 2701, 101, rss},
        /* 63 */ {[] { return K_Bar2d_RSS(0, 0, 1, 2, 50, 'E', 1, 24, "1", ""); }, 2701, 101, rss},
        /* 64 */ {[] { return K_Bar2d_RSS(0, 0, 1, 2, 50, 'E', 1, -2, "1", ""); }, 2701, 101, rss},
        /* 65 */ {[] { return K_Bar2d_RSS(0, 0, 1, 2, 50, 'R', 1, 0, nullptr, "2"); }, 2701, 101, rss},
    };
    // Puts one good record in first, so the final comparison can show both that it survives and
    // that no refused call added to it. With ASSERT the test stops here if that record was not
    // taken.
    ASSERT_EQ(K_Bar2d_QR_A(10, 20, 1, '4', 0, 'N', 0, "ABC"), 0);
    ExpectRefusals(rows);
    EXPECT_BYTES(PrintLabel(), Label("1W1d4400000200010ABC\r\n"));
}

// The same or similar arguments are taken while a job is open. Without one, each call falls back
// to its own code for bad arguments and message 101, so there is no separate code for a missing
// job.
TEST_F(MatrixSymbols, WithoutAJobTheArgumentErrorIsReturned) {
    K_ClosePrn();
    EXPECT_EQ(K_Bar2d_QR_M(0, 0, 1, '4', 0, 2, 'Q', 3, 'A', 'N', 0, "x"), 2721);
    EXPECT_EQ(K_Bar2d_QR_A(0, 0, 1, '4', 0, 'N', 0, "x"), 2731);
    EXPECT_EQ(K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 200, 0, 0, 0, 'N', 0, "x"), 2005);
    EXPECT_EQ(K_Bar2d_RSS(0, 0, 1, 2, 50, 'R', 1, 0, "1", ""), 2701);
    EXPECT_EQ(MessageIds(), (std::vector<int>{101, 101, 101, 101}));
}

// Up to the line's 2047 bytes a record is taken; one byte more refuses it.
TEST_F(MatrixSymbols, RecordsUpToTheLineBufferAreTaken) {
    // The calls have different argument lists, so each row wraps its own in a lambda that leaves
    // only the data open. The lambdas capture nothing, which is what lets them convert to the
    // plain function pointer.
    struct Row {
        int (*call)(const char* data);
        // Subtracted from 2047 are the head, CR LF and what the mode or second string adds. Row 0
        // loses 23 + 2 + 5 and keeps 2017. Row 2 loses 5 for the T63 line, 27, 1 for the
        // terminator and 2, leaving 2012. Row 3 loses 4 for the bar and XYZ. Row 4 varies the
        // second string instead, so the first string and the bar cost 1 each and 2022 remain.
        std::size_t room;  // data bytes that fill the line exactly
        // The code expected for one byte too many, which is the one the call uses for a value out
        // of range.
        int code;
    } rows[] = {
        /* 0 */ {[](const char* d) { return K_Bar2d_QR_M(0, 0, 1, '4', 0, 2, 'Q', 3, 'A', 'B', 1, d); },
                 2047 - 23 - 2 - 5, 2721},
        /* 1 */ {[](const char* d) { return K_Bar2d_QR_A(0, 0, 1, '4', 0, 'N', 0, d); }, 2047 - 17 - 2, 2731},
        /* 2 */ {[](const char* d) { return K_Bar2d_DataMatrix(0, 0, 1, 5, 5, 200, 0, 0, 0, 'T', 99, d); },
                 2047 - 5 - 27 - 1 - 2, 2005},
        /* 3 */ {[](const char* d) { return K_Bar2d_RSS(0, 0, 1, 2, 50, 'E', 1, 4, d, "XYZ"); },
                 2047 - 23 - 4 - 2, 2701},
        /* 4 */ {[](const char* d) { return K_Bar2d_RSS(0, 0, 1, 2, 50, 'R', 1, 4, "1", d); },
                 2047 - 21 - 1 - 1 - 2, 2701},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::string fits(rows[i].room, 'd');
        const std::string over(rows[i].room + 1, 'd');
        // The long data goes first, so a length of 0 afterwards proves that nothing was stored,
        // not even the T line or the first data string.
        EXPECT_EQ(rows[i].call(over.c_str()), rows[i].code) << i;
        EXPECT_EQ(Job().FieldBuffer.length, 0u) << i;
        EXPECT_EQ(rows[i].call(fits.c_str()), 0) << i;
        // A full 2047 confirms the sum in the table: if a head grew or shrank by a byte, either
        // this check or the result of one of the two calls would fail.
        EXPECT_EQ(Job().FieldBuffer.length, 2047u) << i;
        // Without this reset the next row would start with 2047 bytes in the buffer, and its check
        // for 0 after the refusal would fail.
        Job().FieldBuffer.length = 0;
    }
}

// The log keeps the arguments as the caller gave them, so error q stays small here although the
// record has Q. Values are listed in argument order, x before y, unlike in the records.
TEST_F(MatrixSymbols, TraceRecords) {
    EnableCommandLog();
    K_Bar2d_QR_M(10, 20, 1, '4', 0, 2, 'q', 3, 'a', 'N', 0, "ABC");
    // Refused for several reasons at once, x -1, mode T and null data among them, yet the log must
    // still list all of its arguments.
    K_Bar2d_QR_A(-1, 20, 1, 'z', 7, 'T', 100, nullptr);
    K_Bar2d_DataMatrix(10, 20, 1, 5, 5, 200, 0, 0, 0, 'n', 13, "ABC");
    K_Bar2d_RSS(10, 20, 1, 2, 50, 'E', 1, 4, "0101234", nullptr);
    // The labels are part of the expected text and differ by call: orientation is named ori for QR
    // and DataBar but rotation for Data Matrix. The null second string of the last call shows as
    // (NULL) in the log, while the record leaves it out.
    EXPECT_BYTES(CommandLog(),
                 "K_Bar2d_QR_M()\r\n\tx: 10\r\n\ty: 20\r\n\tori: 1\r\n\tscale: 4\r\n\tvalue: 0\r\n\tmodel: 2\r\n"
                 "\terror: q\r\n\tmask: 3\r\n\tdinput: a\r\n\tmode: N\r\n\tnumeric: 0\r\n\tdata: ABC\r\n"
                 "K_Bar2d_QR_A()\r\n\tx: -1\r\n\ty: 20\r\n\tori: 1\r\n\tscale: z\r\n\tvalue: 7\r\n\tmode: T\r\n"
                 "\tnumeric: 100\r\n\tdata: (NULL)\r\n"
                 "K_Bar2d_DataMatrix()\r\n\tx: 10\r\n\ty: 20\r\n\trotation: 1\r\n\thor_mul: 5\r\n\tver_mul: 5\r\n"
                 "\tECC: 200\r\n\tdata_format: 0\r\n\tnum_rows: 0\r\n\tnum_col: 0\r\n\tmode: n\r\n\tnumeric: 13\r\n"
                 "\tdata: ABC\r\n"
                 "K_Bar2d_RSS()\r\n\tx: 10\r\n\ty: 20\r\n\tori: 1\r\n\tscale: 2\r\n\theight: 50\r\n\ttype: E\r\n"
                 "\tmult: 1\r\n\tseg: 4\r\n\tdata1: 0101234\r\n\tdata2: (NULL)\r\n");
}

}  // namespace
