// lqrx-printer-app as a user runs it: the server on a loopback port with a
// state folder of the test's own, a printer whose device is lqrx-render
// listening on another loopback port, and documents submitted over IPP with
// ipptool. The labels lqrx-render draws are compared pixel for pixel with
// the submitted picture reduced to one bit.
#include "app_fixture.h"

namespace {

using namespace apptest;

TEST_F(PrinterApp, ServerListensOnLoopbackOnly) {
    const auto addresses = ListeningAddresses(port_);
    ASSERT_FALSE(addresses.empty());
    for (const auto& a : addresses)
        EXPECT_TRUE(a == "0100007F" || a == "00000000000000000000000001000000") << "listening on " << a;
}

TEST_F(PrinterApp, APngBecomesOneLabelOfItsPixelsReducedToOneBit) {
    const Gray picture = TestPicture();
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", picture));
    ASSERT_EQ(PrintPng(dir_ + "/picture.png", 1), 0) << ReadAll(dir_ + "/ipptool-errors");
    EXPECT_TRUE(NextLabelIs(picture, "label: copy 1 of 1"));
}

TEST_F(PrinterApp, CopiesAreTheLabelQuantityOfOneGraphic) {
    const Gray picture = TestPicture();
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", picture));
    ASSERT_EQ(PrintPng(dir_ + "/picture.png", 3), 0) << ReadAll(dir_ + "/ipptool-errors");
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(NextLabelIs(picture, "label: copy " + std::to_string(i) + " of 3"));
    // Nothing more: a fourth label would be a copy sent again.
    ASSERT_EQ(PrintPng(dir_ + "/picture.png", 1), 0);
    EXPECT_EQ(NextLabel().second, "label: copy 1 of 1");
}

// Grey bands: line art reduces them to black or white, a photograph to an
// ordered dither whose share of black in every 4 x 4 cell is the band's
// darkness within one pixel of the sixteen.
TEST_F(PrinterApp, PhotographsAreDitheredLineArtIsThresholded) {
    const unsigned char levels[] = {32, 96, 160, 224};
    Gray picture{kWidth, kHeight, std::vector<unsigned char>(std::size_t(kWidth) * kHeight)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) picture.pixels[std::size_t(y) * kWidth + x] = levels[x * 4 / kWidth];
    ASSERT_TRUE(WritePng(dir_ + "/bands.png", picture));
    struct Case {
        const char* content;
        bool dithered;
    };
    for (const Case& c : {Case{"text", false}, Case{"photo", true}}) {
        SCOPED_TRACE(c.content);
        ASSERT_EQ(PrintPng(dir_ + "/bands.png", 1, c.content), 0);
        const auto [path, copy] = NextLabel();
        ASSERT_NE(path, "") << Log();
        Gray label;
        ASSERT_TRUE(ReadPng(path, label));
        ASSERT_GE(label.width, kWidth);
        int bad = 0;
        for (int cy = 0; cy + 4 <= kHeight; cy += 4)
            for (int cx = 0; cx + 4 <= kWidth; cx += 4) {
                const int band = cx * 4 / kWidth;
                if ((cx + 3) * 4 / kWidth != band) continue;  // a cell across two bands
                int black = 0;
                for (int y = cy; y < cy + 4; ++y)
                    for (int x = cx; x < cx + 4; ++x) black += label.at(x, y) < 128;
                const double want = c.dithered ? 16.0 * (255 - levels[band]) / 255 : (levels[band] < 128 ? 16 : 0);
                if (std::abs(black - want) > 1.0 && bad++ < 3)
                    ADD_FAILURE() << "cell at (" << cx << "," << cy << "): " << black << " of 16 black, " << want
                                  << " wanted";
            }
        EXPECT_EQ(bad, 0);
    }
}

TEST_F(PrinterApp, RawLqrxGoesToThePrinterUntouched) {
    Sink sink;
    ASSERT_GT(sink.port(), 0);
    ASSERT_EQ(AddPrinter("sink", "socket://127.0.0.1:" + std::to_string(sink.port())), 0) << Log();
    const std::string raw = RawLqrx("\x02L\r\nD11\r\n121100000100010raw text\r\nE\r\n");
    ASSERT_EQ(PrintRaw(raw, "sink"), 0);
    EXPECT_EQ(sink.Receive(), raw);
}

// A broken picture aborts its job and nothing reaches the printer; the
// next job prints.
TEST_F(PrinterApp, ABrokenPngIsAbortedAndTheServerGoesOn) {
    WriteText(dir_ + "/broken.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(200, '\xEE'));
    PrintPng(dir_ + "/broken.png", 1);
    EXPECT_EQ(Ipp("print/lab", "job-state.test",
                  "{\n OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n"
                  " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                  " ATTR uri printer-uri $uri\n ATTR integer job-id 1\n ATTR name requesting-user-name test\n"
                  " STATUS successful-ok\n DELAY 0.1\n"
                  " EXPECT job-state OF-TYPE enum WITH-VALUE 8 REPEAT-LIMIT 100 REPEAT-NO-MATCH\n}\n"),
              0)
        << Log();
    const Gray picture = TestPicture();
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", picture));
    ASSERT_EQ(PrintPng(dir_ + "/picture.png", 1), 0);
    const auto [path, copy] = NextLabel();
    ASSERT_EQ(path, dir_ + "/labels/label-0001.png") << Log();
    Gray label;
    ASSERT_TRUE(ReadPng(path, label));
    EXPECT_EQ(Differences(label, picture), "");
}

// Job options, as the printer takes them: the settings line of lqrx-render's
// summary.
TEST_F(PrinterApp, OptionsBecomeTheLabelsSettings) {
    const Gray picture = TestPicture();
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", picture));
    const std::string media = " ATTR collection media-col {\n MEMBER collection media-size {\n"
                              " MEMBER integer x-dimension 5080\n MEMBER integer y-dimension 2540\n }\n"
                              " MEMBER keyword media-tracking ";
    struct Case {
        std::string attributes;
        std::string settings;
    } cases[] = {
        {"", "darkness 10, sensor e, direct thermal, cut/peel 0"},
        {" ATTR integer print-darkness 100\n", "darkness 20, sensor e, direct thermal, cut/peel 0"},
        {" ATTR integer print-darkness -100\n", "darkness 0, sensor e, direct thermal, cut/peel 0"},
        {" ATTR integer print-darkness 26\n", "darkness 15, sensor e, direct thermal, cut/peel 0"},
        {" ATTR integer print-speed 5080\n", "darkness 10, speed B, sensor e, direct thermal, cut/peel 0"},
        {" ATTR integer print-speed 38100\n", "darkness 10, speed O, sensor e, direct thermal, cut/peel 0"},
        {media + "mark\n }\n", "darkness 10, sensor r, direct thermal, cut/peel 0"},
        {media + "continuous\n }\n", "darkness 10, sensor c, continuous length 100, direct thermal, cut/peel 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsFor(dir_ + "/picture.png", c.attributes),
                  "settings: unit dots, size record D11, amount 1, quantity 1, " + c.settings)
            << c.attributes;
    // The printer's label mode: the cutter after every label, or after a
    // page's copies.
    for (const auto& [mode, cut] : {std::pair{"cutter", 1}, std::pair{"cutter-delayed", 3}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(SetLabelMode(mode), 0) << Log();
        ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 3), 0);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(NextSettings(), "settings: unit dots, size record D11, amount 1, quantity 3, darkness 10, sensor e, "
                                      "direct thermal, cut/peel 1, cut every " +
                                          std::to_string(cut));
    }
    // The print method is the driver's.
    ASSERT_EQ(AddPrinter("transfer", "socket://127.0.0.1:" + std::to_string(render_port_), "lqrx_203dpi_tt"), 0);
    ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 1, "auto", "transfer"), 0);
    EXPECT_EQ(NextSettings(),
              "settings: unit dots, size record D11, amount 1, quantity 1, darkness 10, sensor e, thermal transfer, cut/peel 0");
}

// Where a picture lands on the label: "#" black, "." white, row after row.
TEST(PngPlacement, SmallerIsCentredLargerIsScaledDownToFit) {
    struct Case {
        unsigned width, height;
        std::vector<unsigned char> pixels;
        unsigned label_width, label_height;
        std::string want;
    } cases[] = {
        {2, 1, {0, 0}, 4, 3, "....|.##.|....|"},                     // centred
        {2, 2, {0, 255, 255, 0}, 2, 2, "#.|.#|"},                    // its own size
        {4, 2, {0, 0, 255, 255, 255, 255, 0, 0}, 2, 2, "#.|..|"},    // half: every second pixel
        {2, 4, {0, 255, 0, 255, 0, 255, 0, 255}, 4, 2, ".#..|.#..|"}, // half, then centred across
    };
    for (const Case& c : cases) {
        const lqrxapp::GreyPicture picture{c.width, c.height, c.pixels};
        const lqrxapp::Placement placement(picture, c.label_width, c.label_height);
        std::string got;
        std::vector<unsigned char> line(c.label_width);
        for (unsigned y = 0; y < c.label_height; ++y) {
            placement.Row(y, line.data());
            for (unsigned char v : line) got += v < 128 ? '#' : '.';
            got += '|';
        }
        EXPECT_EQ(got, c.want) << c.width << "x" << c.height << " on " << c.label_width << "x" << c.label_height;
    }
}

// What driverless clients send: every page one label, its copies the label
// quantity (the copies of a page together).
TEST_F(PrinterApp, PwgRasterPagesAreLabelsWithTheirCopies) {
    Gray second = TestPicture();
    for (auto& v : second.pixels) v = 255 - v;
    const std::vector<Gray> pages{TestPicture(), second};
    ASSERT_TRUE(WritePwgRaster(dir_ + "/pages.pwg", pages));
    ASSERT_EQ(Print(dir_ + "/pages.pwg", "image/pwg-raster", 2), 0) << ReadAll(dir_ + "/ipptool-errors");
    for (int page = 0; page < 2; ++page)
        for (int copy = 1; copy <= 2; ++copy)
            ASSERT_TRUE(NextLabelIs(pages[std::size_t(page)], "label: copy " + std::to_string(copy) + " of 2"))
                << "page " << page + 1 << " copy " << copy;
}

}  // namespace
