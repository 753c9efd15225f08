// Pages that make the same label: consecutive pages of a job with the same
// pixels, place and settings are one label whose quantity is their copies
// added up, its graphic downloaded once (as CUPS sends a PDF's copies: as
// pages of their own). Pages that differ, in pixels or in what an override
// changes, stay labels of their own.
#include <filesystem>
#include <regex>

#include "app_fixture.h"

namespace {

using namespace apptest;

// A page of a bar as wide as the label at row `row`, black on white.
Gray Bar(int row) {
    Gray page{kWidth, kHeight, std::vector<unsigned char>(std::size_t(kWidth) * kHeight, 255)};
    for (int y = row; y < row + 8 && y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) page.pixels[std::size_t(y) * kWidth + x] = 0;
    return page;
}

// The graphic downloads and the label quantities in a stream, in order:
// "download" for each graphic download, "Q0003" for a label of three.
std::string Outline(const std::string& stream) {
    static const std::regex item("\x02IAILQRXPAGE\r|\r\nQ[0-9]{4}\r\n");
    std::string out;
    for (auto it = std::sregex_iterator(stream.begin(), stream.end(), item); it != std::sregex_iterator(); ++it) {
        const std::string m = it->str();
        out += (out.empty() ? "" : " ") + (m[0] == '\x02' ? std::string("download") : m.substr(2, 5));
    }
    return out;
}

std::string Darkness(const std::string& settings) {
    const auto at = settings.find("darkness ");
    return at == std::string::npos ? settings : settings.substr(at, settings.find(',', at) - at);
}

class Pages : public PrinterApp {
protected:
    struct Label {
        int page;              // the index into the pages written whose picture it shows
        std::string copy;      // its copy line
        std::string darkness;  // its settings line's "darkness N"
    };
    // The labels the next ones drawn must be, in order.
    void ExpectLabels(const std::vector<Gray>& pages, const std::vector<Label>& labels) {
        for (std::size_t i = 0; i < labels.size(); ++i) {
            SCOPED_TRACE("label " + std::to_string(i + 1));
            const auto [path, copy] = NextLabel();
            ASSERT_NE(path, "") << Log();
            EXPECT_EQ(copy, labels[i].copy);
            EXPECT_EQ(Darkness(render_->Line()), labels[i].darkness);
            Gray label;
            ASSERT_TRUE(ReadPng(path, label)) << path;
            EXPECT_EQ(Differences(label, pages[std::size_t(labels[i].page)]), "");
        }
    }
    // Nothing more than the labels taken: the next label is a marker job's.
    void ExpectNoMoreLabels() {
        const Gray marker = Bar(100);
        ASSERT_TRUE(WritePwgRaster(dir_ + "/marker.pwg", {marker}));
        ASSERT_EQ(Print(dir_ + "/marker.pwg", "image/pwg-raster", 1), 0) << ReadAll(dir_ + "/ipptool-errors");
        ExpectLabels({marker}, {{0, "label: copy 1 of 1", "darkness 10"}});
    }
};

// Three same pages and another, through a printer and through a sink that
// shows the stream: the first three are one label of three, one download.
TEST_F(Pages, SamePagesInARowAreOneLabelOfTheirCopies) {
    const Gray a = Bar(20), b = Bar(60);
    struct Case {
        const char* what;
        std::vector<Gray> pages;
        int copies;
        std::vector<Label> labels;
        std::string outline;  // of the stream a sink gets
    } cases[] = {
        {"3 same then another",
         {a, a, a, b},
         1,
         {{0, "label: copy 1 of 3", "darkness 10"},
          {0, "label: copy 2 of 3", "darkness 10"},
          {0, "label: copy 3 of 3", "darkness 10"},
          {3, "label: copy 1 of 1", "darkness 10"}},
         "download Q0003 download Q0001"},
        {"same pages apart stay apart",
         {a, b, a},
         1,
         {{0, "label: copy 1 of 1", "darkness 10"}, {1, "label: copy 1 of 1", "darkness 10"}, {2, "label: copy 1 of 1", "darkness 10"}},
         "download Q0001 download Q0001 download Q0001"},
        {"two copies of two same pages",
         {b, b},
         2,
         {{0, "label: copy 1 of 4", "darkness 10"},
          {0, "label: copy 2 of 4", "darkness 10"},
          {0, "label: copy 3 of 4", "darkness 10"},
          {0, "label: copy 4 of 4", "darkness 10"}},
         "download Q0004"},
    };
    Sink sink;
    ASSERT_GT(sink.port(), 0);
    ASSERT_EQ(AddPrinter("sink", "socket://127.0.0.1:" + std::to_string(sink.port())), 0) << Log();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WritePwgRaster(dir_ + "/pages.pwg", c.pages));
        ASSERT_EQ(Print(dir_ + "/pages.pwg", "image/pwg-raster", c.copies), 0) << ReadAll(dir_ + "/ipptool-errors");
        ExpectLabels(c.pages, c.labels);
        ASSERT_EQ(Print(dir_ + "/pages.pwg", "image/pwg-raster", c.copies, "auto", "sink"), 0)
            << ReadAll(dir_ + "/ipptool-errors");
        EXPECT_EQ(Outline(sink.Receive()), c.outline);
    }
    ExpectNoMoreLabels();
}

// Same pages whose overrides differ are labels of their own: an override's
// darkness or copies is the page's own.
TEST_F(Pages, SamePagesThatAnOverrideSetsApartStayApart) {
    const Gray a = Bar(20);
    const std::vector<Gray> pages{a, a, a};
    ASSERT_TRUE(WritePwgRaster(dir_ + "/three.pwg", pages));
    struct Case {
        const char* what;
        std::string overrides;
        std::vector<Label> labels;
    } cases[] = {
        {"darker page 2",
         " ATTR collection overrides {\n MEMBER rangeOfInteger pages 2-2\n MEMBER integer print-darkness 50\n }\n",
         {{0, "label: copy 1 of 1", "darkness 10"}, {1, "label: copy 1 of 1", "darkness 20"}, {2, "label: copy 1 of 1", "darkness 10"}}},
        {"two copies of page 3",
         " ATTR collection overrides {\n MEMBER rangeOfInteger pages 3-3\n MEMBER integer copies 2\n }\n",
         {{0, "label: copy 1 of 2", "darkness 10"}, {0, "label: copy 2 of 2", "darkness 10"},
          {2, "label: copy 1 of 2", "darkness 10"}, {2, "label: copy 2 of 2", "darkness 10"}}},
        // A choice whose result is the same pixels makes the same label.
        {"photo on page 2 of black and white",
         " ATTR collection overrides {\n MEMBER rangeOfInteger pages 2-2\n MEMBER keyword print-content-optimize photo\n }\n",
         {{0, "label: copy 1 of 3", "darkness 10"}, {0, "label: copy 2 of 3", "darkness 10"}, {0, "label: copy 3 of 3", "darkness 10"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Print(dir_ + "/three.pwg", "image/pwg-raster", 1, "auto", "lab", c.overrides), 0)
            << ReadAll(dir_ + "/ipptool-errors");
        ExpectLabels(pages, c.labels);
    }
    ExpectNoMoreLabels();
}

// A document that breaks off inside a page after same pages: the label they
// make is printed once, the broken page not at all, and the job aborted
// (once PAPPL has waited out the missing lines: about ten seconds).
TEST_F(Pages, SamePagesBeforeABrokenPagePrintOnce) {
    const Gray a = Bar(20), b = TestPicture();
    ASSERT_TRUE(WritePwgRaster(dir_ + "/two.pwg", {a, a}));
    ASSERT_TRUE(WritePwgRaster(dir_ + "/three.pwg", {a, a, b}));
    const auto two = std::filesystem::file_size(dir_ + "/two.pwg"), three = std::filesystem::file_size(dir_ + "/three.pwg");
    ASSERT_GT(three - two, 8000u) << "the third page must be long enough to break off inside its lines";
    std::filesystem::resize_file(dir_ + "/three.pwg", two + (three - two) / 2);
    Print(dir_ + "/three.pwg", "image/pwg-raster", 1);
    EXPECT_EQ(WaitForJob("lab", 1, 8), 0) << Log();
    ExpectLabels({a}, {{0, "label: copy 1 of 2", "darkness 10"}, {0, "label: copy 2 of 2", "darkness 10"}});
    ExpectNoMoreLabels();
}

// In cutter-delayed mode the cutter cuts after each page's copies: pages
// made one label still cut where they would one by one.
TEST_F(Pages, SamePagesKeepTheirCutsInCutterDelayedMode) {
    ASSERT_EQ(Ipp("print/lab", "label-mode.test",
                  PrinterRequest("Set-Printer-Attributes",
                                 " GROUP printer-attributes-tag\n ATTR keyword label-mode-configured cutter-delayed\n")),
              0)
        << Log();
    const Gray a = Bar(20);
    ASSERT_TRUE(WritePwgRaster(dir_ + "/three.pwg", {a, a, a}));
    ASSERT_EQ(Print(dir_ + "/three.pwg", "image/pwg-raster", 2), 0) << ReadAll(dir_ + "/ipptool-errors");
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE("label " + std::to_string(i));
        const auto [path, copy] = NextLabel();
        ASSERT_NE(path, "") << Log();
        EXPECT_EQ(copy, "label: copy " + std::to_string(i) + " of 6");
        const std::string settings = render_->Line();
        EXPECT_NE(settings.find("quantity 6, "), std::string::npos) << settings;
        EXPECT_NE(settings.find(", cut every 2"), std::string::npos) << settings;
    }
}

}  // namespace
