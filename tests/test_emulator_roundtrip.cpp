// The library's own output read by the virtual printer: labels built with
// the K_ exports, interpreted and drawn. The printer must understand every
// byte, and the picture must show what was asked: pixel for pixel where the
// library fixes the pixels, read back with a barcode reader for barcodes
// and symbols.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "emulator/printer.h"
#include "emulator/render.h"
#include "emulator_checks.h"
#include "emulator_streams.h"
#include "fixture.h"
#include "library_to_printer.h"
#include "render_tool.h"

namespace {

using namespace emutest;
using lqrxemu::Bitmap;
using lqrxemu::LabelFormat;
using lqrxemu::Printer;
using lqrxemu::Unit;
using F = ZXing::BarcodeFormat;

// Labels are queued with K_ calls, the bytes they write are fed to a Printer, and the parsed
// labels, the printer's stored graphics and forms, and the drawn copies are compared with known
// answers. The first two tests handle the stream themselves through Interpret; the later ones
// mostly use Print or Receive, which give a Received holding the labels, copies and notes
// together. Calls must come before the print that carries them. A Printer passed in by a test
// keeps its memory from one print to the next, which the graphics and forms tests rely on.
class EmulatorRoundTrip : public lqrxtest::LqrxTest {};

// The download and the settings are queued in this order and must come out in the same order,
// before the label's own bytes. If they came after it, the label would be parsed without the
// length of 150.
TEST_F(EmulatorRoundTrip, QueuedDownloadsAndSettingsReachThePrinterAheadOfTheLabel) {
    OpenJob();
    const std::string picture = Download("LOGO", Pcx(8, 4, [](int x, int) { return x < 4; }));
    ASSERT_EQ(K_WriteData(0, reinterpret_cast<const unsigned char*>(picture.data()), unsigned(picture.size())), 0);
    ASSERT_EQ(K_Initial_Setting(0, "\x02KW0150\r\n\x02n\r\n"), 0);
    const std::string stream = PrintLabel(2, 3, 4, 2);
    ASSERT_FALSE(stream.empty());

    lqrxemu::Printer printer;
    auto labels = Interpret(printer, stream);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_TRUE(printer.notes().empty());
    const lqrxemu::LabelFormat& label = *labels[0];
    // The label starts after everything queued: the picture, then 13 bytes of settings, 9 for the
    // length command and 4 for the unit command, counting each STX, CR and LF.
    EXPECT_EQ(label.offset, picture.size() + 13);
    EXPECT_EQ(label.quantity, 4);
    EXPECT_EQ(label.amount, 2);
    EXPECT_EQ(label.settings.dot_width, 2);
    EXPECT_EQ(label.settings.dot_height, 3);
    EXPECT_EQ(label.settings.label_length, 150);
    EXPECT_EQ(label.settings.unit, lqrxemu::Unit::Inch);
    ASSERT_EQ(printer.graphics('A').count("LOGO"), 1u);
    // The picture is 8 by 4 with ink where x < 4, so 4 dots in each of 4 rows make 16. A flipped
    // polarity would give 16 too, so this count proves size and completeness, not which half is
    // black.
    EXPECT_EQ(printer.graphics('A').at("LOGO")->image.Ink(), 16u);

    lqrxemu::Renderer renderer;
    const lqrxemu::RenderedLabel r = renderer.Render(label, 3);
    // A length of 150 hundredths at 203 dpi is 304.5 dots, and the half dot is dropped. The dot
    // height of 3 set by PrintLabel must not scale it.
    EXPECT_EQ(r.image.height, 304);  // 1.5 inches at 203 dpi, whatever the dots
    EXPECT_EQ(r.image.Ink(), 0u);    // the label has no fields
}

// Two prints are joined into one stream, so the second label's offset is the length of the first.
// The second also differs in dot height and quantity, which shows that its values are parsed
// afresh and not taken over from the first.
TEST_F(EmulatorRoundTrip, EveryLabelOfAJobIsItsOwnFormat) {
    OpenJob();
    std::string stream = PrintLabel(1, 1, 1, 1);
    stream += PrintLabel(1, 2, 3, 1);
    lqrxemu::Printer printer;
    auto labels = Interpret(printer, stream);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->quantity, 1);
    EXPECT_EQ(labels[1]->quantity, 3);
    EXPECT_EQ(labels[1]->settings.dot_height, 2);
    EXPECT_EQ(labels[1]->offset, lqrxtest::kEmptyLabel.size());
    EXPECT_TRUE(printer.notes().empty());
}

// Settings, system commands and memory commands: each reaches the printer
// as the setting it names.
TEST_F(LibraryToPrinter, SettingsAndSystemCommandsAreUnderstood) {
    // One row holds a call and the check of what the printer made of it. The check gets both the
    // label and the printer, because some effects, such as a feed, are counted on the printer and
    // not kept in a label.
    struct Case {
        const char* what;
        std::function<int()> call;
        std::function<void(const LabelFormat&, const Printer&)> check;
    };
    // Several expected values differ from the arguments on purpose. Speed 'c' arrives as 'C' and
    // sensor 'R' as 'r', so the letter case is normalised on the way. A case that sets field
    // state, such as logic or mirror, also draws something, since the effect can be seen only on a
    // field.
    const Case cases[] = {
        {"darkness", [] { return K_Set_Darkness(12); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.darkness, 12); }},
        {"speed", [] { return K_Set_Speed('c'); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.speed, 'C'); }},
        {"feed", [] { return K_Set_Feed('D'); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.feed_speed, 'D'); }},
        {"backfeed", [] { return K_Set_Backfeed(300); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.backfeed, 300); }},
        {"gap", [] { return K_Set_Gap(5); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.gap, 5); }},
        {"margin",
         [] { return K_Set_Margin(10, 30); },
         [](auto& l, auto&) {
             // The first argument does not arrive as given: 10 becomes a start position of 230, an
             // offset of 220, while the second passes through unchanged.
             EXPECT_EQ(l.settings.start_position, 230);
             EXPECT_EQ(l.settings.margin, 30);
         }},
        {"metric", [] { return K_Set_Unit('m'); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.unit, Unit::Metric); }},
        {"inches", [] { return K_Set_Unit('N'); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.unit, Unit::Inch); }},
        {"continuous",
         [] { return K_Set_Sensor_Mode('c', 600); },
         [](auto& l, auto&) {
             EXPECT_EQ(l.settings.sensor, 'c');
             EXPECT_EQ(l.settings.continuous_length, 600);
         }},
        {"sensor", [] { return K_Set_Sensor_Mode('R', 0); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.sensor, 'r'); }},
        {"length", [] { return K_Set_LabelVer(400); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.label_length, 400); }},
        {"feed label",
         [] {
             K_Feed_Label();
             return 0;
         },
         [](auto&, auto& p) { EXPECT_EQ(p.feeds(), 1); }},
        {"cutting", [] { return K_Set_Cutting(3); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.cut, 3); }},
        {"system settings",
         [] { return K_Set_Syssetting(1, 4, 400, 1, 2); },
         [](auto& l, auto&) {
             // The first argument, 1, arrives as transfer 0 and the last, 2, as pause 'j', while 4
             // and 400 keep their values. A change to the mapping of one argument therefore shows
             // up in its own line.
             EXPECT_EQ(l.settings.transfer, 0);
             EXPECT_EQ(l.settings.cut_peel, 4);
             EXPECT_EQ(l.settings.max_length, 400);
             EXPECT_TRUE(l.settings.zero);
             EXPECT_EQ(l.settings.pause, 'j');
         }},
        {"printer serial port", [] { return K_Set_Prncomport(5, 1, 8, 1); },
         [](auto& l, auto&) { EXPECT_EQ(l.settings.serial, "58E1"); }},
        {"initial setting", [] { return K_Initial_Setting(0, "\x02KW0150\r\n"); },
         [](auto& l, auto&) { EXPECT_EQ(l.settings.label_length, 150); }},
        {"logic",
         [] {
             // The logic applies to fields drawn after it, so it is set first and the line is
             // there to carry it.
             K_Set_Logic(1);
             return K_Draw_Line('N', 0, 0, 4, 4);
         },
         [](auto& l, auto&) { EXPECT_EQ(l.fields.at(0).logic, lqrxemu::Logic::Xor); }},
        {"mirror",
         [] {
             // The text is printed in mode 'N', so the mirrored flag can come only from
             // K_Set_Mirror and not from the field's own mode.
             K_Set_Mirror();
             return K_Prn_Text(0, 0, 1, 2, 0, 1, 1, 'N', 0, "M");
         },
         [](auto& l, auto&) { EXPECT_TRUE(l.fields.at(0).mirrored); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewJob();
        ASSERT_EQ(c.call(), 0);
        const Received r = Print();
        EXPECT_EQ(r.notes(), "");
        // This has to be an ASSERT, because the next line indexes the first label.
        ASSERT_EQ(r.labels.size(), 1u);
        c.check(*r.labels[0], *r.printer);
    }
}

// Each case loads the same graphic into both modules with one print, then sends the call with a
// second print to the same printer. The graphic is stored under the file's name without its
// extension, "logo".
TEST_F(LibraryToPrinter, MemoryIsClearedAndGraphicsDeletedByModule) {
    const std::string logo = dir + "/logo.pcx";
    lqrxtest::WriteFile(logo, Pcx(8, 2, [](int, int) { return true; }));
    struct Case {
        const char* what;
        std::function<void()> call;
        bool a_kept, b_kept;
    };
    // Module numbers are 1 for A and 2 for B, and K_Clear_MemoryEx(0) empties both. K_Clear_Memory
    // takes no module and empties only B. Selecting flash memory also costs module B its graphics
    // but leaves A alone. The first row makes no call and proves that a second print by itself
    // deletes nothing.
    const Case cases[] = {
        {"nothing", [] {}, true, true},
        {"module B", [] { K_Clear_Memory(); }, true, false},
        {"module A", [] { K_Clear_MemoryEx(1); }, false, true},
        {"both", [] { K_Clear_MemoryEx(0); }, false, false},
        {"flash", [] { K_Set_FlashMemory(1); }, true, false},
        {"one graphic", [] { K_Del_Graphic(1, "logo"); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new printer for each case starts with empty memory, so what one case leaves behind
        // cannot hide a failure in the next.
        auto printer = std::make_shared<Printer>();
        ASSERT_EQ(K_Get_Graphic(0, 0, 1, 'P', logo.c_str()), 0);
        ASSERT_EQ(K_Get_Graphic(0, 0, 2, 'P', logo.c_str()), 0);
        Received r = Print(1, 1, printer);
        // Both copies must be there before the call; otherwise a count of 0 afterwards would pass
        // without anything having been deleted.
        ASSERT_EQ(printer->graphics('A').size() + printer->graphics('B').size(), 2u) << r.notes();
        c.call();
        r = Print(1, 1, printer);
        EXPECT_EQ(r.notes(), "");
        EXPECT_EQ(printer->graphics('A').count("logo"), c.a_kept ? 1u : 0u);
        EXPECT_EQ(printer->graphics('B').count("logo"), c.b_kept ? 1u : 0u);
    }
}

// Lines and boxes, pixel for pixel, with the overlay logic of mode A and of
// K_Set_Logic, and in hundredths of an inch.
TEST_F(LibraryToPrinter, LinesAndBoxesAreExact) {
    struct Case {
        const char* what;
        std::function<void()> calls;
        std::vector<std::string> expected;  // the 8 by 6 dots at the label's top left
    };
    // Line arguments are x, y, width and height. A box adds the thickness of its top and bottom
    // edges, then that of its sides: 1 and 2 give one full row above three rows of "##..##". Edges
    // thicker than the box, 9 in a 3 by 3 box, fill it and do not spill outside.
    const Case cases[] = {
        {"line", [] { K_Draw_Line('N', 1, 2, 5, 2); },
         {"........", "........", ".#####..", ".#####..", "........", "........"}},
        {"box", [] { K_Draw_Box('N', 1, 0, 6, 5, 1, 2); },
         {".######.", ".##..##.", ".##..##.", ".##..##.", ".######.", "........"}},
        {"box of thick edges", [] { K_Draw_Box('N', 0, 0, 3, 3, 9, 9); },
         {"###.....", "###.....", "###.....", "........", "........", "........"}},
        // A line of mode A is drawn in logic 2; the label is in logic 1 behind it.
        {"mode A",
         [] {
             // In row 1 the first line covers dots 0 to 3 and the second 2 to 5, so dots 2 and 3
             // are inked twice and turn white: "##..##..". Rows 0 and 2 have one line each and
             // stay whole.
             K_Draw_Line('A', 0, 0, 4, 2);
             K_Draw_Line('N', 2, 1, 4, 2);
         },
         {"####....", "##..##..", "..####..", "........", "........", "........"}},
        {"logic 1",
         [] {
             // The line crosses the top and bottom edges of the box at dots 2 and 3 and blanks
             // them there. The corners stay black, so the box has to be combined with the label as
             // one figure; four edges drawn one by one in this logic would cancel at the corners.
             K_Set_Logic(1);
             K_Draw_Box('N', 0, 0, 6, 4, 1, 1);
             K_Draw_Line('N', 2, 0, 2, 6);
         },
         {"##..##..", "#.##.#..", "#.##.#..", "##..##..", "..##....", "..##...."}},
        {"logic 2",
         [] {
             // The same two fields as in logic 1, but here overlaps stay black, so the top and
             // bottom edges remain unbroken.
             K_Set_Logic(2);
             K_Draw_Box('N', 0, 0, 6, 4, 1, 1);
             K_Draw_Line('N', 2, 0, 2, 6);
         },
         {"######..", "#.##.#..", "#.##.#..", "######..", "..##....", "..##...."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewJob();
        c.calls();
        const Received r = Print();
        EXPECT_EQ(r.notes(), "");
        EXPECT_EQ(Picture(r.image(), 0, 0, 8, 6), Picture(FromRows(c.expected), 0, 0, 8, 6));
    }
    // In hundredths of an inch: 50 by 20 at (10, 30) is 102 by 41 dots at (20, 61).
    NewJob();
    ASSERT_EQ(K_Set_Unit('n'), 0);
    ASSERT_EQ(K_Draw_Line('N', 10, 30, 50, 20), 0);
    const Received r = Print();
    EXPECT_EQ(r.notes(), "");
    // Values go to the nearest dot: 10 is 20.3 and becomes 20, 30 is 60.9 and becomes 61, 50 is
    // 101.5 and becomes 102, and 20 is 40.6 and becomes 41. The ink count below then shows that
    // this rectangle is solid, which its outline alone would not.
    EXPECT_EQ(InkBox(r.image()), (Box{20, 61, 102, 41}));
    EXPECT_EQ(r.image().Ink(), 102u * 41u);
}

// Text in the resident fonts is a monospace face in the font's cells: all
// of its ink lies in them, and turning or mirroring the field turns or
// mirrors exactly that picture.
TEST_F(LibraryToPrinter, TextInTheResidentFontsLiesInItsCells) {
    // Prints "Wg" at (10, 20) on a label of its own and returns the result. The approximation must
    // be reported among the drawing notes, while the stream notes stay empty: a substituted
    // typeface is not a byte the printer failed to understand.
    auto draw = [&](int font, int ori, char mode, int hf = 1, int vf = 1) {
        NewJob();
        EXPECT_EQ(K_Prn_Text(10, 20, ori, font, 0, hf, vf, mode, 0, "Wg"), 0);
        Received r = Print();
        EXPECT_EQ(r.notes(), "");
        EXPECT_NE(r.drawn_notes().find("resident font " + std::to_string(font) + " approximated"), std::string::npos)
            << r.drawn_notes();
        return r;
    };
    for (int font = 0; font <= 8; ++font) {
        SCOPED_TRACE(font);
        const lqrxemu::Cell cell = lqrxemu::ResidentCell(char('0' + font), 203);
        const Received upright = draw(font, 1, 'N');
        const Box ink = InkBox(upright.image());
        // A blank picture could meet some of the limits below, so ink is required first.
        EXPECT_GT(ink.w * ink.h, 0);
        EXPECT_GE(ink.x, 10);
        EXPECT_GE(ink.y, 20);
        EXPECT_LE(ink.x + ink.w, 10 + 2 * cell.width);
        EXPECT_LE(ink.y + ink.h, 20 + cell.height);
        // Cuts the upright text out of the label into a bitmap exactly two cells wide and one
        // high. The offsets are negative because the field's corner at (10, 20) has to land on (0,
        // 0). This bitmap is the reference for all the turned and mirrored pictures.
        Bitmap field(2 * cell.width, cell.height);
        lqrxemu::Blit(field, upright.image(), -10, -20, lqrxemu::Logic::Or);
        for (int ori = 2; ori <= 4; ++ori) {
            const Bitmap turned = lqrxemu::Rotate(field, ori);
            // The turned field is looked for at the same (10, 20), so the given position is the
            // top left corner of the field as it appears after turning, whatever the orientation.
            // The area's width and height come from the turned bitmap, as a quarter turn swaps
            // them.
            EXPECT_EQ(Around(draw(font, ori, 'N').image(), 10, 20, turned.width, turned.height), Framed(turned)) << ori;
        }
        const Bitmap mirrored = lqrxemu::Mirror(field);
        EXPECT_EQ(Around(draw(font, 1, 'M').image(), 10, 20, field.width, field.height), Framed(mirrored));
    }
    // The factors multiply the cell.
    const lqrxemu::Cell two = lqrxemu::ResidentCell('2', 203);
    const Box big = InkBox(draw(2, 1, 'N', 3, 2).image());
    EXPECT_LE(big.x + big.w, 10 + 2 * 3 * two.width);
    EXPECT_LE(big.y + big.h, 20 + 2 * two.height);
    // The limits above would also hold for text that was not enlarged. Being taller than one cell
    // proves that the vertical factor was applied.
    EXPECT_GT(big.h, two.height);
}

// The fonts that take a size: 9 without a soft font of that number, 11 and 12.
TEST_F(LibraryToPrinter, ScalableFontsAreDrawnAtTheirSize) {
    // Font 9 gets 24 in the argument after the font number where 11 and 12 get 8. The data must
    // arrive unchanged, and the substitute face must be reported.
    for (int font : {9, 11, 12}) {
        SCOPED_TRACE(font);
        NewJob();
        ASSERT_EQ(K_Prn_Text(10, 20, 1, font, font == 9 ? 24 : 8, 1, 1, 'N', 0, "AB"), 0);
        const Received r = Print();
        EXPECT_EQ(r.notes(), "");
        ASSERT_EQ(r.labels.size(), 1u);
        EXPECT_EQ(r.labels[0]->fields.at(0).data, "AB");
        EXPECT_NE(r.drawn_notes().find("approximated by a monospace face"), std::string::npos) << r.drawn_notes();
        EXPECT_GT(r.image().Ink(), 0u);
    }
}

// The text is what the reader should return, which need not be the data passed to the call: check
// digits may be added, and start and stop characters dropped.
struct SymbolCase {
    const char* what;
    std::function<int()> call;
    F format;
    std::string text;
};

class SymbolsToPrinter : public LibraryToPrinter {
protected:
    // Each call alone on a label, read back from the picture.
    void ExpectReadBack(const std::vector<SymbolCase>& cases) {
        for (const SymbolCase& c : cases) {
            SCOPED_TRACE(c.what);
            NewJob();
            ASSERT_EQ(c.call(), 0);
            const Received r = Print();
            EXPECT_EQ(r.notes(), "");
            // A placeholder would also fail the read below, but this check names the cause: the
            // symbol was never drawn, as opposed to drawn and unreadable.
            EXPECT_EQ(r.drawn_notes().find("placeholder"), std::string::npos) << r.drawn_notes();
            EXPECT_EQ(Read(r.image(), c.format), c.text) << r.drawn_notes();
        }
    }
};

TEST_F(SymbolsToPrinter, BarcodesReadBackToTheirData) {
    auto bar = [](char type, int narrow, int wide, const char* data) {
        // The capture must be by value. The returned lambda runs later, inside ExpectReadBack,
        // when the parameters of this call no longer exist; the data pointers stay valid because
        // they point to string literals.
        return [=] { return K_Prn_Barcode(20, 30, 1, type, narrow, wide, 100, 'N', 0, data); };
    };
    // Where the text is longer than the data, a check character was added. For UPC-A 01234567890,
    // three times 20 plus 25 is 85, so the digit is 5. Types 'J' and 'L' add 7 to 12345, since
    // three times 9 plus 6 is 33, while 'D' adds nothing. HIBC puts '+' in front and appends a
    // character: 41 + 10 + 1 + 2 + 3 is 57, which modulo 43 is 14, or 'E'. Codabar's A and B are
    // start and stop characters, which the reader leaves out.
    ExpectReadBack({
        {"Code 39", bar('A', 1, 3, "CODE39"), F::Code39, "CODE39"},
        {"Code 39 without text", bar('a', 1, 3, "LOWER"), F::Code39, "LOWER"},
        {"UPC-A", bar('B', 2, 2, "01234567890"), F::UPCA, "012345678905"},
        {"UPC-E", bar('C', 2, 2, "012345"), F::UPCE, "00123457"},
        {"Interleaved 2 of 5", bar('D', 1, 3, "123456"), F::ITF, "123456"},
        {"Code 128", bar('E', 2, 2, "Code 128"), F::Code128, "Code 128"},
        {"EAN-13", bar('F', 2, 2, "012345678901"), F::EAN13, "0123456789012"},
        {"EAN-8", bar('G', 2, 2, "1234567"), F::EAN8, "12345670"},
        {"HIBC", bar('H', 1, 3, "A123"), F::Code39, "+A123E"},
        {"Codabar", bar('I', 1, 3, "A40156B"), F::Codabar, "40156"},
        {"Interleaved 2 of 5 with check digit", bar('J', 1, 3, "12345"), F::ITF, "123457"},
        {"with bearer bars", bar('L', 1, 3, "12345"), F::ITF, "123457"},
        {"Code 93", bar('O', 2, 2, "CODE93"), F::Code93, "CODE93"},
        {"GS1-128", bar('Q', 2, 2, "0012345678901234567"), F::Code128, "0012345678901234567"},
        {"GS1-128 R", bar('R', 2, 2, "001234567890123456"), F::Code128, "001234567890123456"},
        {"GS1-128 S", bar('S', 2, 2, "011234567890123"), F::Code128, "011234567890123"},
        {"turned", [] { return K_Prn_Barcode(300, 400, 4, 'E', 2, 2, 100, 'N', 0, "TURNED"); }, F::Code128, "TURNED"},
    });
}

TEST_F(LibraryToPrinter, BarcodesWithoutAReaderAreDrawnByZint) {
    // Plessey, the UPC add-ons, POSTNET, Telepen and FIM: bars, not a placeholder.
    const std::pair<char, const char*> cases[] = {
        {'K', "123456"}, {'M', "12"}, {'N', "12345"}, {'P', "123456789"}, {'T', "TELEPEN"}, {'V', "A"},
    };
    for (const auto& [type, data] : cases) {
        SCOPED_TRACE(type);
        NewJob();
        ASSERT_EQ(K_Prn_Barcode(20, 30, 1, type, 1, 3, 100, 'N', 0, data), 0);
        const Received r = Print();
        EXPECT_EQ(r.notes(), "");
        EXPECT_EQ(r.drawn_notes().find("placeholder"), std::string::npos) << r.drawn_notes();
        // With no reader to decode these types, only a fair amount of ink can be asked for; the
        // data itself is not compared.
        EXPECT_GT(r.image().Ink(), 100u);
    }
}

TEST_F(SymbolsToPrinter, TwoDimensionalSymbolsReadBackToTheirData) {
    // The Data Matrix with line ends uses mode 'T' and passes 4, the number of bytes in "A\r\nB",
    // where the counting modes pass a step. GS1 DataBar gets 13 digits and reads back 14: three
    // times 20 plus 26 is 86, so the check digit is 4. The last K_Bar2d_RSS argument is given once
    // as null and once as an empty string, and both must work.
    ExpectReadBack({
        {"QR Code with options", [] { return K_Bar2d_QR_M(20, 30, 1, '4', 0, 2, 'Q', 3, 'A', 'N', 0, "HELLO QR"); },
         F::QRCode, "HELLO QR"},
        {"QR Code model 1", [] { return K_Bar2d_QR_M(20, 30, 1, '4', 0, 1, 'x', 0, 'x', 'N', 0, "HELLO"); },
         F::QRCode, "HELLO"},
        {"QR Code", [] { return K_Bar2d_QR_A(20, 30, 1, '4', 0, 'N', 0, "https://example.invalid/a?b=1"); },
         F::QRCode, "https://example.invalid/a?b=1"},
        {"QR Code turned", [] { return K_Bar2d_QR_A(300, 300, 2, '5', 0, 'N', 0, "TURNED"); }, F::QRCode, "TURNED"},
        {"Data Matrix", [] { return K_Bar2d_DataMatrix(20, 30, 1, 5, 5, 200, 0, 0, 0, 'N', 0, "DATA MATRIX"); },
         F::DataMatrix, "DATA MATRIX"},
        {"Data Matrix 16 x 48", [] { return K_Bar2d_DataMatrix(20, 30, 3, 4, 4, 200, 0, 16, 48, 'n', 0, "LONG"); },
         F::DataMatrix, "LONG"},
        {"Data Matrix with line ends", [] { return K_Bar2d_DataMatrix(20, 30, 1, 5, 5, 200, 0, 0, 0, 'T', 4, "A\r\nB"); },
         F::DataMatrix, "A\r\nB"},
        {"PDF417", [] { return K_Bar2d_PDF417(20, 30, 2, 6, 'F', 3, 5, 0, 10, 'N', 0, "PDF417 DATA"); }, F::PDF417,
         "PDF417 DATA"},
        {"PDF417 turned", [] { return K_Bar2d_PDF417_Ori(400, 400, 4, 2, 6, 'f', 3, 0, 10, 0, 'N', 0, "ROWS"); },
         F::PDF417, "ROWS"},
        {"GS1 DataBar", [] { return K_Bar2d_RSS(20, 30, 1, 2, 0, 'R', 1, 0, "0101234567890", nullptr); }, F::DataBar,
         "01012345678904"},
        {"GS1 DataBar Expanded",
         [] { return K_Bar2d_RSS(20, 30, 1, 2, 0, 'E', 1, 0, "(01)98898765432106(3202)012345(15)991231", ""); },
         F::DataBarExpanded, "(01)98898765432106(3202)012345(15)991231"},
    });
}

TEST_F(LibraryToPrinter, MaxiCodeReadsBackWithItsPrimaryMessage) {
    // Only upright and the half turn are tried. Rotating by the same orientation again undoes a
    // half turn, but it would not undo a quarter turn, so adding 2 or 4 here needs the opposite
    // rotation below.
    for (int ori : {1, 3}) {
        SCOPED_TRACE(ori);
        NewJob();
        ASSERT_EQ(K_Bar2d_Maxi_Ori(100, 100, ori, 12345, 0, 840, 1, 'N', 0, "MAXI DATA"), 0);
        const Received r = Print();
        EXPECT_EQ(r.notes(), "");
        // The reader returns the primary message along with the text, so the data is searched for
        // and not compared whole.
        EXPECT_EQ(r.drawn_notes(), "");
        // (The reader takes MaxiCode upright only: a turned one is turned back.)
        EXPECT_NE(Read(lqrxemu::Rotate(r.image(), ori), F::MaxiCode).find("MAXI DATA"), std::string::npos);
    }
}

// The counting modes change the field from copy to copy, once every
// `amount` copies; each copy reads back as the number it should show.
TEST_F(LibraryToPrinter, CountingFieldsChangeFromCopyToCopy) {
    struct Case {
        char mode;
        int step;
        const char* data;
        int copies, amount;
        std::vector<std::string> shown;
    };
    // Modes 'A' and 'C' count digits up and down, and the width is kept: 12 less 5 is 07, and 99
    // plus 1 wraps to 00. 'B' and 'D' carry into letters too: in AZ9 the 9 becomes 0, the Z
    // becomes A and the A becomes B, giving BA0. With 4 copies and an amount of 2, each number is
    // shown twice before the step of 2 is added.
    const Case cases[] = {
        {'A', 1, "N0007", 4, 1, {"N0007", "N0008", "N0009", "N0010"}},
        {'C', 5, "N12", 3, 1, {"N12", "N07", "N02"}},
        {'A', 1, "99", 2, 1, {"99", "00"}},
        {'A', 2, "0005", 4, 2, {"0005", "0005", "0007", "0007"}},
        {'B', 1, "AZ9", 2, 1, {"AZ9", "BA0"}},
        {'D', 2, "X10", 2, 1, {"X10", "X08"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.mode) + std::to_string(c.step) + " " + c.data);
        NewJob();
        ASSERT_EQ(K_Prn_Barcode(20, 30, 1, 'E', 2, 2, 80, c.mode, c.step, c.data), 0);
        const Received r = Print(c.copies, c.amount);
        EXPECT_EQ(r.notes(), "");
        // The size is checked first because the loop below indexes one picture for each expected
        // text.
        ASSERT_EQ(r.copies.size(), c.shown.size());
        for (std::size_t i = 0; i < c.shown.size(); ++i) EXPECT_EQ(Read(r.image(i), F::Code128), c.shown[i]) << i;
    }
    // Symbols count too.
    NewJob();
    // Two fields on one label count independently, one up by 1 and one down by 3. The second copy
    // must show both changes: 09 becomes 10 with a carry, and 30 becomes 27.
    ASSERT_EQ(K_Bar2d_QR_A(20, 30, 1, '4', 0, 'A', 1, "ITEM09"), 0);
    ASSERT_EQ(K_Bar2d_DataMatrix(300, 30, 1, 4, 4, 200, 0, 0, 0, 'C', 3, "LOT30"), 0);
    const Received r = Print(2, 1);
    EXPECT_EQ(r.notes(), "");
    ASSERT_EQ(r.copies.size(), 2u);
    EXPECT_EQ(Read(r.image(1), F::QRCode), "ITEM10");
    EXPECT_EQ(Read(r.image(1), F::DataMatrix), "LOT27");
}

// A label the library printed, stored as a form and recalled with the
// fields of the label that recalls it.
TEST_F(LibraryToPrinter, StoredFormsAreRecalledWithTheLabelsFields) {
    // Each PrintLabel takes the fields drawn so far, so the first file holds only the box and the
    // second only the line. Drawing both before printing would put both into one form.
    ASSERT_EQ(K_Draw_Box('N', 0, 0, 6, 4, 1, 1), 0);
    const std::string frame = dir + "/frame.lqrx", mark = dir + "/mark.lqrx";
    lqrxtest::WriteFile(frame, PrintLabel());
    ASSERT_EQ(K_Draw_Line('N', 7, 0, 1, 6), 0);
    lqrxtest::WriteFile(mark, PrintLabel());

    auto printer = std::make_shared<Printer>();
    ASSERT_EQ(K_Set_Form(frame.c_str(), "FRAME", 1), 0);
    ASSERT_EQ(K_Set_Form(mark.c_str(), "MARK", 2), 0);
    ASSERT_EQ(K_Draw_Line('N', 2, 2, 2, 4), 0);
    ASSERT_EQ(K_Print_Form(1, 1, 2, 1, "FRAME,MARK"), 0);
    // K_Print_Form writes the stream itself, so it is picked up with LastWrite and not made by
    // Print. It carries the two stored forms as well as the label that recalls them.
    const Received r = Receive(LastWrite(), printer);
    EXPECT_EQ(r.notes(), "");
    ASSERT_EQ(r.labels.size(), 1u);
    EXPECT_EQ(r.labels[0]->recalled, (std::vector<std::string>{"FRAME", "MARK"}));
    EXPECT_EQ(printer->forms().at("FRAME").module, 'A');
    EXPECT_EQ(printer->forms().at("MARK").module, 'B');
    ASSERT_EQ(r.copies.size(), 2u);
    // The 6 by 4 box comes from FRAME, the column at dot 7 from MARK, and the 2 by 4 block at (2,
    // 2) from the label itself. In row 3 the block crosses the bottom edge of the box and the edge
    // stays black. The compared area of 9 by 7 is one dot larger each way than this pattern, so
    // stray ink just beyond it fails too.
    const std::vector<std::string> expected = {"######.#", "#....#.#", "#.##.#.#", "######.#", "..##...#", "..##...#"};
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(Picture(r.image(i), 0, 0, 9, 7), Picture(FromRows(expected), 0, 0, 9, 7)) << i;
}

// The default port library's network port prints to lqrx-render listening
// on a loopback port: every copy becomes the picture the stream gives.
TEST_F(LibraryToPrinter, ThroughTheNetworkPortToTheLoopbackPrinter) {
    // Shared by both halves of the test, so that the network print and the one drawn here start
    // from identical calls.
    auto label = [] {
        EXPECT_EQ(K_Draw_Box('N', 10, 10, 300, 200, 3, 3), 0);
        EXPECT_EQ(K_Prn_Text(30, 30, 1, 3, 0, 1, 1, 'N', 0, "LOOPBACK"), 0);
        EXPECT_EQ(K_Prn_Barcode(30, 80, 1, 'E', 2, 2, 60, 'A', 1, "NET0009"), 0);
    };
    // Port 0 lets the system choose a free port. The banner has to be read before connecting,
    // since its last word is the only place the chosen number can be learned.
    lqrxtest::Tool tool({"--out", dir + "/out", "--listen", "127.0.0.1:0", "--once"});
    ASSERT_TRUE(tool.started());
    const std::string banner = tool.Line();
    ASSERT_EQ(banner.rfind("listening on 127.0.0.1 port ", 0), 0u) << banner;
    const std::string address = "127.0.0.1:" + banner.substr(banner.rfind(' ') + 1);
    {
        // Lives only as long as the network print; the second half of the test goes back to the
        // recording port.
        const UseDefaultPortLibrary use;
        ASSERT_EQ(K_CreatePrn(13, address.c_str()), 0);
        label();
        ASSERT_EQ(K_Print_Out(1, 1, 2, 1), 0);
    }
    // One line is expected for each copy, in printing order, so these reads also check the file
    // numbering.
    EXPECT_EQ(tool.Line(), dir + "/out/label-0001.png");
    EXPECT_EQ(tool.Line(), dir + "/out/label-0002.png");
    EXPECT_EQ(tool.Wait(), 0);

    // The same label on the recording port, drawn here.
    OpenJob();
    label();
    const Received r = Print(2, 1);
    EXPECT_EQ(r.notes(), "");
    ASSERT_EQ(r.copies.size(), 2u);
    EXPECT_EQ(Read(r.image(1), F::Code128), "NET0010");
    for (int i = 0; i < 2; ++i) {
        // Whole files are compared byte for byte, and the encoder is given the resolution and the
        // copy's notes as well as the picture, so more than the dots has to agree. The file name
        // is built with three fixed zeros and fits copies 1 to 9 only.
        const auto png = lqrxemu::EncodePng(r.copies[i].image, 203, r.copies[i].notes);
        EXPECT_EQ(lqrxtest::ReadFile(dir + "/out/label-000" + std::to_string(i + 1) + ".png"),
                  std::string(png.begin(), png.end()))
            << i;
    }
}

#ifdef SHIPPING_LABEL_PATH
// The README's sample: every byte understood, its barcode and QR Code read
// back, its picture and TrueType title in the printer's memory.
TEST_F(LibraryToPrinter, TheSampleShippingLabelPrintsAsAsked) {
    const std::string out = dir + "/shipping.lqrx";
    {
        const UseDefaultPortLibrary use;
        // The example runs as a separate program that writes its stream to the given file. It must
        // have ended before the file is read, and its error output is shown if it fails.
        lqrxtest::Tool example({out}, dir + "/errors", SHIPPING_LABEL_PATH);
        ASSERT_TRUE(example.started());
        ASSERT_EQ(example.Wait(), 0) << lqrxtest::ReadFile(dir + "/errors");
    }
    const Received r = Receive(lqrxtest::ReadFile(out));
    EXPECT_EQ(r.notes(), "");
    ASSERT_EQ(r.copies.size(), 1u);
    // Every note must begin with "resident font ", so a placeholder or a different substitution in
    // the sample fails here.
    for (const std::string& note : r.copies[0].notes)
        EXPECT_EQ(note.rfind("resident font ", 0), 0u) << note;  // only the approximated resident fonts
    // Four inches at 203 dpi are 812 dots, and six are 1218.
    EXPECT_EQ(r.image().width, 812);
    EXPECT_EQ(r.image().height, 1218);  // six inches
    EXPECT_EQ(r.labels[0]->graphics.count("parcel"), 1u);
    EXPECT_EQ(r.labels[0]->graphics.count("TITLE"), 1u);
    // Each read is limited to the part of the label where its symbol stands, and the two areas do
    // not overlap. Moving a symbol in the sample means moving its area here as well.
    EXPECT_EQ(Read(Crop(r.image(), 40, 470, 500, 220), F::Code128), "SHIP00012345");
    EXPECT_EQ(Read(Crop(r.image(), 500, 740, 280, 280), F::QRCode), "https://example.invalid/track/SHIP00012345");
}
#endif

}  // namespace
