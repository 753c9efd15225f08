// PCX encoding of one-bit images, and the capture of a work surface.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fixture.h"
#include "frame/job_state.h"
#include "graphics/one_bit.h"
#include "pictures.h"
#include "platform/raster.h"

using lqrx::Job;

namespace {

// Checks the PCX row encoder on its own, then the capture of whole surfaces into the current job's
// scratch buffer. Encode gives the encoder two output bytes per input byte plus two spare and
// trims the result to the returned count. The capture tests draw on a surface, call
// CaptureOneBitImage and copy the result out with Scratch. Fixed bytes pin the format down, and
// random input is decoded again and compared with its source.
std::string Encode(const std::string& row) {
    std::string out(2 * row.size() + 2, '\0');
    std::size_t n = lqrx::EncodePcxRow(reinterpret_cast<const unsigned char*>(row.data()), row.size(),
                                       reinterpret_cast<unsigned char*>(out.data()));
    out.resize(n);
    return out;
}

// Copies by length, since the data holds zero bytes.
std::string Scratch() {
    return {reinterpret_cast<const char*>(Job().ScratchBuffer.block), Job().ScratchBuffer.length};
}

// A run is a count byte, 0xC0 plus the length, and then the value, so 63 is the longest: 64 equal
// bytes become a run of 63 and a run of 1. A lone byte below 0xC0 stands for itself, while one
// from 0xC0 up needs the count 0xC1 to not be read as a count. The literals are split because a
// hex escape would swallow a following letter such as a or b.
TEST(PcxRow, Runs) {
    struct Row {
        std::string row, encoded;
    } rows[] = {
        /* 0 */ {std::string(63, 'a'), "\xFF" "a"},
        /* 1 */ {std::string(64, 'a'), "\xFF" "a\xC1" "a"},
        /* 2 */ {std::string(126, 'a'), "\xFF" "a\xFF" "a"},
        /* 3 */ {std::string(2, 'a'), "\xC2" "a"},
        /* 4 */ {"a\xC0" "b", "a\xC1\xC0" "b"},
        /* 5 */ {"a\xBF" "b", "a\xBF" "b"},
        /* 6 */ {"\xFF", "\xC1\xFF"},
        /* 7 */ {"ab\xFF\xFF\xFF", "ab\xC3\xFF"},
        /* 8 */ {std::string(3, '\0'), std::string("\xC3\0", 2)},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_BYTES(Encode(rows[i].row), rows[i].encoded) << i;
}

TEST(PcxRow, RandomRowsDecodeBack) {
    std::mt19937 random(5);
    for (int round = 0; round < 2000; ++round) {
        const std::size_t n = 1 + random() % 300;
        std::string row(n, '\0');
        // Few distinct values so that runs of every length occur.
        const unsigned spread = 1 + random() % 4;
        // With the factor 1 the values are 0xBE to 0xC1, on both sides of the limit where a lone
        // byte needs a count. The factor 60 adds distant ones: 0xBE + 120 is 310, which the cast
        // wraps to 0x36.
        for (auto& c : row) c = static_cast<char>(0xBE + random() % spread * (random() % 2 ? 1 : 60));
        std::string encoded = Encode(row);
        // The worst row has only lone bytes from 0xC0 up, at two bytes each.
        EXPECT_LE(encoded.size(), 2 * n);
        std::size_t pos = 0;
        auto decoded = pictures::DecodePcxRow(encoded, pos, n);
        ASSERT_TRUE(decoded) << round;
        EXPECT_EQ(pos, encoded.size()) << round;
        EXPECT_EQ(*decoded, row) << round;
    }
}

class Capture : public lqrxtest::LqrxTest {};

// A surface 40 x 3 with black pixels at known places.
TEST_F(Capture, HeaderAndRowsOfASurface) {
    lqrx::raster::Surface surface;
    // Nothing paints the background, so the expected rows rely on a new surface being white.
    ASSERT_TRUE(surface.Create(40, 3));
    surface.SetPixel(0, 0, lqrx::raster::kBlack);
    // The three channels are added up, and this pair of neighbours sits on either side of the
    // limit.
    surface.SetPixel(39, 2, lqrx::raster::Rgb(100, 100, 182));  // 382: black
    surface.SetPixel(38, 2, lqrx::raster::Rgb(100, 100, 183));  // 383: white
    ASSERT_EQ(lqrx::CaptureOneBitImage(surface), 0);
    const std::string pcx = Scratch();
    std::string header(128, '\0');
    header[0] = 0x0A, header[1] = 5, header[2] = 1, header[3] = 1;
    // Bytes 8 and 10 hold the last column and row, one less than the width and height. Byte 66 is
    // the row length: 40 pixels fill five bytes, padded to eight.
    header[8] = 39, header[10] = 2, header[12] = 3, header[14] = 3, header[65] = 1, header[66] = 8, header[68] = 1;
    EXPECT_BYTES(pcx.substr(0, 128), header);
    // Top row first: 0x7F, four 0xFF bytes and three pad bytes 0xFF; then a
    // white row; then the bottom row ending in 0xFE.
    EXPECT_BYTES(pcx.substr(128), "\x7F\xC7\xFF" "\xC8\xFF" "\xC4\xFF\xC1\xFE\xC3\xFF");
    auto decoded = pictures::DecodePcx(pcx);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 40);
    EXPECT_EQ(decoded->height, 3);
}

TEST_F(Capture, RandomPicturesDecodeToTheirOneBitImage) {
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        // Widths from 1 to 90 include many that are not a multiple of eight, which tests the
        // partly filled last byte and the padding.
        const int w = 1 + static_cast<int>(random() % 90), h = 1 + static_cast<int>(random() % 20);
        std::vector<char> black(static_cast<std::size_t>(w * h));
        // From 0, an all-white picture, to 7, where about seven pixels in eight are black.
        const unsigned density = random() % 8;
        for (auto& b : black) b = random() % 8 < density;
        // The same function paints the surface and produces the expected rows.
        auto pattern = [&](int x, int y) { return black[static_cast<std::size_t>(y * w + x)] != 0; };
        lqrx::raster::Surface surface;
        ASSERT_TRUE(surface.Create(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (pattern(x, y)) surface.SetPixel(x, y, lqrx::raster::kBlack);
        ASSERT_EQ(lqrx::CaptureOneBitImage(surface), 0);
        auto decoded = pictures::DecodePcx(Scratch());
        ASSERT_TRUE(decoded) << round;
        EXPECT_EQ(decoded->width, w);
        EXPECT_EQ(decoded->bytes_per_line, static_cast<int>(pictures::StrideFor(w)));
        EXPECT_EQ(pictures::BottomUp(*decoded), pictures::OneBitRows(w, h, pattern)) << round;
    }
}

}  // namespace
