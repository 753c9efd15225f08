// The options that choose how a page becomes a label, as the printer takes
// them: the media type and the label mode in the settings of lqrx-render's
// summary, the reduction to one bit in the pixels of the label, and the
// identify action in the bytes the printer gets.
#include "app_fixture.h"

namespace {

using namespace apptest;

class Options : public PrinterApp {};

TEST_F(Options, MediaTypeAndLabelModeReachTheLabelsSettings) {
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", TestPicture()));
    const std::string media = " ATTR collection media-col {\n MEMBER collection media-size {\n"
                              " MEMBER integer x-dimension 5080\n MEMBER integer y-dimension 2540\n }\n";
    // Continuous stock is sensed as such whatever the tracking; labels
    // follow the tracking.
    struct Case {
        std::string attributes;
        std::string settings;
    } cases[] = {
        {media + " MEMBER keyword media-type continuous\n }\n", "sensor c, continuous length 100"},
        {media + " MEMBER keyword media-type continuous\n MEMBER keyword media-tracking gap\n }\n",
         "sensor c, continuous length 100"},
        {media + " MEMBER keyword media-type labels\n MEMBER keyword media-tracking mark\n }\n", "sensor r"},
        {media + " MEMBER keyword media-type labels\n }\n", "sensor e"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsFor(dir_ + "/picture.png", c.attributes),
                  "settings: unit dots, size record D11, amount 1, quantity 1, darkness 10, " + c.settings +
                      ", direct thermal, cut/peel 0")
            << c.attributes;
    // The label mode is the printer's cut/peel switch, set by every job: a
    // printer set to peel off goes back to tear-off. PAPPL takes any mode
    // keyword; one the printer lacks prints as tear-off.
    for (const auto& [mode, cut_peel] : {std::pair{"peel-off", "cut/peel 4"}, std::pair{"tear-off", "cut/peel 0"},
                                         std::pair{"cutter", "cut/peel 1, cut every 1"}, std::pair{"rfid", "cut/peel 0"}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(SetLabelMode(mode), 0) << Log();
        ASSERT_EQ(PrintPng(dir_ + "/picture.png", 1), 0);
        EXPECT_EQ(NextSettings(), std::string("settings: unit dots, size record D11, amount 1, quantity 1, darkness 10, "
                                              "sensor e, direct thermal, ") +
                                      cut_peel);
    }
}

TEST_F(Options, TheLabelModesAreAdvertisedAndNeverEmpty) {
    EXPECT_EQ(Ipp("print/lab", "label-modes.test",
                  PrinterRequest("Get-Printer-Attributes",
                                 " ATTR keyword requested-attributes label-mode-supported,label-mode-configured\n"
                                 " EXPECT label-mode-supported OF-TYPE keyword WITH-ALL-VALUES "
                                 "\"/^(tear-off|peel-off|cutter|cutter-delayed)$/\" COUNT 4\n"
                                 " EXPECT label-mode-configured OF-TYPE keyword COUNT 1 WITH-VALUE \"tear-off\"\n")),
              0)
        << ReadAll(dir_ + "/ipptool-errors");
    // PAPPL takes a mode the printer lacks, or one it does not know; the
    // printer goes back to tear-off rather than report no mode at all.
    for (const char* mode : {"rfid", "no-such-mode"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(SetLabelMode("peel-off"), 0);
        ASSERT_EQ(SetLabelMode(mode), 0);
        EXPECT_EQ(Ipp("print/lab", "label-mode-after.test",
                      PrinterRequest("Get-Printer-Attributes",
                                     " ATTR keyword requested-attributes label-mode-configured\n DELAY 0.1\n"
                                     " EXPECT label-mode-configured COUNT 1 WITH-VALUE \"tear-off\" REPEAT-LIMIT 50"
                                     " REPEAT-NO-MATCH\n")),
                  0)
            << Log();
    }
}

// A uniform mid grey (160): the threshold leaves it white, the dither makes
// about six pixels of sixteen black.
TEST_F(Options, PrintContentQualityAndFormatChooseThresholdOrDither) {
    Gray grey{kWidth, kHeight, std::vector<unsigned char>(std::size_t(kWidth) * kHeight, 160)};
    ASSERT_TRUE(WritePng(dir_ + "/grey.png", grey));
    ASSERT_TRUE(WriteJpeg(dir_ + "/grey.jpg", grey));
    struct Case {
        const char* file;
        const char* format;
        const char* content;
        int quality;  // draft 3, normal 4, high 5
        bool dithered;
    } cases[] = {
        {"grey.png", "image/png", "auto", 4, false},
        {"grey.png", "image/png", "auto", 3, false},
        {"grey.png", "image/png", "auto", 5, true},
        {"grey.png", "image/png", "photo", 3, true},
        {"grey.png", "image/png", "text", 5, false},
        {"grey.png", "image/png", "graphic", 4, false},
        {"grey.png", "image/png", "text-and-graphic", 5, false},
        {"grey.jpg", "image/jpeg", "auto", 4, true},
        {"grey.jpg", "image/jpeg", "text", 4, false},
        {"grey.jpg", "image/jpeg", "photo", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.content + " quality " + std::to_string(c.quality));
        ASSERT_EQ(Print(dir_ + "/" + c.file, c.format, 1, c.content, "lab",
                        " ATTR enum print-quality " + std::to_string(c.quality) + "\n"),
                  0)
            << ReadAll(dir_ + "/ipptool-errors");
        const auto [path, copy] = NextLabel();
        ASSERT_NE(path, "") << Log();
        Gray label;
        ASSERT_TRUE(ReadPng(path, label));
        ASSERT_GE(label.width, kWidth);
        ASSERT_GE(label.height, kHeight);
        std::size_t black = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) black += label.at(x, y) < 128;
        const double share = double(black) / (double(kWidth) * kHeight);
        if (c.dithered) EXPECT_NEAR(share, 6.0 / 16, 0.05);
        else EXPECT_EQ(black, 0u);
    }
}

// A picture is one page, counted as PAPPL counts a raster document's: one
// impression of one, completed.
TEST_F(Options, APictureJobCountsItsImpression) {
    const Gray picture = TestPicture();
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", picture));
    ASSERT_TRUE(WriteJpeg(dir_ + "/picture.jpg", picture));
    int job = 0;
    for (const auto& [file, format] : {std::pair{"picture.png", "image/png"}, std::pair{"picture.jpg", "image/jpeg"}}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(Print(dir_ + "/" + file, format, 2), 0);
        ASSERT_NE(NextLabel().first, "");
        ++job;
        EXPECT_EQ(Ipp("print/lab", "impressions.test",
                      PrinterRequest("Get-Job-Attributes",
                                     " ATTR integer job-id " + std::to_string(job) +
                                         "\n DELAY 0.1\n"
                                         " EXPECT job-state WITH-VALUE 9 REPEAT-LIMIT 100 REPEAT-NO-MATCH\n"
                                         " EXPECT job-impressions WITH-VALUE 1\n"
                                         " EXPECT job-impressions-completed WITH-VALUE 1\n")),
                  0)
            << ReadAll(dir_ + "/ipptool-errors");
    }
}

// Identify-Printer: the printer prints one blank label, and only that.
TEST_F(Options, IdentifyFeedsOneLabel) {
    Sink sink;
    ASSERT_GT(sink.port(), 0);
    ASSERT_EQ(AddPrinter("sink", "socket://127.0.0.1:" + std::to_string(sink.port())), 0) << Log();
    ASSERT_EQ(Ipp("print/sink", "identify.test",
                  PrinterRequest("Identify-Printer", " ATTR keyword identify-actions sound\n")),
              0)
        << ReadAll(dir_ + "/ipptool-errors");
    EXPECT_EQ(sink.Receive(), "\x02L\r\nD11\r\n^01\r\nQ0001\r\nE\r\n");
}

}  // namespace
