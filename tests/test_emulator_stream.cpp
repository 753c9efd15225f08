// The virtual printer's reading of streams: records into fields and state,
// counting across copies, and what it reports instead of guessing.
#include <gtest/gtest.h>

#include "emulator/printer.h"
#include "emulator_streams.h"
#include "fixture.h"

using lqrxemu::Field;
using lqrxemu::Logic;
using lqrxemu::Printer;
using namespace emutest;

namespace {

// The baseline for the other tests: with no header lines, quantity, amount and both dot factors
// come out as 1, not 0. NotesText joins the notes as "offset: text" lines, so an empty string
// means that the printer reported nothing.
TEST(EmulatorStream, EmptyLabelIsOneCopyWithNothingToReport) {
    Printer p;
    auto labels = Interpret(p, lqrxtest::kEmptyLabel);
    // ASSERT_EQ ends the test on a mismatch, so labels[0] below is never read from an empty list.
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->fields.size(), 0u);
    EXPECT_EQ(labels[0]->quantity, 1);
    EXPECT_EQ(labels[0]->amount, 1);
    EXPECT_EQ(labels[0]->settings.dot_width, 1);
    EXPECT_EQ(labels[0]->settings.dot_height, 1);
    EXPECT_EQ(NotesText(p), "");
}

// One field record with the values it must be read into. A rotation of 0 marks a record that must
// give no field; the other expected values are then not compared.
struct FieldCase {
    const char* record;
    const char* type;
    int rotation, hfactor, vfactor;
    const char* size;
    int row, column;
    const char* data;
};

// A head is rotation, type, two factors, three characters of size, four digits of row and four of
// column; the rest is data. "121100000200010ABC" splits into 1, 2, 1, 1, 000, 0020, 0010 and ABC.
// Factors go on past 9 with letters: in case 1 A is 10 and O is 24. A type that begins with W
// takes three characters, as W1D in case 6, which moves the later columns by two.
TEST(EmulatorStream, FieldRecordsOfEveryKind) {
    const FieldCase cases[] = {
        /* 0 */ {"121100000200010ABC", "2", 1, 1, 1, "000", 20, 10, "ABC"},
        /* 1 */ {"19AO01200051234X1", "9", 1, 10, 24, "012", 5, 1234, "X1"},
        /* 2 */ {"4B311000050030001234567890", "B", 4, 3, 1, "100", 50, 300, "01234567890"},
        /* 3 */ {"1p2100000100020123", "p", 1, 2, 1, "000", 10, 20, "123"},
        /* 4 */ {"1z6200000200010F3050010ABC", "z", 1, 6, 2, "000", 20, 10, "F3050010ABC"},
        /* 5 */ {"1u0000000500100123456789840001DEF", "u", 1, 0, 0, "000", 50, 100, "123456789840001DEF"},
        /* 6 */ {"1W1D44000002000102,Q3a,ABC", "W1D", 1, 4, 4, "000", 20, 10, "2,Q3a,ABC"},
        /* 7 */ {"1W1d4400000200010ABC", "W1d", 1, 4, 4, "000", 20, 10, "ABC"},
        /* 8 */ {"1W1c55000002000102000000000ABC", "W1c", 1, 5, 5, "000", 20, 10, "2000000000ABC"},
        /* 9 */ {"1W1k2205000200010E100040101234", "W1k", 1, 2, 2, "050", 20, 10, "E100040101234"},
        /* 10 */ {"1X1100002000100l04000003", "X", 1, 1, 1, "000", 200, 100, "l04000003"},
        /* 11 */ {"1Y1100000500100LOGO", "Y", 1, 1, 1, "000", 50, 100, "LOGO"},
        /* 12 */ {"3v1100000100010A", "v", 3, 1, 1, "000", 10, 10, "A"},
        /* 13 */ {"1WzZ00000100010x", "W1d", 0, 0, 0, "", 0, 0, ""},  // type not known: no field
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // Each case gets a new printer, so that notes and state from one record can't reach the
        // next.
        Printer p;
        auto labels = Interpret(p, Label({c.record}));
        ASSERT_EQ(labels.size(), 1u);
        // The record of unknown type is dropped, but the label still prints.
        if (c.rotation == 0) {
            EXPECT_TRUE(labels[0]->fields.empty());
            ASSERT_EQ(p.notes().size(), 1u);
            // The label format opens with STX, L, CR and LF, so its first record stands at offset
            // 4.
            EXPECT_EQ(p.notes()[0].offset, 4u);
            continue;
        }
        // The notes are added to the failure message because they tell why a record gave no field.
        ASSERT_EQ(labels[0]->fields.size(), 1u) << NotesText(p);
        const Field& f = labels[0]->fields[0];
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.rotation, c.rotation);
        EXPECT_EQ(f.hfactor, c.hfactor);
        EXPECT_EQ(f.vfactor, c.vfactor);
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.row, c.row);
        EXPECT_EQ(f.column, c.column);
        EXPECT_EQ(f.data, c.data);
        EXPECT_EQ(NotesText(p), "");
    }
}

// One field with its counting line. The copy is counted from 0, and amount is the number of
// successive copies that share one value.
struct CountCase {
    const char* data;
    const char* line;
    int copy, amount;
    const char* expected;
};

// The step is applied copy / amount times, in whole numbers. In case 6 copy 3 with amount 2 gives
// 1 step, N10 to N20; in case 7 copy 4 gives 2 steps, N30. In case 3 three steps of -05 take 010
// to -5, which wraps to 995. With > and <, letters carry as well: in AZ9 the 9 becomes 0, Z
// becomes A and A becomes B. The field width never changes, and a carry out of the countable tail
// is lost, so ab-9 plus 2 is ab-1.
TEST(EmulatorStream, CountingLinesAcrossCopies) {
    const CountCase cases[] = {
        /* 0 */ {"COUNT007", "+01", 0, 1, "COUNT007"},
        /* 1 */ {"COUNT007", "+01", 2, 1, "COUNT009"},
        /* 2 */ {"A99", "+01", 1, 1, "A00"},     // wraps within its digits
        /* 3 */ {"X010", "-05", 3, 1, "X995"},   // below zero wraps too
        /* 4 */ {"AZ9", ">01", 1, 1, "BA0"},     // letters and digits count together
        /* 5 */ {"BA0", "<01", 1, 1, "AZ9"},
        /* 6 */ {"N10", "+10", 3, 2, "N20"},     // amount 2: copies 2 and 3 share a value
        /* 7 */ {"N10", "+10", 4, 2, "N30"},
        /* 8 */ {"ab-9", ">02", 1, 1, "ab-1"},   // the tail stops at a non-countable character
        /* 9 */ {"x7", "+00", 5, 1, "x7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.data) + " " + c.line);
        Printer p;
        // The counting line must follow its field record directly, as it belongs to the field
        // before it. The 10 is the label's quantity; CountedData is given the copy number itself,
        // so no copy has to be printed here.
        auto labels = Interpret(p, Label({std::string("121100000100010") + c.data, c.line}, 10, c.amount));
        ASSERT_EQ(labels.size(), 1u);
        ASSERT_EQ(labels[0]->fields.size(), 1u);
        EXPECT_EQ(lqrxemu::CountedData(labels[0]->fields[0], c.copy, labels[0]->amount), c.expected);
    }
}

// M is a switch: the first one turns mirroring on for "two", the second turns it off again. A1 and
// A2 hold until the next such line, so "one" and "two" share the Xor of the first A1, the X record
// after A2 gets Or, and "three" is back to Xor.
TEST(EmulatorStream, MirrorLinesAndOverlayLogicMarkTheFieldsBetweenThem) {
    Printer p;
    auto labels = Interpret(p, Label({"A1", "D11", "121100000100010one", "M", "121100000200010two", "M", "A2",
                                      "1X1100000000000l00100010", "A1", "121100000300010three"}));
    ASSERT_EQ(labels.size(), 1u);
    const auto& f = labels[0]->fields;
    ASSERT_EQ(f.size(), 4u);
    EXPECT_FALSE(f[0].mirrored);
    EXPECT_TRUE(f[1].mirrored);
    EXPECT_FALSE(f[2].mirrored);
    EXPECT_EQ(f[0].logic, Logic::Xor);
    EXPECT_EQ(f[1].logic, Logic::Xor);
    EXPECT_EQ(f[2].logic, Logic::Or);
    EXPECT_EQ(f[3].logic, Logic::Xor);
}

// T takes the terminator as two hex digits: 0d is CR and 41 is the letter A. With A in force the
// CR and LF between x and y are data, and the A itself is not kept. T00 goes back to ordinary line
// ends.
TEST(EmulatorStream, TerminatorLineLetsDataHoldLineEnds) {
    Printer p;
    // After T0d the first CR ends the data, and the CR and LF behind it must be passed over
    // without a note. The T lines still end at their own line end whatever the terminator is: T00
    // is read while A is in force, or "plain" would run on in search of an A.
    const std::string stream = std::string(1, STX) + "L\r\nT0d\r\n1W1c55000002000102000000000AB\r\r\n" +
                               "T41\r\n121100000100010x\r\ny\x41\r\nT00\r\n121100000100010plain\r\nE\r\n";
    auto labels = Interpret(p, stream);
    ASSERT_EQ(labels.size(), 1u) << NotesText(p);
    ASSERT_EQ(labels[0]->fields.size(), 3u);
    EXPECT_EQ(labels[0]->fields[0].data, "2000000000AB");
    EXPECT_EQ(labels[0]->fields[1].data, "x\r\ny");
    EXPECT_EQ(labels[0]->fields[2].data, "plain");
    EXPECT_EQ(NotesText(p), "");
}

// Each command before the first label sets one value that is checked below, and the values differ
// enough that a mix-up of two settings shows. KI71 stands between the two labels to prove that
// each label keeps the settings of its own moment: the first has transfer 0, the second 1.
TEST(EmulatorStream, HeaderAndSystemSettings) {
    Printer p;
    const std::string s = std::string(1, STX) + "KI70\r\n" + STX + "V4\r\n" + STX + "M0400\r\n" + STX + "j\r\n" + STX +
                          "KI958E1\r\n" + STX + "SK\r\n" + STX + "f220\r\n" + STX + "KI505\r\n" + STX + "O0230\r\n" +
                          STX + "n\r\n" + STX + "c0600\r\n" + STX + "KW0400\r\n" + STX + "F\r\n" +
                          Label({"H20", "PC", "C0030", "z", "D23"}, 25, 7) + "\x02" "KI71\r\n" + Label({});
    auto labels = Interpret(p, s);
    ASSERT_EQ(labels.size(), 2u) << NotesText(p);
    const lqrxemu::Settings& a = labels[0]->settings;
    EXPECT_EQ(a.transfer, 0);
    EXPECT_EQ(a.cut_peel, 4);
    EXPECT_EQ(a.max_length, 400);
    EXPECT_EQ(a.pause, 'j');
    // KI9 takes all the rest of its line as text, so 58E1 is not read as a number.
    EXPECT_EQ(a.serial, "58E1");
    EXPECT_EQ(a.feed_speed, 'K');
    EXPECT_EQ(a.backfeed, 220);
    EXPECT_EQ(a.gap, 5);
    EXPECT_EQ(a.start_position, 230);
    EXPECT_EQ(a.unit, lqrxemu::Unit::Inch);
    EXPECT_EQ(a.sensor, 'c');
    // One command fills two settings: c0600 chooses the sensor and gives the continuous length.
    EXPECT_EQ(a.continuous_length, 600);
    EXPECT_EQ(a.label_length, 400);
    EXPECT_EQ(a.darkness, 20);
    EXPECT_EQ(a.speed, 'C');
    EXPECT_EQ(a.margin, 30);
    EXPECT_TRUE(a.zero);
    // D23 carries two factors, one digit each: width 2, then height 3.
    EXPECT_EQ(a.dot_width, 2);
    EXPECT_EQ(a.dot_height, 3);
    EXPECT_EQ(labels[0]->quantity, 25);
    EXPECT_EQ(labels[0]->amount, 7);
    EXPECT_EQ(p.feeds(), 1);
    // Header lines hold for one label; system settings stay.
    const lqrxemu::Settings& b = labels[1]->settings;
    // -1 stands for a label without an H line, which keeps that case apart from a real darkness of
    // 0.
    EXPECT_EQ(b.darkness, -1);
    EXPECT_EQ(b.margin, 0);
    EXPECT_FALSE(b.zero);
    EXPECT_EQ(b.transfer, 1);
    EXPECT_EQ(b.gap, 5);
}

// The s line ends the format by storing it in place of printing it, so the form and the label
// after it give one label, not two. It names the module first: sAFORM1 is FORM1 in module A.
TEST(EmulatorStream, FormsAreStoredByNameAndRecalledIntoLabels) {
    Printer p;
    const std::string form = std::string(1, STX) + "L\r\nH05\r\n121100000100010from form\r\n^01\r\nsAFORM1\r\n";
    auto labels = Interpret(p, form + Label({"rFORM1", "rMISSING", "121100000200010own"}));
    ASSERT_EQ(labels.size(), 1u);
    ASSERT_EQ(p.forms().count("FORM1"), 1u);
    EXPECT_EQ(p.forms().at("FORM1").module, 'A');
    const auto& f = labels[0]->fields;
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].data, "from form");
    // A recalled field remembers the form it came from, while the order of the fields follows the
    // lines of the label.
    EXPECT_EQ(f[0].form, "FORM1");
    EXPECT_EQ(f[1].data, "own");
    // The label has no H line of its own; the 5 comes from H05 inside the form, so a recall brings
    // header settings with it.
    EXPECT_EQ(labels[0]->settings.darkness, 5);
    // Only recalls that succeeded are listed; MISSING shows up in the notes alone.
    ASSERT_EQ(labels[0]->recalled, std::vector<std::string>{"FORM1"});
    ASSERT_EQ(p.notes().size(), 1u);
    EXPECT_EQ(p.notes()[0].text, "form MISSING is not stored");
    // The offset counts from the start of the whole stream: the form, then 4 bytes that open the
    // label format, then 8 bytes for rFORM1 with its CR and LF.
    EXPECT_EQ(p.notes()[0].offset, form.size() + 4 + 8);

    // Clearing module A forgets the form.
    Interpret(p, "\x02qA\r\n");
    EXPECT_EQ(p.forms().count("FORM1"), 0u);
}

// The recall inside LOOP is followed when a label uses the form, not when the form is stored, or
// it would find nothing. Eight levels are taken and each adds its one field, which makes 8; the
// ninth is refused with a note.
TEST(EmulatorStream, FormsThatRecallThemselvesStopAtADepth) {
    Printer p;
    const std::string form = std::string(1, STX) + "L\r\nrLOOP\r\n121100000100010x\r\nsBLOOP\r\n";
    auto labels = Interpret(p, form + Label({"rLOOP"}));
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->fields.size(), 8u);
    ASSERT_FALSE(p.notes().empty());
    EXPECT_EQ(p.notes().back().text, "form LOOP recalled too deep");
}

// The depth limit alone does not bound the work when a form recalls itself more than once, so
// recalls are also counted over the whole label. Each of the 64 recalls that are allowed adds one
// field.
TEST(EmulatorStream, ALabelTakesBoundedRecallsAndFields) {
    // A form that recalls itself twice would hold 2 to the 8th fields.
    Printer p;
    const std::string form = std::string(1, STX) + "L\r\nrTWICE\r\nrTWICE\r\n121100000100010x\r\nsATWICE\r\n";
    auto labels = Interpret(p, form + Label({"rTWICE"}));
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->fields.size(), 64u);
    EXPECT_NE(NotesText(p).find("more than 64 forms recalled into one label: the others are left out"), std::string::npos);

    // One record more than the limit. Each takes 16 characters and a line end, 18 bytes, so the
    // record left out begins at 4 + 4096 * 18, and it is the only note.
    std::vector<std::string> lines(4097, "121100000100010x");
    Printer q;
    labels = Interpret(q, Label(lines));
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->fields.size(), 4096u);
    EXPECT_EQ(NotesText(q), std::to_string(4 + 4096 * 18) + ": more than 4096 fields in one label: the others are left out\n");
}

// LOGO is stored, replaced and then deleted, with a label after each step. The labels are looked
// at only after the whole stream is read, so each must hold the graphics as they were when it was
// made: width 8, then 16, then none.
TEST(EmulatorStream, GraphicsByModuleDeletedAndSnapshotPerLabel) {
    Printer p;
    const std::string small = Pcx(8, 2, [](int x, int) { return x < 4; });
    const std::string big = Pcx(16, 3, [](int, int) { return true; });
    auto labels = Interpret(p, Download("LOGO", small) + Label({"1Y1100000000000LOGO"}) + Download("LOGO", big) +
                                   Download("B2", small, 'B') + Label({"1Y1100000000000LOGO"}) + "\x02xAGLOGO\r\n" +
                                   Label({"1Y1100000000000LOGO"}));
    ASSERT_EQ(labels.size(), 3u) << NotesText(p);
    ASSERT_EQ(labels[0]->graphics.count("LOGO"), 1u);
    EXPECT_EQ(labels[0]->graphics.at("LOGO")->image.width, 8);
    EXPECT_EQ(labels[1]->graphics.at("LOGO")->image.width, 16);
    // A record that names a graphic no longer stored is not reported while the stream is read; the
    // last line of the test expects no notes.
    EXPECT_EQ(labels[2]->graphics.count("LOGO"), 0u);
    EXPECT_EQ(p.graphics('A').size(), 0u);
    ASSERT_EQ(p.graphics('B').count("B2"), 1u);
    // Four dark dots in each of two lines give 8.
    EXPECT_EQ(p.graphics('B').at("B2")->image.Ink(), 8u);
    EXPECT_EQ(NotesText(p), "");
}

// The size characters of a type 9 record hold the font's number: in 191110101200050 they are 101,
// followed by row 120 and column 50.
TEST(EmulatorStream, SoftFontsByNumber) {
    Printer p;
    const std::string font = SoftFont(101, 7, 6, 9,
                                      {{'H', 0, 7, 3, 3, 4, {"#.#", "###", "#.#"}},
                                       {' ', 0, 7, 0, 0, 3, {}}});
    auto labels = Interpret(p, font + Label({"191110101200050H H"}) + "\x02XB\r\n");
    ASSERT_EQ(labels.size(), 1u) << NotesText(p);
    ASSERT_EQ(p.fonts().count(101), 1u);
    const auto& f = *p.fonts().at(101);
    EXPECT_EQ(f.baseline, 7);
    EXPECT_EQ(f.cell_height, 9);
    EXPECT_EQ(f.resolution, 203);
    ASSERT_EQ(f.glyphs.size(), 2u);
    EXPECT_EQ(f.glyphs.at('H').width, 3);
    EXPECT_TRUE(f.glyphs.at('H').Dot(1, 1));
    // Dot takes the column first, then the row. Column 1 of the top line "#.#" is blank; with the
    // two swapped this would hit the first dot of "###" and fail.
    EXPECT_FALSE(f.glyphs.at('H').Dot(1, 0));
    // An advance is kept in quarter dots, so 4 dots are 16.
    EXPECT_EQ(f.glyphs.at('H').advance_quarters, 16);
    EXPECT_EQ(labels[0]->fonts.count(101), 1u);
    EXPECT_EQ(NotesText(p), "");
}

// A PCX header of 65536 by 65536 pixels, one plane: more than the printer keeps.
std::string HugePcxHeader() {
    std::string h = Pcx(8, 1, [](int, int) { return false; }).substr(0, 128);
    // These bytes are the largest x and y, two bytes each with the low one first. 0xFFFF in both,
    // counted from 0, makes 65536 pixels each way.
    h[8] = h[9] = h[10] = h[11] = char(0xFF);
    // The bytes in a line, low byte first: 0x2000 is 8192, just what 65536 pixels need at one bit
    // each. The header agrees with itself, so the size alone must be the ground for refusal.
    h[66] = 0;
    h[67] = 0x20;  // 8192 bytes a line
    return h;
}

// A PCX header whose lines hold fewer bytes than its width needs.
std::string ThinPcxHeader() {
    std::string h = Pcx(64, 1, [](int, int) { return false; }).substr(0, 128);
    // 64 pixels at one bit each need 8 bytes a line; this header claims 2.
    h[66] = 2;
    h[67] = 0;
    return h;
}

// A stream and the first note it must cause. The stream is a std::string because some cases hold
// zero bytes, at which a C string would end.
struct BadCase {
    std::string stream;
    std::size_t offset;
    const char* note;
};

// A note points at the start of what it is about: in case 10 that is the label format left open at
// 0, not the command that breaks it off. In the cases for a cut stream the count is all that was
// pending: in case 11 that is 4 + 16 = 20 bytes. Cases 13 and 14 hold a header and no picture
// data, so the refusal must come from the header alone.
TEST(EmulatorStream, WhatItDoesNotUnderstandIsReportedWithItsOffset) {
    const std::string label = Label({});
    // The split literal in case 15 is needed: F is a hex digit, so written together with \x02 it
    // would be read as one escape.
    const BadCase cases[] = {
        /* 0 */ {"junk" + label, 0, "4 bytes not understood: junk"},
        /* 1 */ {label + "\x02Zq\r\n", label.size(), "system command not understood: Zq"},
        /* 2 */ {Label({"Hxx"}), 4, "label line not understood: Hxx"},
        /* 3 */ {Label({"1#1100000000000x"}), 4, "field type not understood: #"},
        /* 4 */ {Label({"12110000000"}), 4, "field record shorter than its head: 12110000000"},
        /* 5 */ {Label({"121100000a00000x"}), 4, "field record head not understood: 121100000a00000"},
        /* 6 */ {Label({"+01"}), 4, "counting line without a field before it"},
        /* 7 */ {"\x1b" "&l1O", 0, "escape sequence not understood: \\x1b&l1O"},
        /* 8 */ {"\x1b" "(s16W" + std::string(16, '\0'), 0, "character data for a font without its header"},
        /* 9 */ {Download("X", "not a picture"), 7, "graphic X not stored: not a PCX image"},
        /* 10 */ {"\x02L\r\n121100000000000x\r\n\x02L\r\nE\r\n", 0,
                  "label format broken off by a system command before its E line"},
        /* 11 */ {"\x02L\r\n121100000000000x", 0, "the stream ends inside a label format (20 bytes not used)"},
        /* 12 */ {Download("P", Pcx(8, 8, [](int, int) { return true; }).substr(0, 130)), 7,
                  "the stream ends inside a graphic download (136 bytes not used)"},
        /* 13 */ {"\x02IAPHUGE\r" + HugePcxHeader(), 0, "graphic HUGE not stored: PCX image too large"},
        /* 14 */ {"\x02IAPTHIN\r" + ThinPcxHeader(), 0, "graphic THIN not stored: PCX line shorter than the image width"},
        /* 15 */ {"\x02" "F", 0, "the stream ends inside a system command (2 bytes not used)"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Printer p;
        Interpret(p, cases[i].stream);
        // Only the first note is compared; what is left of a broken record may cause more.
        ASSERT_FALSE(p.notes().empty());
        EXPECT_EQ(p.notes()[0].offset, cases[i].offset);
        EXPECT_EQ(p.notes()[0].text, cases[i].note);
    }
}

// One stream with every kind of record.
std::string EveryRecord() {
    // The graphic, the font and the form F come before the label that uses them. T41 stays in
    // force to the end of the label: it closes the type E record after 123, while the X record
    // still ends at its line end.
    return Download("LOGO", Pcx(20, 10, [](int x, int y) { return (x + y) % 3 == 0; })) +
           SoftFont(120, 7, 6, 9, {{'A', 0, 7, 3, 3, 4, {"###", "#.#", "###"}}}) + "\x02n\r\n" +
           std::string(1, STX) + "L\r\n121100000100010stored\r\nsBF\r\n" +
           Label({"H10", "rF", "A2", "D11", "121100000200010ABC", "+01", "1Y1100000500100LOGO", "M", "191110120000000A",
                  "M", "T41", "1E3200500100100123A", "1X1100000000000b0100010000020002"},
                 3, 1);
}

// Wherever a stream is split, the result must be the same, so an unfinished record has to wait in
// the printer without a note until more bytes or Finish arrive.
TEST(EmulatorStream, AStreamCutAnywhereReadsTheSameOnceComplete) {
    const std::string whole = EveryRecord();
    Printer reference;
    auto expected = Interpret(reference, whole);
    ASSERT_EQ(expected.size(), 1u) << NotesText(reference);
    ASSERT_EQ(expected[0]->fields.size(), 6u);
    EXPECT_EQ(NotesText(reference), "");
    // The search runs from the end because the stored form opens with the same four bytes as the
    // label.
    const std::size_t label_start = whole.rfind("\x02L\r\n");
    // Both ends are included, so an empty first piece and an empty second piece are tried too.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        Printer p;
        p.Feed(std::string_view(whole).substr(0, cut));
        p.Feed(std::string_view(whole).substr(cut));
        p.Finish();
        auto labels = p.TakeLabels();
        ASSERT_EQ(labels.size(), 1u);
        ASSERT_EQ(labels[0]->fields.size(), 6u);
        // Field 4 is the one closed by the terminator, after the form's field and three of the
        // label's own, and so the most sensitive to a bad split.
        EXPECT_EQ(labels[0]->fields[4].data, "123");
        EXPECT_TRUE(p.notes().empty());
        // A stream that stops there: what was left pending is reported,
        // a stream that stops between records has nothing to report.
        Printer stopped;
        stopped.Feed(std::string_view(whole).substr(0, cut));
        // Bytes not consumed before Finish are an unfinished record. Inside the last label format
        // that holds at every cut, as nothing of it counts as consumed until its E line is
        // complete.
        const bool pending = stopped.consumed() < cut;
        if (cut > label_start && cut < whole.size()) {
            EXPECT_TRUE(pending);
        }
        stopped.Finish();
        // Tested both ways: a note when something is pending, and none when the cut falls between
        // records.
        EXPECT_EQ(!stopped.notes().empty(), pending);
    }
    // One byte at a time, as a slow connection delivers it.
    Printer slow;
    // The view points at the loop variable, which changes with the next byte, so Feed must copy
    // whatever it holds back.
    for (char c : whole) slow.Feed(std::string_view(&c, 1));
    slow.Finish();
    auto labels = slow.TakeLabels();
    ASSERT_EQ(labels.size(), 1u);
    ASSERT_EQ(labels[0]->fields.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(labels[0]->fields[i].data, expected[0]->fields[i].data);
    EXPECT_EQ(NotesText(slow), "");
}

}  // namespace
