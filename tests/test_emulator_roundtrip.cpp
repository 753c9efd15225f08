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
#include "platform/port_library.h"
#include "render_tool.h"

namespace {

using namespace emutest;
using lqrxemu::Bitmap;
using lqrxemu::LabelFormat;
using lqrxemu::Printer;
using lqrxemu::Unit;
using F = ZXing::BarcodeFormat;

class EmulatorRoundTrip : public lqrxtest::LqrxTest {};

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
    EXPECT_EQ(label.offset, picture.size() + 13);
    EXPECT_EQ(label.quantity, 4);
    EXPECT_EQ(label.amount, 2);
    EXPECT_EQ(label.settings.dot_width, 2);
    EXPECT_EQ(label.settings.dot_height, 3);
    EXPECT_EQ(label.settings.label_length, 150);
    EXPECT_EQ(label.settings.unit, lqrxemu::Unit::Inch);
    ASSERT_EQ(printer.graphics('A').count("LOGO"), 1u);
    EXPECT_EQ(printer.graphics('A').at("LOGO")->image.Ink(), 16u);

    lqrxemu::Renderer renderer;
    const lqrxemu::RenderedLabel r = renderer.Render(label, 3);
    EXPECT_EQ(r.image.height, 304);  // 1.5 inches at 203 dpi, whatever the dots
    EXPECT_EQ(r.image.Ink(), 0u);    // the label has no fields
}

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
    struct Case {
        const char* what;
        std::function<int()> call;
        std::function<void(const LabelFormat&, const Printer&)> check;
    };
    const Case cases[] = {
        {"darkness", [] { return K_Set_Darkness(12); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.darkness, 12); }},
        {"speed", [] { return K_Set_Speed('c'); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.speed, 'C'); }},
        {"feed", [] { return K_Set_Feed('D'); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.feed_speed, 'D'); }},
        {"backfeed", [] { return K_Set_Backfeed(300); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.backfeed, 300); }},
        {"gap", [] { return K_Set_Gap(5); }, [](auto& l, auto&) { EXPECT_EQ(l.settings.gap, 5); }},
        {"margin",
         [] { return K_Set_Margin(10, 30); },
         [](auto& l, auto&) {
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
             K_Set_Logic(1);
             return K_Draw_Line('N', 0, 0, 4, 4);
         },
         [](auto& l, auto&) { EXPECT_EQ(l.fields.at(0).logic, lqrxemu::Logic::Xor); }},
        {"mirror",
         [] {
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
        ASSERT_EQ(r.labels.size(), 1u);
        c.check(*r.labels[0], *r.printer);
    }
}

TEST_F(LibraryToPrinter, MemoryIsClearedAndGraphicsDeletedByModule) {
    const std::string logo = dir + "/logo.pcx";
    lqrxtest::WriteFile(logo, Pcx(8, 2, [](int, int) { return true; }));
    struct Case {
        const char* what;
        std::function<void()> call;
        bool a_kept, b_kept;
    };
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
        auto printer = std::make_shared<Printer>();
        ASSERT_EQ(K_Get_Graphic(0, 0, 1, 'P', logo.c_str()), 0);
        ASSERT_EQ(K_Get_Graphic(0, 0, 2, 'P', logo.c_str()), 0);
        Received r = Print(1, 1, printer);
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
             K_Draw_Line('A', 0, 0, 4, 2);
             K_Draw_Line('N', 2, 1, 4, 2);
         },
         {"####....", "##..##..", "..####..", "........", "........", "........"}},
        {"logic 1",
         [] {
             K_Set_Logic(1);
             K_Draw_Box('N', 0, 0, 6, 4, 1, 1);
             K_Draw_Line('N', 2, 0, 2, 6);
         },
         {"##..##..", "#.##.#..", "#.##.#..", "##..##..", "..##....", "..##...."}},
        {"logic 2",
         [] {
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
    EXPECT_EQ(InkBox(r.image()), (Box{20, 61, 102, 41}));
    EXPECT_EQ(r.image().Ink(), 102u * 41u);
}

}  // namespace
