// GDI text on several threads at once: each thread measures in a DC of its
// own with fonts of its own, so that its lines come out as the first
// thread's do while the others select their fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "gdi_pictures.h"
#include "platform/text_layer.h"

namespace text = lqrx::text;
using gditest::Picture;

namespace {

struct Line {
    const char16_t* text;
    int height;
    int escapement;
};

constexpr Line kLines[] = {
    {u"Best before 2027-01-31", 30, 0},
    {u"Lot 7 / \u00C5ngstr\u00F6m", 22, 900},
    {u"0012345 Article", 40, 1800},
    {u"Shipping label", 18, 2700},
};

// The line drawn into a white square of its own, with its measured width.
Picture Drawn(const Line& line, int* width) {
    text::FontSpec request;
    request.height = line.height;
    request.face = "Liberation Sans";
    text::Font* font = text::OpenFont(request);
    if (!font) return Picture(0, 0);
    const std::size_t count = std::char_traits<char16_t>::length(line.text);
    const text::Extent extent = text::MeasureText(*font, line.text, count);
    *width = extent.width;
    const int side = std::max(extent.width, extent.height) + 2;
    Picture picture(side, side);
    const int x = line.escapement == 1800 || line.escapement == 2700 ? side - 1 : 0;
    const int y = line.escapement == 900 || line.escapement == 1800 ? side - 1 : 0;
    text::DrawText(*font, picture.canvas(), x, y, line.escapement, line.text, count, 0);
    return picture;
}

TEST(GdiThreads, EveryThreadMeasuresAndDrawsAsTheFirstThreadDoes) {
    std::vector<Picture> expected;
    std::vector<int> widths;
    for (const Line& line : kLines) {
        int width = 0;
        expected.push_back(Drawn(line, &width));
        ASSERT_GT(width, 0);
        widths.push_back(width);
    }
    text::ReleaseFonts();
    std::atomic<int> wrong_width{0}, wrong_picture{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                // A size of its own first, so that each thread selects fonts
                // the others do not.
                int ignored = 0;
                Drawn({u"a size of its own", 12 + t, 0}, &ignored);
                const std::size_t i = static_cast<std::size_t>(round + t) % std::size(kLines);
                int width = 0;
                const Picture picture = Drawn(kLines[i], &width);
                if (width != widths[i]) ++wrong_width;
                if (picture.pixels != expected[i].pixels) ++wrong_picture;
                if (round == 5) text::ReleaseFonts();  // this thread's; the others keep theirs
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong_width.load(), 0);
    EXPECT_EQ(wrong_picture.load(), 0);
}

}  // namespace
