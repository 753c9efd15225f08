// TrueType text through GDI: the metrics of a face, the measures of a text,
// the ink where the metrics put it, turned lines and the canvas edges.
#include <gtest/gtest.h>

#include <string>

#include "gdi_pictures.h"
#include "platform/text_layer.h"
#include "platform/win32/text_fonts.h"

namespace text = lqrx::text;
using gditest::Picture;

namespace {

// Faces of the host's fonts that Wine offers (fonts-liberation).
constexpr const char* kSans = "Liberation Sans";
constexpr const char* kSerif = "Liberation Serif";

// OpenFont hands out the same font again for the same request, so the fonts are released after
// each test to let the next one start without them. Font pointers must not be used after that.
class GdiText : public ::testing::Test {
protected:
    void TearDown() override { text::ReleaseFonts(); }
};

// A positive height asks for a cell height, a negative one for an em height, and 0 stands for
// kDefaultCellHeight.
TEST_F(GdiText, MetricsFollowTheRequestedHeight) {
    struct Row {
        const char* face;
        int height;
    } rows[] = {
        /* 0 */ {kSans, 40}, /* 1 */ {kSans, -40}, /* 2 */ {kSerif, 25}, /* 3 */ {kSerif, -13}, /* 4 */ {kSans, 0},
        /* 5 */ {kSerif, 200},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        text::Font* font = gditest::Open(rows[i].face, rows[i].height);
        ASSERT_NE(font, nullptr) << i;
        const text::FontMetrics& m = text::Metrics(*font);
        // GDI substitutes another face when the one asked for is missing, so only the family name
        // reveals that the measurements below would be of the wrong font.
        EXPECT_EQ(m.family, rows[i].face) << i << ": the test font is missing";
        EXPECT_EQ(m.height, m.ascent + m.descent) << i;
        // An em height is kept exactly; a cell height as near as GDI's
        // rounding of ascent and descent allows.
        const int cell = rows[i].height == 0 ? text::kDefaultCellHeight : rows[i].height;
        if (cell < 0) {
            // A request of -40 must give an em of exactly 40.
            EXPECT_EQ(m.em, -cell) << i;
        } else {
            EXPECT_NEAR(m.height, cell, 1) << i;
        }
        EXPECT_GT(m.average_width, 0) << i;
        EXPECT_GE(m.max_width, m.average_width) << i;
        EXPECT_NE(m.pitch_and_family & text::kPitchTrueType, 0) << i;
        EXPECT_NE(m.pitch_and_family & text::kPitchVariable, 0) << i;
        EXPECT_FALSE(m.synthetic_bold) << i;
    }
}

// Both signs are tried one step past the limit, for height and width. A logical font has room for
// 32 characters with the terminator, so 31 is the longest name.
TEST_F(GdiText, RequestsBeyondTheLimitsGiveNoFont) {
    const std::string long_name(32, 'A');  // one more than a logical font holds
    struct Row {
        int height, width;
        const char* face;
    } rows[] = {
        /* 0 */ {text::kMaxFontPixels + 1, 0, kSans},
        /* 1 */ {-text::kMaxFontPixels - 1, 0, kSans},
        /* 2 */ {20, text::kMaxFontPixels + 1, kSans},
        /* 3 */ {20, -text::kMaxFontPixels - 1, kSans},
        /* 4 */ {20, 0, long_name.c_str()},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // A fresh request for each row, so that only the value under test is out of range.
        text::FontSpec request;
        request.height = rows[i].height;
        request.width = rows[i].width;
        request.face = rows[i].face;
        EXPECT_EQ(text::OpenFont(request), nullptr) << i;
    }
    // The longest name a logical font holds is still asked for.
    EXPECT_NE(gditest::Open(long_name.substr(1).c_str(), 20), nullptr);
}

TEST_F(GdiText, AFontIsAskedOfGdiOnce) {
    text::Font* first = gditest::Open(kSans, 30);
    ASSERT_NE(first, nullptr);
    // Read after the first opening, so that only later requests count. In this build the counter
    // stands for requests to GDI, whatever its name says.
    const long lookups = text::testing::FontconfigLookups();
    EXPECT_EQ(gditest::Open(kSans, 30), first);
    EXPECT_EQ(text::testing::FontconfigLookups(), lookups);
    // Another weight is another font, which costs exactly one more request.
    EXPECT_NE(gditest::Open(kSans, 30, 700), first);
    EXPECT_EQ(text::testing::FontconfigLookups(), lookups + 1);
}

TEST_F(GdiText, ReleasedFontsLeaveNoGdiObjects) {
    text::Font* font = gditest::Open(kSerif, 30);
    ASSERT_NE(font, nullptr);
    Picture p(200, 200);
    // Escapements are tenths of a degree. Drawing in all four directions first makes the release
    // cover whatever those drawings created.
    for (int escapement : {0, 900, 1800, 2700})
        text::DrawText(*font, p.canvas(), 100, 100, escapement, u"Hg", 2, 0);
    // The handles are copied before the release, since font may not be read afterwards.
    HGDIOBJ face = font->face;
    // GetObjectType returns 0 for a handle that is no longer valid. Without this check that they
    // were live before, the zeros at the end would prove nothing.
    ASSERT_EQ(GetObjectType(face), static_cast<DWORD>(OBJ_FONT));
    HDC dc = text::MeasuringDC();
    ASSERT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    text::ReleaseFonts();
    EXPECT_EQ(GetObjectType(face), 0u);
    EXPECT_EQ(GetObjectType(dc), 0u);
}

// A leak of a GDI object per line drawn or character measured runs out of
// the process's handles long before the loop ends.
TEST_F(GdiText, DrawingsGiveTheirGdiObjectsBack) {
    text::Font* font = gditest::Open(kSans, 12);
    ASSERT_NE(font, nullptr);
    Picture p(40, 40);
    // Each pass draws once and measures once, 70000 operations in all, and takes the four
    // directions in turn.
    for (int i = 0; i < 35000; ++i) {
        text::DrawText(*font, p.canvas(), 20, 20, (i % 4) * 900, u"A", 1, 0);
        // U+1D400 needs two UTF-16 units, so it cannot go through GDI calls that take one 16-bit
        // character.
        text::AbcWidths abc{};
        ASSERT_TRUE(text::CharAbcWidths(*font, U'\U0001D400', &abc)) << i;  // measured by its ink
    }
    // DrawText's outcome is not checked in the loop, so running out of handles there would show
    // only as missing ink. A last drawing on a clean picture proves that text still appears.
    Picture last(40, 40);
    text::DrawText(*font, last.canvas(), 5, 5, 0, u"H", 1, 0);
    EXPECT_FALSE(gditest::InkBox(last).empty());
}

TEST_F(GdiText, ATextMeasuresTheSumOfItsAdvances) {
    for (const char* face : {kSans, kSerif}) {
        text::Font* font = gditest::Open(face, -36);
        ASSERT_NE(font, nullptr) << face;
        const int height = text::Metrics(*font).height;
        const text::Extent one = text::MeasureText(*font, u"H", 1);
        const text::Extent three = text::MeasureText(*font, u"HHH", 3);
        EXPECT_GT(one.width, 0) << face;
        // Exact equality: neither kerning nor rounding may creep in between equal letters.
        EXPECT_EQ(three.width, 3 * one.width) << face;
        EXPECT_EQ(one.height, height) << face;
        // An empty text has no width but keeps the height of a line.
        const text::Extent none = text::MeasureText(*font, u"", 0);
        EXPECT_EQ(none.width, 0) << face;
        EXPECT_EQ(none.height, height) << face;
        text::AbcWidths abc;
        ASSERT_TRUE(text::CharAbcWidths(*font, U'H', &abc)) << face;
        // The three widths must add up to the advance that MeasureText reports, otherwise ink
        // positions worked out from them would drift from the text.
        EXPECT_EQ(abc.a + abc.b + abc.c, one.width) << face;
        EXPECT_GT(abc.b, 0) << face;
        // One past the last Unicode code point, 0x10FFFF.
        EXPECT_FALSE(text::CharAbcWidths(*font, 0x110000, &abc)) << face;
        EXPECT_FALSE(text::CharAbcWidths(*font, U'H', nullptr)) << face;
    }
}

// "H" and "I" stand on the baseline, between their A and C widths, below
// the internal leading.
TEST_F(GdiText, TheInkLiesWhereTheMetricsPutIt) {
    struct Row {
        const char* face;
        int height;
        char16_t character;
        int x, y;
    } rows[] = {
        /* 0 */ {kSans, -40, u'H', 10, 5},  /* 1 */ {kSerif, -40, u'H', 3, 0},  /* 2 */ {kSans, 24, u'I', 0, 9},
        /* 3 */ {kSerif, 60, u'I', 20, 2},  /* 4 */ {kSans, -12, u'H', 1, 1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        text::Font* font = gditest::Open(r.face, r.height);
        ASSERT_NE(font, nullptr) << i;
        const text::FontMetrics& m = text::Metrics(*font);
        text::AbcWidths abc;
        ASSERT_TRUE(text::CharAbcWidths(*font, r.character, &abc)) << i;
        // A single character is passed by address with length 1; there is no terminator behind it.
        const text::Extent e = text::MeasureText(*font, &r.character, 1);
        // The margin of 10 leaves room for ink that strays past the cell, which a tight canvas
        // would cut off unseen.
        Picture p(r.x + e.width + 10, r.y + e.height + 10);
        text::DrawText(*font, p.canvas(), r.x, r.y, 0, &r.character, 1, 0);
        const gditest::Box ink = gditest::InkBox(p);
        ASSERT_FALSE(ink.empty()) << i;
        // The row above the baseline: with y 5 and an ascent of 36 the lowest ink is in row 40.
        EXPECT_EQ(ink.bottom, r.y + m.ascent - 1) << i << "\n" << gditest::Drawing(p);
        // B is the outline's box rounded outwards: the dots drawn lie in it.
        EXPECT_GE(ink.left, r.x + abc.a) << i << "\n" << gditest::Drawing(p);
        EXPECT_LE(ink.right, r.x + abc.a + abc.b - 1) << i << "\n" << gditest::Drawing(p);
        // Because B is rounded outwards, the ink may be up to 4 dots narrower.
        EXPECT_GE(ink.right - ink.left + 1, abc.b - 4) << i << "\n" << gditest::Drawing(p);
        EXPECT_GE(ink.top, r.y + m.height - m.em) << i;  // within the em
        // Puts the top of the letter at least half an em above the baseline: with y 5, ascent 36
        // and em 40 it lies in row 21 or higher.
        EXPECT_LE(ink.top, r.y + m.ascent - m.em / 2) << i;  // a capital's height
        // One corner dot of the ink is sampled: smoothed text would tend to show grey at such an
        // edge.
        EXPECT_EQ(p.at(ink.left, ink.bottom), 0u) << i;  // black, not grey: no smoothing
    }
}

// The upright line is the reference. It is turned as a picture and compared with what GDI draws at
// each escapement, so the position and the shape of every dot count.
TEST_F(GdiText, QuarterTurnsAreTheUprightLineTurned) {
    struct Row {
        const char* face;
        int height;
        bool italic;
        const char16_t* line;
    } rows[] = {
        /* 0 */ {kSans, -30, false, u"Hg1"},
        /* 1 */ {kSerif, 41, false, u"Wiley fjord"},
        /* 2 */ {kSerif, -17, true, u"Ag"},
        /* 3 */ {kSans, 16, false, u"x"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        text::Font* font = gditest::Open(rows[i].face, rows[i].height, 400, rows[i].italic);
        ASSERT_NE(font, nullptr) << i;
        const std::size_t n = gditest::Length(rows[i].line);
        const text::Extent e = text::MeasureText(*font, rows[i].line, n);
        const int w = e.width, h = e.height;
        // The canvas is exactly the measured cell, so that its turned picture has the size of the
        // turned canvas.
        Picture upright(w, h);
        text::DrawText(*font, upright.canvas(), 0, 0, 0, rows[i].line, n, 0);
        // Two blank pictures would be equal too, so the reference must have ink.
        ASSERT_FALSE(gditest::InkBox(upright).empty()) << i;
        // The point is the unturned cell's top-left corner.
        struct Turn {
            // A quarter turn to the left brings the cell's top-left corner to the bottom left: the
            // canvas is h wide and w high and the point is 0,w. After a half turn it is w,h, and
            // after three quarters h,0.
            int escapement, width, height, x, y;
        } turns[] = {{900, h, w, 0, w}, {1800, w, h, w, h}, {2700, h, w, h, 0}};
        // q counts the quarter turns to the left, so q 2 pairs with the escapement 1800.
        for (int q = 1; q <= 3; ++q) {
            const Turn& t = turns[q - 1];
            Picture turned(t.width, t.height);
            text::DrawText(*font, turned.canvas(), t.x, t.y, t.escapement, rows[i].line, n, 0);
            EXPECT_TRUE(gditest::SamePicture(gditest::TurnedLeft(upright, q), turned)) << i << " at " << t.escapement;
        }
    }
}

// A line drawn across the canvas edges gives the pixels of the same line
// drawn whole on a larger canvas.
TEST_F(GdiText, PixelsOutsideTheCanvasAreSkipped) {
    text::Font* font = gditest::Open(kSans, -28);
    ASSERT_NE(font, nullptr);
    const char16_t* line = u"HOLM";
    const text::Extent e = text::MeasureText(*font, line, 4);
    // The small canvas's origin lies at 300,300 of the large one, which leaves room on every side
    // for a line turned about its point.
    constexpr int kPad = 300;
    Picture whole(e.width + 2 * kPad, e.height + 2 * kPad);
    struct Row {
        int x, y, escapement, width, height;
    } rows[] = {
        /* 0 */ {-7, -3, 0, 40, 20},   /* 1 */ {5, 4, 0, e.width - 20, e.height - 9},
        /* 2 */ {-40, 10, 900, 30, 30}, /* 3 */ {12, 50, 1800, 40, 25},
        /* 4 */ {-100000, 0, 0, 30, 30}, /* 5 */ {0, 2000000000, 2700, 30, 30},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        Picture full(whole.width, whole.height);
        // Rows 4 and 5 lie too far away for the large canvas, and nothing of them can reach the
        // small one. Their reference is left blank.
        const bool away = r.x < -1000 || r.y > 1000;
        // Row 0 is drawn at 293,297 here and at -7,-3 on the small canvas.
        if (!away) text::DrawText(*font, full.canvas(), r.x + kPad, r.y + kPad, r.escapement, line, 4, 0);
        Picture expected(r.width, r.height);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) expected.pixels[y * r.width + x] = full.at(x + kPad, y + kPad);
        Picture part(r.width, r.height);
        // Row 5's y of 2000000000 is close to the largest int, so position sums that overflow
        // could bring ink back onto the canvas or fail altogether.
        text::DrawText(*font, part.canvas(), r.x, r.y, r.escapement, line, 4, 0);
        EXPECT_TRUE(gditest::SamePicture(expected, part)) << i;
    }
}

TEST_F(GdiText, TransparentTextKeepsThePixelsUnderItAndOpaqueTextPaintsItsCell) {
    text::Font* font = gditest::Open(kSerif, 30);
    ASSERT_NE(font, nullptr);
    const text::Extent e = text::MeasureText(*font, u"Ha", 2);
    // Three distinct colours tell text, painted background and untouched pixels apart.
    constexpr uint32_t kGreen = 0x00FF00, kRed = 0xFF0000, kBlue = 0x0000FF;
    for (bool opaque : {false, true}) {
        Picture p(e.width + 20, e.height + 20, kGreen);
        // A null background colour means transparent; a pointer to a colour paints the cell with
        // it.
        text::DrawText(*font, p.canvas(), 10, 10, 0, u"Ha", 2, kBlue, opaque ? &kRed : nullptr);
        int ink = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // The cell's right and bottom edges are exclusive: with a width of 40 it covers
                // columns 10 to 49.
                const bool in_cell = x >= 10 && x < 10 + e.width && y >= 10 && y < 10 + e.height;
                const uint32_t c = p.at(x, y);
                ink += c == kBlue;
                if (!in_cell) EXPECT_EQ(c, kGreen) << opaque << " " << x << "," << y;
                else EXPECT_TRUE(c == kBlue || c == (opaque ? kRed : kGreen)) << opaque << " " << x << "," << y;
            }
        // Without this a drawing that left no text at all would pass the pixel checks.
        EXPECT_GT(ink, 20) << opaque;
    }
}

TEST_F(GdiText, UnderlineAndStrikeOutCrossTheWholeLine) {
    for (int lines = 1; lines <= 2; ++lines) {
        text::FontSpec request;
        request.face = kSans;
        request.height = -30;
        // The first pass asks for the underline alone and the second for the strike-out alone, so
        // neither can stand in for the other.
        request.underline = lines == 1;
        request.strike_out = lines == 2;
        text::Font* font = text::OpenFont(request);
        ASSERT_NE(font, nullptr);
        // The space between the letters has no ink of its own, so only a drawn rule can fill a row
        // from edge to edge.
        const text::Extent e = text::MeasureText(*font, u"o o", 3);
        Picture p(e.width, e.height);
        text::DrawText(*font, p.canvas(), 0, 0, 0, u"o o", 3, 0);
        int full_rows = 0;
        for (int y = 0; y < p.height; ++y) {
            bool full = true;
            for (int x = 0; x < p.width; ++x) full = full && p.ink(x, y);
            full_rows += full;
        }
        // The thickness of the rule depends on the font, so one full row is enough.
        EXPECT_GE(full_rows, 1) << lines << "\n" << gditest::Drawing(p);
    }
}

}  // namespace
