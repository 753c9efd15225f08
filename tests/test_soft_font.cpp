// Soft fonts: the PCL byte format, the font built from a host face, its
// download and the text fields that use it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "frame/job_state.h"
#include "pcl_soft_font.h"
#include "platform/raster.h"
#include "platform/text_layer.h"
#include "text/soft_font.h"

using lqrx::Job;
using lqrxtest::Message;
namespace sf = lqrx::softfont;

namespace {

// Checks the soft fonts that are built from a host face and downloaded to the printer. The first
// tests feed the format functions with plain values and compare bytes, or compare with a simple
// model worked out in the test. The later ones open a job, build through K_Make_SoftFont, read the
// queued download back with pcl::ReadSoftFont and compare it with glyphs rendered directly through
// the text layer. A build writes to two buffers, the download to the job queue and the text record
// to the fields, and the last tests check that a refused or failed build leaves both empty.
std::string Bytes(const unsigned char* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }

// Weights are rounded to the nearest hundred and held between 100 and 900: 149 gives the code of
// 100, 150 that of 200, and 1000 that of 900. Zero and negative weights count as 400. The codes of
// the light weights are negative numbers in one byte, so 0xF9 is -7.
TEST(SoftFontFormat, WeightCodes) {
    struct Row {
        int weight;
        unsigned code;
    } rows[] = {
        /* 0 */ {100, 0xF9}, /* 1 */ {200, 0xFB}, /* 2 */ {300, 0xFD}, /* 3 */ {400, 0},  /* 4 */ {500, 1},
        /* 5 */ {600, 2},    /* 6 */ {700, 3},    /* 7 */ {800, 5},    /* 8 */ {900, 7},  /* 9 */ {0, 0},
        /* 10 */ {-20, 0},   /* 11 */ {1, 0xF9},  /* 12 */ {149, 0xF9}, /* 13 */ {150, 0xFB},
        /* 14 */ {649, 2},   /* 15 */ {650, 3},   /* 16 */ {960, 7},   /* 17 */ {1000, 7},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(sf::WeightCode(rows[i].weight), rows[i].code) << i;
}

TEST(SoftFontFormat, MulDivRoundsToNearest) {
    struct Row {
        int a, b, c, result;
    } rows[] = {
        /* 0 */ {100, 203, 100, 203}, /* 1 */ {10, 203, 100, 20},  /* 2 */ {10, 300, 100, 30},
        /* 3 */ {15, 203, 100, 30},   /* 4 */ {25, 203, 100, 51},  /* 5 */ {-10, 203, 100, -20},
        /* 6 */ {-25, 203, 100, -51}, /* 7 */ {1, 1, 2, 1},        /* 8 */ {-1, 1, 2, -1},
        /* 9 */ {0, 300, 100, 0},     /* 10 */ {2147483647, 300, 100, 2147483647},
        /* 11 */ {-2147483647 - 1, 300, 100, -2147483647 - 1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(sf::MulDiv(rows[i].a, rows[i].b, rows[i].c), rows[i].result) << i;
}

KLogFont Face(const char* name, int height, int weight = 400) {
    KLogFont f{};
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfCharSet = 1;
    // The record starts out zeroed and the last byte is never copied to, so the name stays
    // terminated however long it is.
    std::strncpy(f.lfFaceName, name, sizeof f.lfFaceName - 1);
    return f;
}

TEST(SoftFontFormat, FontHeaderCommand) {
    KLogFont caller = Face("Face", 10, 700);
    caller.lfWidth = -3;
    caller.lfEscapement = 900;
    caller.lfOrientation = 5;
    caller.lfItalic = 1;
    caller.lfQuality = 2;
    caller.lfPitchAndFamily = 0x12;
    std::memset(caller.lfFaceName + 5, 'x', sizeof caller.lfFaceName - 5);  // stray bytes behind the NUL
    // The working record differs from the caller's in three ways that the expected bytes show: the
    // height is scaled to dots (10 * 203 / 100 gives 20), the escapement 900 becomes 0, and the
    // bytes behind the face name are cleared. Width, orientation, weight and the other byte fields
    // are carried over.
    const KLogFont used = sf::WorkingLogFont(caller, 203);
    sf::FontMetrics m;
    // The cut to 16 bits comes after the arithmetic. The baseline is 0x12345 - 0x45 = 0x12300,
    // written as 23 00, and four times the height is 0x48D14, written as 8D 14.
    m.height = 0x12345;  // wider values keep their low 16 bits
    m.descent = 0x45;
    // Four times 0x4001 is 0x10004, which is sent as 00 04.
    m.average_width = 0x4001;
    m.pitch_and_family = 0x26;
    unsigned char out[sf::kFontHeaderCommandMax];
    const std::size_t n = sf::PutFontHeader(out, 123, m, used, 203);
    // The 90 bytes announced here are 26 of descriptor (0x1A), 60 of font record and 4 that end
    // with the resolution.
    std::string expected = "\x1b*c123D\x1b)s90W";
    expected += std::string("\x00\x1a\x00\x01\x00\x00", 6);
    expected += std::string("\x23\x00", 2);      // baseline 0x12300
    expected += std::string("\x40\x01", 2);      // average width
    expected += std::string("\x23\x45", 2);      // cell height
    expected += std::string("\x00\x01", 2);      // orientation, spacing
    expected += std::string("\x00\x15", 2);      // symbol set 21
    expected += std::string("\x00\x04", 2);      // average width x 4
    expected += std::string("\x8d\x14", 2);      // height x 4
    expected += std::string("\x00\x00\x00\x01\x03\x00", 6);  // x-height, width type, style, weight 700, typeface
    // The font record is stored low byte first, unlike the descriptor fields ahead of it: 14 00 00
    // 00 is the height 20 and BC 02 00 00 the weight 700.
    expected += std::string("\x14\x00\x00\x00" "\xfd\xff\xff\xff" "\x00\x00\x00\x00" "\x05\x00\x00\x00"
                            "\xbc\x02\x00\x00" "\x01\x00\x00\x01\x00\x00\x02\x12", 28);
    expected += std::string("Face") + std::string(28, '\0');
    // The resolution 203 is sent low byte first and followed by two characters '0'. The literal is
    // split so that they do not join the hex escape.
    expected += std::string("\xcb\x00" "00", 4);
    ASSERT_EQ(n, expected.size());
    EXPECT_BYTES(Bytes(out, n), expected);

    // Pitch and family exactly 1: spacing 0; 300 dpi is 0x2C 0x01.
    m.pitch_and_family = 1;
    const std::size_t n2 = sf::PutFontHeader(out, 999, m, sf::WorkingLogFont(Face("F", 10, 100), 300), 300);
    EXPECT_EQ(n2, sf::kFontHeaderCommandMax);  // the longest command fills the room exactly
    // The two commands take 7 + 6 = 13 bytes with a three-digit font number. Once they are cut
    // off, the indexes below are offsets into the header itself.
    const std::string h = Bytes(out, n2).substr(13);
    EXPECT_EQ(h[13], 0);
    EXPECT_EQ(static_cast<unsigned char>(h[24]), 0xF9);
    // Offset 86 is the end of the font record, 26 + 60.
    EXPECT_BYTES(h.substr(86), "\x2c\x01" "00");
    EXPECT_BYTES(h.substr(26, 4), std::string("\x1e\x00\x00\x00", 4));  // height 30
}

TEST(SoftFontFormat, CharacterCommand) {
    unsigned char out[sf::kCharacterHeadMax];
    sf::Descriptor d{-2, -5, 17, 300, 0x2001};
    // The byte count in the command includes the 16 bytes of the head, so a 900-byte bitmap is
    // announced as 916. The five descriptor values follow high byte first, negative ones in two's
    // complement, and the advance is multiplied by four: 0x2001 becomes 80 04.
    std::size_t n = sf::PutCharacterHead(out, 65, 900, d);
    EXPECT_BYTES(Bytes(out, n), std::string("\x1b*c65E\x1b(s916W"
                                            "\x04\x00\x0e\x01\x00\x00"
                                            "\xff\xfe\xff\xfb\x00\x11\x01\x2c\x80\x04",
                                            13 + 16));
    // With the 16 head bytes added, this count is the largest 32-bit number. Together with a
    // three-digit code it gives the longest command there can be.
    n = sf::PutCharacterHead(out, 255, 4294967295u - 16, d);
    EXPECT_EQ(n, sf::kCharacterHeadMax);  // the longest head fills the room exactly
    EXPECT_BYTES(Bytes(out, n).substr(0, 21), "\x1b*c255E\x1b(s4294967295W");
}

// The ink box and the packed bitmap against a pixel-by-pixel model.
TEST(SoftFontFormat, InkBoxAndBitmapOfRandomCells) {
    // The fixed seed gives the same cells in each run, so a reported round can be repeated.
    std::mt19937 random(3);
    for (int round = 0; round < 3000; ++round) {
        const int w = static_cast<int>(random() % 40), h = static_cast<int>(random() % 12);
        // Half of the cells have a spare byte at the end of each row, so code that assumes the
        // tightest stride fails here.
        const std::size_t stride = (static_cast<std::size_t>(w) + 7) / 8 + random() % 2;
        // The extra byte keeps the vector from being empty when the height is 0.
        std::vector<unsigned char> cell(stride * static_cast<std::size_t>(h) + 1);
        // About a quarter of the cells are left blank on purpose, to reach the branch without ink.
        const unsigned density = random() % 4 == 0 ? 0 : 1 + random() % 40;
        std::vector<std::vector<bool>> ink(static_cast<std::size_t>(h), std::vector<bool>(static_cast<std::size_t>(w)));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < static_cast<int>(stride * 8); ++x) {
                // Bits are also set in the padding to the right of the width, but they are not
                // entered in the model. FindInk and PackInk have to ignore them.
                const bool bit = random() % 100 < density;
                if (x < w) ink[y][x] = bit;
                if (bit) cell[static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
        // The limits start inside out, so r stays at -1 when no pixel is found and doubles as the
        // test for ink below.
        int l = w, r = -1, t = h, b = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (ink[y][x]) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        const sf::InkBox box = sf::FindInk(cell.data(), stride, w, h);
        ASSERT_EQ(box.ink, r >= 0) << round;
        if (!box.ink) {
            EXPECT_EQ(box.bytes(), 0u);
            continue;
        }
        ASSERT_EQ(box.left, l) << round;
        ASSERT_EQ(box.right, r) << round;
        ASSERT_EQ(box.top, t) << round;
        ASSERT_EQ(box.bottom, b) << round;
        const int bw = r - l + 1, bytes_per_row = (bw + 7) / 8;
        // The expected bitmap starts at the top left pixel of the ink, not of the cell. Each row
        // begins on a new byte, with the leftmost pixel in the highest bit: ink 9 pixels wide
        // takes 2 bytes a row.
        std::string expected(static_cast<std::size_t>((b - t + 1) * bytes_per_row), '\0');
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                if (ink[y][x])
                    expected[static_cast<std::size_t>((y - t) * bytes_per_row + (x - l) / 8)] |=
                        static_cast<char>(0x80 >> ((x - l) % 8));
        ASSERT_EQ(box.bytes(), expected.size());
        // One byte more than needed, filled with a pattern, shows whether PackInk writes past its
        // end.
        std::string packed(expected.size() + 1, '\x55');
        sf::PackInk(cell.data(), stride, box, reinterpret_cast<unsigned char*>(packed.data()));
        EXPECT_BYTES(packed.substr(0, expected.size()), expected) << round;
        EXPECT_EQ(packed.back(), '\x55') << round;  // nothing written past the bitmap
    }
}

// A negative a moves the drawing position right by its size, and a negative a or c widens the cell
// by its size: row 0 gives x0 = 2 and a width of 10 + 2 + 3 = 15. Positive values change nothing.
// Codes 0x81 to 0xFE keep the plain advance, while 0x80 and 0xFF on either side of that range grow
// as usual.
TEST(SoftFontFormat, CellsGrowByTheOverhangsOutsideTheLeadBytes) {
    struct Row {
        unsigned char code;
        int advance, a, c;
        int x0;
        // Wider than int because the sum can be: row 9 adds three times 2147483647. In row 10, x0
        // stops at the largest int while the width keeps the full 2147483648.
        long long width;
    } rows[] = {
        /* 0 */ {'f', 10, -2, -3, 2, 15},
        /* 1 */ {'f', 10, 1, 2, 0, 10},
        /* 2 */ {'j', 10, -4, 1, 4, 14},
        /* 3 */ {'T', 10, 1, -1, 0, 11},
        /* 4 */ {0x80, 10, -2, -3, 2, 15},
        /* 5 */ {0x81, 10, -2, -3, 0, 10},
        /* 6 */ {0xFE, 10, -2, -3, 0, 10},
        /* 7 */ {0xFF, 10, -2, -3, 2, 15},
        /* 8 */ {' ', 0, 0, 0, 0, 0},
        // Extreme widths do not wrap.
        /* 9 */ {'W', 2147483647, -2147483647, -2147483647, 2147483647, 3 * 2147483647LL},
        /* 10 */ {'W', 0, -2147483647 - 1, 0, 2147483647, 2147483648LL},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const sf::CellPlacement p = sf::PlaceCell(rows[i].code, rows[i].advance, rows[i].a, rows[i].c);
        EXPECT_EQ(p.x0, rows[i].x0) << i;
        EXPECT_EQ(p.width, rows[i].width) << i;
    }
}

TEST(SoftFontFormat, CharacterSelection) {
    // Both ends of the range are included.
    auto count = [](const sf::Selection& s, int from, int to) {
        int n = 0;
        for (int c = from; c <= to; ++c) n += s.selected[c];
        return n;
    };
    sf::Selection s = sf::SelectCharacters("AB");
    // The 94 printable codes from 33 to 126 are selected whatever the text holds, so A and B add
    // nothing.
    EXPECT_EQ(count(s, 0, 255), 94);
    EXPECT_EQ(count(s, 33, 126), 94);
    s = sf::SelectCharacters("A B\x01\xE9\xFF");
    // The space, 0x01, 0xE9 and 0xFF come on top of the 94. Code 1 is selected here, although a
    // build later leaves it out.
    EXPECT_EQ(count(s, 0, 255), 98);
    EXPECT_TRUE(s.selected[32] && s.selected[1] && s.selected[0xE9] && s.selected[0xFF]);
}

// ---------------------------------------------------------------------------
// Building from installed faces.

class SoftFont : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }
    std::string JobBytes() const { return Bytes(Job().JobBuffer.block, Job().JobBuffer.length); }
    std::string Fields() const { return Bytes(Job().FieldBuffer.block, Job().FieldBuffer.length); }

    // Builds and reads back the download.
    pcl::SoftFont Build(const KLogFont& face, const char* data, int dpi = 203, int font_id = 123, int mode = 1) {
        // Both buffers are emptied so that the parser starts at the first byte of this download
        // and the fields hold this text alone.
        Job().JobBuffer.length = 0;
        Job().FieldBuffer.length = 0;
        const int rc = K_Make_SoftFont(10, 20, 1, font_id, 1, 1, dpi, &face, data, mode);
        EXPECT_EQ(rc, 0);
        // A download the parser cannot follow comes back with its error text set, so callers check
        // font.error before they use the contents.
        return pcl::ReadSoftFont(JobBytes());
    }
};

// The glyph of `code` as the text layer renders it, in the build's cell.
struct RenderedGlyph {
    // The zeros describe a glyph without ink, such as the space.
    int left = 0, top = 0, width = 0, height = 0, advance = 0;
    std::string bitmap;
};
RenderedGlyph Render(lqrx::text::Font& font, char16_t character, int baseline) {
    namespace text = lqrx::text;
    const std::u16string s(1, character);
    const text::Extent e = text::MeasureText(font, s.data(), s.size());
    text::AbcWidths abc;
    // Without widths for the character, a and c count as 0 and the cell is not widened.
    if (!text::CharAbcWidths(font, s[0], &abc)) abc = {};
    // The same placement as PlaceCell makes outside the lead bytes: a glyph with a = -2 and an
    // advance of 10 is drawn at column 2 of a cell at least 12 wide, so its overhang is not cut
    // off.
    const int x0 = abc.a < 0 ? -abc.a : 0;
    const int w = e.width + x0 + (abc.c < 0 ? -abc.c : 0);
    RenderedGlyph g;
    g.advance = e.width;
    // A glyph without ink keeps the baseline as its top, which is also what the download holds for
    // the space.
    g.top = baseline;
    if (w <= 0 || e.height <= 0) return g;
    lqrx::raster::Surface surface;
    EXPECT_TRUE(surface.Create(w, e.height));
    text::DrawText(font, {reinterpret_cast<uint32_t*>(surface.data()), w, e.height, static_cast<std::size_t>(w)}, x0,
                   0, 0, s.data(), s.size(), lqrx::raster::kBlack);
    int l = w, r = -1, t = e.height, b = -1;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < w; ++x)
            if (!lqrx::raster::IsWhite(surface.Pixel(x, y)))
                l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    if (r < 0) return g;
    // The left edge is counted from the cell's border, not from x0, and the top as rows above the
    // baseline: ink starting in row 5 with the baseline at 38 gives 33.
    g.left = l, g.top = baseline - t, g.width = r - l + 1, g.height = b - t + 1;
    const int row_bytes = (g.width + 7) / 8;
    g.bitmap.assign(static_cast<std::size_t>(row_bytes * g.height), '\0');
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            if (!lqrx::raster::IsWhite(surface.Pixel(x, y)))
                g.bitmap[static_cast<std::size_t>((y - t) * row_bytes + (x - l) / 8)] |=
                    static_cast<char>(0x80 >> ((x - l) % 8));
    return g;
}

TEST_F(SoftFont, DownloadMatchesTheFaceRenderedByTheTextLayer) {
    struct Row {
        const char* face;
        int height, weight, dpi;
        unsigned char italic;
    } rows[] = {
        /* 0 */ {"Liberation Sans", 24, 400, 203, 0},
        /* 1 */ {"Liberation Serif", 20, 700, 300, 1},
        /* 2 */ {"", 10, 0, 203, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        KLogFont face = Face(rows[i].face, rows[i].height, rows[i].weight);
        face.lfItalic = rows[i].italic;
        const pcl::SoftFont font = Build(face, "Hi there", rows[i].dpi);
        ASSERT_EQ(font.error, "");
        // The text contains a space, so it joins the 94 codes that are built in any case.
        ASSERT_EQ(font.characters.size(), 95u);

        lqrx::text::FontSpec request;
        // Heights are hundredths of an inch: 24 at 203 dpi is 48.72, which becomes 49 dots. The
        // text layer has to be asked for the same rounded height, or the bitmaps would not match.
        request.height = sf::MulDiv(rows[i].height, rows[i].dpi, 100);
        request.weight = rows[i].weight ? rows[i].weight : 400;
        request.italic = rows[i].italic != 0;
        request.face = rows[i].face[0] ? rows[i].face : nullptr;
        lqrx::text::Font* layer = lqrx::text::OpenFont(request);
        ASSERT_NE(layer, nullptr);
        const auto& m = lqrx::text::Metrics(*layer);
        // The baseline is the distance from the top of the cell, its height less the descent. U16
        // takes the byte offset of a two-byte header field.
        EXPECT_EQ(font.U16(6), static_cast<unsigned>(m.height - m.descent));
        EXPECT_EQ(font.U16(8), static_cast<unsigned>(m.average_width));
        EXPECT_EQ(font.U16(10), static_cast<unsigned>(m.height));
        // Offsets 16 and 18 repeat the width and height in quarter dots, hence the factor of four.
        EXPECT_EQ(font.U16(16), static_cast<unsigned>(m.average_width * 4));
        EXPECT_EQ(font.U16(18), static_cast<unsigned>(m.height * 4));
        EXPECT_EQ(font.header[23], static_cast<char>(rows[i].italic));
        EXPECT_EQ(static_cast<unsigned char>(font.header[24]), sf::WeightCode(rows[i].weight));

        // Characters must arrive in ascending order without gaps, from the space at 32 to 126.
        int code = 32;
        for (const pcl::Character& c : font.characters) {
            SCOPED_TRACE(c.code);
            EXPECT_EQ(c.code, code);
            code = code == 32 ? 33 : code + 1;
            EXPECT_BYTES(c.descriptor.substr(0, 6), std::string("\x04\x00\x0e\x01\x00\x00", 6));
            // The code can be used directly as a UTF-16 character because this text brings in
            // nothing above 126. Codes of the upper half need the conversion tested further down.
            const RenderedGlyph g = Render(*layer, static_cast<char16_t>(c.code), m.height - m.descent);
            EXPECT_EQ(c.left, g.left);
            EXPECT_EQ(c.top, g.top);
            EXPECT_EQ(c.width, g.width);
            EXPECT_EQ(c.height, g.height);
            // The advance is sent in quarter dots too, while the box of the ink is in whole dots.
            EXPECT_EQ(c.delta_x, g.advance * 4);
            EXPECT_BYTES(c.bitmap, g.bitmap);
            EXPECT_EQ(c.bitmap.empty(), c.code == 32);  // every printable character has ink
        }
        // Mode 1 ends the download with a bare line end; mode 2 adds one more command after it.
        EXPECT_BYTES(font.rest, "\r\n");
    }
}

TEST_F(SoftFont, HeaderCommandAndFixedFields) {
    const pcl::SoftFont font = Build(Face("Liberation Sans", 24, 700), "AB");
    ASSERT_EQ(font.error, "");
    EXPECT_BYTES(JobBytes().substr(0, 13), "\x1b*c123D\x1b)s90W");
    EXPECT_EQ(font.font_id, 123);
    ASSERT_EQ(font.header.size(), 90u);
    EXPECT_BYTES(font.header.substr(0, 6), std::string("\x00\x1a\x00\x01\x00\x00", 6));
    // Offsets 12 to 15 hold orientation 0, spacing 1 and symbol set 21 (0x15).
    EXPECT_BYTES(font.header.substr(12, 4), std::string("\x00\x01\x00\x15", 4));
    EXPECT_BYTES(font.header.substr(20, 3), std::string(3, '\0'));
    EXPECT_EQ(font.header[24], 3);  // weight 700
    EXPECT_EQ(font.header[25], 0);
    EXPECT_BYTES(font.header.substr(86), std::string("\xcb\x00" "00", 4));
    // The extra data is the record the font was built from: height 24 at
    // 203 dpi is 49 dots, escapement 0, the face name.
    EXPECT_BYTES(font.header.substr(26, 4), std::string("\x31\x00\x00\x00", 4));
    // The face name begins 28 bytes into the record at offset 26: five four-byte numbers and eight
    // single bytes come before it. The length 16 includes the terminating NUL.
    EXPECT_BYTES(font.header.substr(54, 16), std::string("Liberation Sans\0", 16));
    EXPECT_EQ(font.characters.size(), 94u);
    EXPECT_EQ(font.characters.front().code, 33);
    EXPECT_EQ(font.characters.back().code, 126);
}

TEST_F(SoftFont, HeightsScaleToThePrinterResolution) {
    struct Row {
        int height, dpi, built;
    } rows[] = {/* 0 */ {100, 203, 203}, /* 1 */ {10, 203, 20}, /* 2 */ {10, 300, 30}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // An empty text still builds the 94 printable characters, so the header can be read
        // without any field text.
        const pcl::SoftFont font = Build(Face("Liberation Sans", rows[i].height), "", rows[i].dpi);
        ASSERT_EQ(font.error, "") << i;
        // The casts are needed because char may be signed: the low byte of 203 is 0xCB and would
        // otherwise turn negative.
        const int height = static_cast<unsigned char>(font.header[26]) | static_cast<unsigned char>(font.header[27]) << 8;
        EXPECT_EQ(height, rows[i].built) << i;
        EXPECT_EQ(static_cast<int>(font.U16(10)), rows[i].built) << i;  // the cell height asked for
    }
    // The weights of the table and the resolution bytes.
    EXPECT_EQ(static_cast<unsigned char>(Build(Face("Liberation Sans", 10, 100), "").header[24]), 0xF9);
    EXPECT_BYTES(Build(Face("Liberation Sans", 10), "", 300).header.substr(86, 2), "\x2c\x01");
}

TEST_F(SoftFont, SpaceAndHighCodesJoinTheFontThroughTheText) {
    const pcl::SoftFont font = Build(Face("Liberation Sans", 24), "A B");
    ASSERT_EQ(font.error, "");
    ASSERT_EQ(font.characters.size(), 95u);
    const pcl::Character& space = font.characters.front();
    EXPECT_EQ(space.code, 32);
    EXPECT_TRUE(space.bitmap.empty());
    // A count of 16 means that the descriptor is sent with no bitmap behind it, so the space only
    // moves the print position.
    EXPECT_NE(JobBytes().find("\x1b*c32E\x1b(s16W"), std::string::npos);
    EXPECT_EQ(space.left, 0);
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.height, 0);
    EXPECT_EQ(space.top, static_cast<int>(font.U16(6)));  // the baseline
    EXPECT_GT(space.delta_x, 0);
    // Codes below 32 are not built; 127..255 only when the text has them.
    const pcl::SoftFont high = Build(Face("Liberation Sans", 24), "\x01\x7f\xe9\xff");
    ASSERT_EQ(high.error, "");
    // 94 fixed characters plus 127, 0xE9 and 0xFF make 97; the \x01 in the text adds none.
    ASSERT_EQ(high.characters.size(), 97u);
    // Codes 33 to 126 take indexes 0 to 93, so the added ones follow from 94 in ascending order.
    EXPECT_EQ(high.characters[94].code, 127);
    EXPECT_EQ(high.characters[95].code, 0xE9);
    EXPECT_EQ(high.characters[96].code, 0xFF);
}

// A code of the upper half is the glyph of that byte's character (the test
// runs in a UTF-8 locale, where a lone byte is no character: Windows-1252).
TEST_F(SoftFont, HighCodesAreTheGlyphsOfTheirCharacters) {
    const KLogFont face = Face("Liberation Sans", 24);
    const pcl::SoftFont font = Build(face, "\x80\xA9\xC4\xE9\xFF");
    ASSERT_EQ(font.error, "");
    lqrx::text::FontSpec request;
    request.height = sf::MulDiv(24, 203, 100);
    request.face = "Liberation Sans";
    lqrx::text::Font* layer = lqrx::text::OpenFont(request);
    ASSERT_NE(layer, nullptr);
    const auto& m = lqrx::text::Metrics(*layer);
    // Each row pairs the byte in the text with the character its glyph must show: 0x80 is the euro
    // sign, which as a bare number would be the control character U+0080.
    struct Row {
        int code;
        char16_t character;
    } rows[] = {/* 0 */ {0x80, u'\u20AC'}, /* 1 */ {0xA9, u'\u00A9'}, /* 2 */ {0xC4, u'\u00C4'},
                /* 3 */ {0xE9, u'\u00E9'}, /* 4 */ {0xFF, u'\u00FF'}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const pcl::Character* c = font.Find(rows[i].code);
        ASSERT_NE(c, nullptr) << i;
        const RenderedGlyph g = Render(*layer, rows[i].character, m.height - m.descent);
        EXPECT_EQ(c->left, g.left) << i;
        EXPECT_EQ(c->top, g.top) << i;
        EXPECT_EQ(c->width, g.width) << i;
        EXPECT_EQ(c->height, g.height) << i;
        EXPECT_EQ(c->delta_x, g.advance * 4) << i;
        EXPECT_BYTES(c->bitmap, g.bitmap) << i;
    }
    // Two different letters must not share a bitmap, which would happen if both came out as one
    // replacement glyph.
    EXPECT_NE(font.Find(0xE9)->bitmap, font.Find(0xFF)->bitmap);

    EXPECT_EQ(lqrx::text::SingleByteToUtf16('A'), u'A');
    EXPECT_EQ(lqrx::text::SingleByteToUtf16(0x9F), u'\u0178');
    EXPECT_EQ(lqrx::text::SingleByteToUtf16(0x81), u'\u0081');  // undefined in Windows-1252
    EXPECT_EQ(lqrx::text::SingleByteToUtf16(0xA0), u'\u00A0');
}

TEST_F(SoftFont, DownloadGoesAheadOfTheLabelAndTheTextIsAField) {
    Build(Face("Liberation Sans", 10), "Hi", 203, 101, 2);
    const std::string job = JobBytes();
    // Mode 2 closes with the extra command \x02XB after the line end, 7 bytes in all.
    EXPECT_BYTES(job.substr(job.size() - 7), "\r\n\x02XB\r\n");
    // After the leading 19 and the two magnifications comes the font number 101, then 0020 and
    // 0010, so the field picks the font that was just downloaded.
    EXPECT_BYTES(Fields(), "191110100200010Hi\r\n");
    EXPECT_EQ(Job().ScratchBuffer.length, 0u);
    const std::string label = PrintLabel();
    // The printer must hold the font before it meets the field that names it, so the whole
    // download precedes the label's first byte.
    EXPECT_EQ(label.substr(0, job.size()), job);
    EXPECT_BYTES(label.substr(job.size()), "\x02L\r\nD11\r\n191110100200010Hi\r\n^01\r\nQ0001\r\nE\r\n");
}

TEST_F(SoftFont, TheDownloadHoldsTheFontOnly) {
    // Whatever an earlier conversion left in the ScratchBuffer is not sent.
    ASSERT_EQ(lqrx::AppendToScratch("left over", 9), 0);
    Build(Face("Liberation Sans", 10), "");
    // The first queued byte already belongs to the font command, with nothing of the nine scratch
    // bytes ahead of it.
    EXPECT_BYTES(JobBytes().substr(0, 7), "\x1b*c123D");
}

// Row 1 shows how magnifications above 9 are written: letters go on from 10, so 10 is A and 24 is
// O. Row 2 has the upper limit 9999 for both coordinates and a magnification of 0, which is
// accepted.
TEST_F(SoftFont, TextFields) {
    struct Row {
        int x, y, ori, font_id;
        unsigned hor, ver;
        const char* data;
        const char* record;
    } rows[] = {
        /* 0 */ {50, 120, 1, 101, 1, 1, "Hi", "191110101200050Hi\r\n"},
        /* 1 */ {0, 0, 4, 999, 10, 24, "", "49AO99900000000\r\n"},
        /* 2 */ {9999, 9999, 2, 100, 0, 9, "x y", "29091009999" "9999x y\r\n"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // Each record is compared on its own, so the one before it has to go.
        Job().FieldBuffer.length = 0;
        EXPECT_EQ(K_Prn_Text_SoftFont(r.x, r.y, r.ori, r.font_id, r.hor, r.ver, r.data), 0) << i;
        EXPECT_BYTES(Fields(), r.record) << i;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(SoftFont, RefusedArgumentsSendNothing) {
    const KLogFont face = Face("Liberation Sans", 10);
    struct Row {
        int x, y, ori, font_id;
        unsigned hor, ver;
        int dpi;
        const KLogFont* logfont;
        const char* data;
        int mode;
        // False for the rows whose only bad value is the resolution, the mode or the font record,
        // since the text export has no such arguments.
        bool text_too;  // K_Prn_Text_SoftFont refuses it as well
    } rows[] = {
        /* 0 */ {0, 0, 1, 99, 1, 1, 203, &face, "A", 1, true},
        /* 1 */ {0, 0, 1, 1000, 1, 1, 203, &face, "A", 1, true},
        /* 2 */ {0, 0, 1, 100, 1, 1, 200, &face, "A", 1, false},
        /* 3 */ {0, 0, 1, 100, 1, 1, 203, &face, "A", 3, false},
        /* 4 */ {0, 0, 1, 100, 1, 1, 203, &face, "A", 0, false},
        /* 5 */ {0, 0, 1, 100, 25, 1, 203, &face, "A", 1, true},
        /* 6 */ {0, 0, 1, 100, 1, 25, 203, &face, "A", 1, true},
        /* 7 */ {-1, 0, 1, 100, 1, 1, 203, &face, "A", 1, true},
        /* 8 */ {0, -1, 1, 100, 1, 1, 203, &face, "A", 1, true},
        /* 9 */ {10000, 0, 1, 100, 1, 1, 203, &face, "A", 1, true},
        /* 10 */ {0, 10000, 1, 100, 1, 1, 203, &face, "A", 1, true},
        /* 11 */ {0, 0, 0, 100, 1, 1, 203, &face, "A", 1, true},
        /* 12 */ {0, 0, 5, 100, 1, 1, 203, &face, "A", 1, true},
        /* 13 */ {0, 0, 1, 100, 1, 1, 203, nullptr, "A", 1, false},
        /* 14 */ {0, 0, 1, 100, 1, 1, 203, &face, nullptr, 1, true},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        messages.clear();
        // Every bad argument gives the same code and message, so the row number is what tells the
        // cases apart.
        EXPECT_EQ(K_Make_SoftFont(r.x, r.y, r.ori, r.font_id, r.hor, r.ver, r.dpi, r.logfont, r.data, r.mode), 2385)
            << i;
        EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Make_SoftFont()", "The argument is error.", 2}})) << i;
        if (!r.text_too) continue;
        messages.clear();
        EXPECT_EQ(K_Prn_Text_SoftFont(r.x, r.y, r.ori, r.font_id, r.hor, r.ver, r.data), 2385) << i;
        EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Prn_Text_SoftFont()", "The argument is error.", 2}})) << i;
    }
    // A text whose record passes the line buffer.
    const std::string long_text(2047 - 17 + 1, 'a');
    // The record adds 15 digits and a line end to the text: 2031 + 17 = 2048, one more than the
    // 2047 that fit. Cutting one character off makes the same call pass two lines below.
    EXPECT_EQ(K_Make_SoftFont(0, 0, 1, 100, 1, 1, 203, &face, long_text.c_str(), 1), 2385);
    EXPECT_EQ(K_Prn_Text_SoftFont(0, 0, 1, 100, 1, 1, long_text.c_str()), 2385);
    EXPECT_EQ(K_Prn_Text_SoftFont(0, 0, 1, 100, 1, 1, long_text.substr(1).c_str()), 0);
    Job().FieldBuffer.length = 0;
    // None of the refused builds has queued any part of a download, including the one whose text
    // alone was too long.
    EXPECT_EQ(Job().JobBuffer.length, 0u);
    EXPECT_EQ(Job().ScratchBuffer.length, 0u);
    // Without a job.
    K_ClosePrn();
    EXPECT_EQ(K_Make_SoftFont(0, 0, 1, 100, 1, 1, 203, &face, "A", 1), 2385);
    EXPECT_EQ(K_Prn_Text_SoftFont(0, 0, 1, 100, 1, 1, "A"), 2385);
    EXPECT_EQ(lqrxtest::ReadFile(log_path), "");  // neither export is traced
}

TEST_F(SoftFont, NothingIsSentOnceTheJobHolds153600Bytes) {
    const KLogFont face = Face("Liberation Sans", 10);
    const std::string queued(153600, 'q');
    const auto* q = reinterpret_cast<const unsigned char*>(queued.data());
    ASSERT_EQ(K_WriteData(0, q, 153600), 0);
    // This refusal has its own code and posts no message, so the return value is the caller's only
    // sign of it.
    EXPECT_EQ(K_Make_SoftFont(0, 0, 1, 100, 1, 1, 203, &face, "A", 2), 2387);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Job().JobBuffer.length, 153600u);
    EXPECT_EQ(Job().FieldBuffer.length, 0u);
    EXPECT_EQ(Job().ScratchBuffer.length, 0u);

    Job().JobBuffer.length = 153599;
    // The limit is compared with what is queued before the build, not with the size afterwards: at
    // 153599 bytes the download still goes in and takes the job past 153600.
    EXPECT_EQ(K_Make_SoftFont(0, 0, 1, 100, 1, 1, 203, &face, "A", 1), 0);
    EXPECT_GT(Job().JobBuffer.length, 153599u);
    EXPECT_BYTES(Fields(), "191110000000000A\r\n");
}

// A build that fails at any allocation leaves every buffer as it was.
TEST_F(SoftFont, FailedBuildsAppendNothing) {
    const KLogFont face = Face("Liberation Sans", 12);
    ASSERT_EQ(K_Make_SoftFont(0, 0, 1, 100, 1, 1, 203, &face, "ab", 1), 0);
    // The result of an undisturbed build is kept so that the first success in the loop can be
    // compared with it.
    const std::string job = JobBytes(), fields = Fields();
    int failures = 0;
    // Each pass lets one more allocation succeed before the failures begin, so the failure moves
    // step by step through the whole build until there is none left to hit.
    for (int after = 0;; ++after) {
        // A new job makes each pass start from the same state, with the reference device still to
        // be created and the buffers empty.
        K_ClosePrn();
        OpenJob();
        lqrx::testing::FailAllocations(1 << 30, after);  // every allocation from this one on
        const int rc = K_Make_SoftFont(0, 0, 1, 100, 1, 1, 203, &face, "ab", 1);
        // Disarmed before the checks and the next OpenJob(), which may allocate memory themselves.
        lqrx::testing::FailAllocations(0);
        if (rc == 0) {
            EXPECT_BYTES(JobBytes(), job);
            EXPECT_BYTES(Fields(), fields);
            break;
        }
        ++failures;
        SCOPED_TRACE(after);
        // 2386 reports that the font could not be made and comes with message 203; 3070 is the
        // memory failure and comes with message 102.
        EXPECT_TRUE(rc == 2386 || rc == 3070) << rc;
        // The last message is the one that counts, because an inner failure can report first, as
        // the device does in pass 0.
        EXPECT_EQ(messages.back().id, rc == 2386 ? 203 : 102);
        if (after == 0) {  // the reference device is the first allocation
            EXPECT_EQ(messages, (std::vector<Message>{
                                    {400, "On_CreatePrinterDC()", "The default printer DC is created failed.", 2},
                                    {203, "K_Make_SoftFont()", "DownLoad Font Making False!", 2}}));
        }
        EXPECT_EQ(Job().JobBuffer.length, 0u);
        EXPECT_EQ(Job().FieldBuffer.length, 0u);
        EXPECT_EQ(Job().ScratchBuffer.length, 0u);
        // The loop has no bound of its own, so this ends the test if no pass ever succeeds.
        ASSERT_LT(after, 2000);
    }
    // The text "ab" leaves the 94 fixed characters to build. Far fewer failures would mean that
    // some allocations are not reached by the injected failures.
    EXPECT_GT(failures, 90);  // at least one allocation per character
}

}  // namespace
