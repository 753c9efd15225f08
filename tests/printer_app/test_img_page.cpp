// A page reduced to one bit and written as the IMG picture the printer
// downloads: the bytes exactly, as hex, so that a wrong run, count or
// marker shows where it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "img_page.h"
#include "one_bit.h"

namespace {

using lqrxapp::OneBitPage;
using lqrxapp::Reduction;

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A page of rows given as "#" black and "." white.
OneBitPage PageOf(const std::vector<std::string>& rows) {
    OneBitPage page;
    EXPECT_TRUE(page.Reset(unsigned(rows[0].size()), unsigned(rows.size()), 1 << 20));
    for (unsigned y = 0; y < rows.size(); ++y) {
        std::vector<unsigned char> grey;
        for (char c : rows[y]) grey.push_back(c == '#' ? 0 : 255);
        EXPECT_TRUE(page.SetRow(y, grey.data(), 8, Reduction::kThreshold));
    }
    return page;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The header of a page of width x height at 203 dpi (125 micrometres a dot).
std::string Header(unsigned width, unsigned height) {
    std::string h;
    for (unsigned v : {1u, 8u, 1u, 1u, 125u, 125u, width, height}) h += {char(v >> 8), char(v & 0xFF)};
    return Hex(h);
}

TEST(ImgPage, RowsAreRunsPatternsBitStringsAndRepeatedLines) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::string body;  // the bytes after the header
    } cases[] = {
        {"white", {Repeat(".", 16)}, "02"},
        {"black", {Repeat("#", 16)}, "82"},
        {"a bit string", {"#.#.#.#..#.#.#.#"}, "80 02 aa 55"},
        {"a byte repeated four times is a pattern run", {Repeat("#.#.#.#.", 4)}, "00 04 aa"},
        {"three times is a bit string", {Repeat("#.#.#.#.", 3)}, "80 03 aa aa aa"},
        {"a bit string between runs", {"########" "#.#.#.#." "........"}, "81 80 01 aa 01"},
        {"one or two white bytes amid a bit string stay in it", {"#.#.#.#." "........" "#.#.#.#." "........" "........" ".#.#.#.#"},
         "80 06 aa 00 aa 00 00 55"},
        {"three end it", {"#.#.#.#." "........" "........" "........" "#.#.#.#."}, "80 01 aa 03 80 01 aa"},
        {"a short run at the end of the row is a run", {"#.#.#.#." "........"}, "80 01 aa 01"},
        {"white past 127 bytes in two runs", {Repeat(".", 8 * 130)}, "7f 03"},
        {"the last byte's unused bits are white", {"#########"}, "81 80 01 80"},
        {"equal rows once with their count", {"........", "........", "........", "########"}, "00 00 ff 03 01 81"},
        {"rows equal again later are counted apart", {"#.......", "........", "#......."}, "80 01 80 01 80 01 80"},
    };
    for (const Case& c : cases) {
        const OneBitPage page = PageOf(c.rows);
        EXPECT_EQ(Hex(lqrxapp::EncodeImg(page, 203)), Header(page.width(), page.height()) + " " + c.body) << c.what;
    }
}

TEST(ImgPage, MoreThan255EqualRowsAreCountedInParts) {
    const OneBitPage page = PageOf(std::vector<std::string>(300, "........"));
    EXPECT_EQ(Hex(lqrxapp::EncodeImg(page, 203)), Header(8, 300) + " 00 00 ff ff 01 00 00 ff 2d 01");
}

// Packed rows from 1-bit and 8-bit lines; other depths and rows outside the
// page are refused.
TEST(OneBitPage, RowsFromEitherDepth) {
    OneBitPage page;
    ASSERT_TRUE(page.Reset(10, 2, 100));
    const unsigned char bits[] = {0xA5, 0xFF};  // the last six bits lie outside the page
    ASSERT_TRUE(page.SetRow(0, bits, 1, Reduction::kThreshold));
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(page.row(0)), page.row_bytes())), "a5 c0");
    const unsigned char grey[16] = {0, 127, 128, 255, 0, 0, 0, 0, 200, 10};  // the page's ten, and room
    ASSERT_TRUE(page.SetRow(1, grey, 8, Reduction::kThreshold));
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(page.row(1)), page.row_bytes())), "cf 40");
    EXPECT_FALSE(page.SetRow(2, grey, 8, Reduction::kThreshold));
    EXPECT_FALSE(page.SetRow(0, grey, 16, Reduction::kThreshold));
    EXPECT_FALSE(page.Reset(11, 10, 100));  // more pixels than allowed
    EXPECT_FALSE(page.Reset(32768, 1, 1 << 20));
}

// The packed rows are the pixel rule pixel by pixel, for both reductions,
// widths of whole bytes and not, and every grey level.
TEST(OneBitPage, PackedRowsFollowThePixelRule) {
    for (const Reduction reduction : {Reduction::kThreshold, Reduction::kDither})
        for (const unsigned width : {1u, 8u, 21u, 64u, 256u}) {
            const unsigned height = 8;
            OneBitPage page;
            ASSERT_TRUE(page.Reset(width, height, 1 << 20));
            int wrong = 0;
            for (unsigned y = 0; y < height; ++y) {
                std::vector<unsigned char> line(width);
                for (unsigned x = 0; x < width; ++x) line[x] = static_cast<unsigned char>(x + y * 37);
                ASSERT_TRUE(page.SetRow(y, line.data(), 8, reduction));
                for (unsigned x = 0; x < width; ++x)
                    if (page.black(x, y) != lqrxapp::IsBlack(line[x], x, y, reduction) && wrong++ < 3)
                        ADD_FAILURE() << (reduction == Reduction::kDither ? "dither" : "threshold") << ", width "
                                      << width << ": (" << x << "," << y << ") grey " << int(line[x]);
            }
            // Nothing is set past the row's last pixel.
            if (width % 8 != 0) {
                for (unsigned y = 0; y < height; ++y)
                    EXPECT_EQ(page.row(y)[page.row_bytes() - 1] & (0xFF >> (width % 8)), 0) << width;
            }
        }
}

}  // namespace
