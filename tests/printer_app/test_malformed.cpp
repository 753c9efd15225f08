// Malformed documents: a PWG raster cut short or lying about its size, and a
// broken JPEG, are aborted with nothing printed, and the server goes on: the
// next good job prints.
#include "app_fixture.h"

namespace {

using namespace apptest;

// The PWG raster header: the sync word, then the page header, whose width and
// height (big-endian) stand at 372 and 376.
constexpr std::size_t kSync = 4, kPageHeader = 1796, kWidthAt = kSync + 372, kHeightAt = kSync + 376;

std::string Be32(unsigned v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

TEST_F(PrinterApp, MalformedDocumentsAreAbortedAndTheServerGoesOn) {
    const Gray picture = TestPicture();
    ASSERT_TRUE(WritePwgRaster(dir_ + "/good.pwg", {picture}));
    const std::string good = ReadAll(dir_ + "/good.pwg");
    ASSERT_GT(good.size(), kSync + kPageHeader);
    ASSERT_TRUE(WriteJpeg(dir_ + "/good.jpg", picture));
    const std::string jpeg = ReadAll(dir_ + "/good.jpg");
    struct Case {
        const char* name;
        const char* format;
        std::string bytes;
    } cases[] = {
        {"truncated header", "image/pwg-raster", good.substr(0, kSync + 100)},
        {"bad sync word", "image/pwg-raster", "XaS2" + good.substr(kSync)},
        {"absurd width", "image/pwg-raster", good.substr(0, kWidthAt) + Be32(0x7FFFFFFF) + good.substr(kWidthAt + 4)},
        {"absurd height", "image/pwg-raster", good.substr(0, kHeightAt) + Be32(0x7FFFFFFF) + good.substr(kHeightAt + 4)},
        {"no width", "image/pwg-raster", good.substr(0, kWidthAt) + Be32(0) + good.substr(kWidthAt + 4)},
        {"fewer lines", "image/pwg-raster", good.substr(0, kSync + kPageHeader + (good.size() - kSync - kPageHeader) / 3)},
        {"jpeg cut short", "image/jpeg", jpeg.substr(0, jpeg.size() / 3)},
        {"jpeg of noise", "image/jpeg", "\xFF\xD8\xFF\xC0" + std::string(600, '\x5A')},
    };
    int job = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(dir_ + "/bad", c.bytes);
        // Refused at once, or taken and then aborted (job-state 8).
        if (Print(dir_ + "/bad", c.format, 1) != 0) continue;
        ++job;
        EXPECT_EQ(Ipp("print/lab", "job-state.test",
                      "{\n OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n"
                      " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                      " ATTR uri printer-uri $uri\n ATTR integer job-id " +
                          std::to_string(job) +
                          "\n ATTR name requesting-user-name test\n STATUS successful-ok\n DELAY 0.1\n"
                          " EXPECT job-state OF-TYPE enum WITH-VALUE 8 REPEAT-LIMIT 100 REPEAT-NO-MATCH\n}\n"),
                  0)
            << Log();
    }
    // Nothing of them reached the printer: the next label is the first.
    ASSERT_EQ(Print(dir_ + "/good.pwg", "image/pwg-raster", 1), 0);
    const auto [path, copy] = NextLabel();
    ASSERT_EQ(path, dir_ + "/labels/label-0001.png") << Log();
    Gray label;
    ASSERT_TRUE(ReadPng(path, label));
    EXPECT_EQ(Differences(label, picture), "");
}

}  // namespace
