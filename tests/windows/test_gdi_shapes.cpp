// Ellipses and lines drawn by GDI: the ink stays in the shape's box, the
// outline inside it, and an ellipse is symmetric.
#include <gtest/gtest.h>

#include <string>

#include "platform/raster.h"
#include "platform/shapes.h"

namespace raster = lqrx::raster;
namespace shapes = lqrx::shapes;

namespace {

// Draws ellipses and lines on a raster::Surface and reads the pixels back. Curves and slanted
// thick lines are checked by properties (box, symmetry, pen width, inked points), one-dot lines by
// exact pictures. Surface widths are rounded up to a multiple of 8, 33 to 40 for example, so a
// surface can be wider than the shape's box and ExpectInkInBox can catch ink that spills to the
// right. Drawing turns a surface into text, both for the exact comparison and for failure
// messages.
int RoundUpToByte(int v) { return (v + 7) / 8 * 8; }

// Any colour but white counts as ink, so a wrong colour is still seen here and reported by
// ExpectInkInBox.
bool Ink(const raster::Surface& s, int x, int y) { return s.Pixel(x, y) != raster::kWhite; }

// Covers the whole surface, the columns added by rounding included: a box 6 wide gives rows of 8
// characters.
std::string Drawing(const raster::Surface& s) {
    std::string out;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) out += Ink(s, x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Ink only inside [0, width) x [0, height), and only black.
void ExpectInkInBox(const raster::Surface& s, int width, int height, const std::string& what) {
    // Walks the surface, not the box, as stray ink would lie between the two.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const raster::Colour c = s.Pixel(x, y);
            if (c == raster::kWhite) continue;
            EXPECT_EQ(c, raster::kBlack) << what << " at " << x << "," << y;
            EXPECT_TRUE(x < width && y < height) << what << " at " << x << "," << y << "\n" << Drawing(s);
        }
}

// The table includes the edge cases of a single dot (row 5) and of a pen thicker than the box is
// high (row 6).
TEST(GdiShapes, EllipsesStayInTheirBoxAreSymmetricAndTheOutlineLiesInside) {
    struct Row {
        int width, height, pen;
    } rows[] = {
        /* 0 */ {100, 50, 3}, /* 1 */ {33, 17, 1}, /* 2 */ {8, 8, 2},   /* 3 */ {64, 64, 10},
        /* 4 */ {21, 40, 5},  /* 5 */ {1, 1, 1},   /* 6 */ {30, 12, 20}, /* 7 */ {203, 97, 7},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        for (bool fill : {false, true}) {
            const std::string what = std::to_string(i) + (fill ? " filled" : " outline");
            raster::Surface s;
            // Each drawing gets a surface of its own; ink left by the outline would otherwise hide
            // gaps in the filled shape.
            ASSERT_TRUE(s.Create(RoundUpToByte(r.width), r.height));
            ASSERT_EQ(shapes::Ellipse(s, r.width, r.height, r.pen, fill), shapes::Result::Ok) << what;
            ExpectInkInBox(s, r.width, r.height, what);
            // It touches every side of its box.
            bool left = false, right = false, top = false, bottom = false;
            // The last column is width - 1 of the shape, not of the surface.
            for (int y = 0; y < r.height; ++y) left |= Ink(s, 0, y), right |= Ink(s, r.width - 1, y);
            for (int x = 0; x < r.width; ++x) top |= Ink(s, x, 0), bottom |= Ink(s, x, r.height - 1);
            EXPECT_TRUE(left && right && top && bottom) << what << "\n" << Drawing(s);
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x) {
                    // Column x mirrors to width - 1 - x: with width 33, column 0 pairs with 32 and
                    // column 16 with itself.
                    EXPECT_EQ(Ink(s, x, y), Ink(s, r.width - 1 - x, y)) << what << " at " << x << "," << y;
                    EXPECT_EQ(Ink(s, x, y), Ink(s, x, r.height - 1 - y)) << what << " at " << x << "," << y;
                }
            // Across the middle row: a filled ellipse is one run, an outline
            // is `pen` dots on each side (the whole row when the pen meets
            // itself).
            const int mid = r.height / 2;
            // Counts from the left edge to the first white dot. The right side needs no count,
            // since the symmetry checks cover it.
            int run = 0;
            while (run < r.width && Ink(s, run, mid)) ++run;
            // Row 6 has 2 * 20 >= 30, so its outline fills the row; row 3 has 2 * 10 < 64, so its
            // run must be 10.
            if (fill || 2 * r.pen >= r.width) {
                EXPECT_EQ(run, r.width) << what << "\n" << Drawing(s);
            } else {
                EXPECT_EQ(run, r.pen) << what << "\n" << Drawing(s);
            }
        }
    }
}

// The end points may lie outside the box: row 0 ends at 100,50 in a box of 100 by 50, and row 4
// starts at 12,12 in one of 10 by 10.
TEST(GdiShapes, LinesRunFromTheirFirstPointAndStayInTheirBox) {
    struct Row {
        int width, height, pen, x0, y0, x1, y1;
    } rows[] = {
        /* 0 */ {100, 50, 1, 1, 1, 100, 50},  /* 1 */ {100, 50, 4, 2, 2, 98, 48},
        /* 2 */ {40, 80, 9, 35, 5, 5, 76},    /* 3 */ {17, 3, 3, 2, 2, 15, 2},
        /* 4 */ {10, 10, 30, 12, 12, 2, 2},   /* 5 */ {50, 50, 1, 0, 0, 49, 49},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const std::string what = std::to_string(i);
        raster::Surface s;
        ASSERT_TRUE(s.Create(RoundUpToByte(r.width), r.height));
        ASSERT_EQ(shapes::Line(s, r.width, r.height, r.x0, r.y0, r.x1, r.y1, r.pen), shapes::Result::Ok) << what;
        ExpectInkInBox(s, r.width, r.height, what);
        // Skips row 4, whose first point is off the surface; its middle, 7,7, is still checked
        // below.
        if (r.x0 < r.width && r.y0 < r.height) {
            EXPECT_TRUE(Ink(s, r.x0, r.y0)) << what << "\n" << Drawing(s);
        }
        // The middle of the line is inked.
        EXPECT_TRUE(Ink(s, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2)) << what << "\n" << Drawing(s);
    }
}

TEST(GdiShapes, StraightLinesCoverTheirPixels) {
    struct Row {
        int width, height, pen, x0, y0, x1, y1;
        // Rows of 8 characters, since the widths 6, 8 and 5 all round to 8, each ended by a
        // newline as Drawing writes them.
        const char* picture;
    } rows[] = {
        // One dot wide: every pixel from the first point on, the last one
        // left out (GDI's rule for lines).
        {6, 6, 1, 0, 0, 5, 5,
         "#.......\n"
         ".#......\n"
         "..#.....\n"
         "...#....\n"
         "....#...\n"
         "........\n"},
        {8, 3, 1, 1, 1, 7, 1,
         "........\n"
         ".######.\n"
         "........\n"},
        {5, 6, 1, 2, 5, 2, 0,
         "........\n"
         "..#.....\n"
         "..#.....\n"
         "..#.....\n"
         "..#.....\n"
         "..#.....\n"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        raster::Surface s;
        ASSERT_TRUE(s.Create(RoundUpToByte(r.width), r.height));
        ASSERT_EQ(shapes::Line(s, r.width, r.height, r.x0, r.y0, r.x1, r.y1, r.pen), shapes::Result::Ok) << i;
        // The last picture's line runs upwards from y 5 to y 0, so the dot left out is the top
        // one.
        EXPECT_EQ(Drawing(s), r.picture) << i;
    }
}

// A pen of 3 centred on y 5 must cover exactly rows 4, 5 and 6.
TEST(GdiShapes, AThickLineIsPenWideAcrossItsLength) {
    raster::Surface s;
    ASSERT_TRUE(s.Create(24, 11));
    ASSERT_EQ(shapes::Line(s, 24, 11, 3, 5, 20, 5, 3), shapes::Result::Ok);
    // The line runs from x 3 to x 20; staying two columns away from both ends keeps the shape of
    // its ends out of the check.
    for (int x = 5; x <= 18; ++x) {
        int ink = 0;
        for (int y = 0; y < 11; ++y) ink += Ink(s, x, y);
        EXPECT_EQ(ink, 3) << x << "\n" << Drawing(s);
        EXPECT_TRUE(Ink(s, x, 4) && Ink(s, x, 5) && Ink(s, x, 6)) << x << "\n" << Drawing(s);
    }
}

// Create is not called here, so the surface has no pixels. The ellipse answers NoFill even for an
// outline, the line NoPen.
TEST(GdiShapes, AnEmptySurfaceIsRefusedNotDrawn) {
    raster::Surface s;
    EXPECT_EQ(shapes::Ellipse(s, 10, 10, 1, false), shapes::Result::NoFill);
    EXPECT_EQ(shapes::Ellipse(s, 10, 10, 1, true), shapes::Result::NoFill);
    EXPECT_EQ(shapes::Line(s, 10, 10, 0, 0, 9, 9, 1), shapes::Result::NoPen);
}

}  // namespace

namespace {

// Every drawing gives its GDI objects back: a leak of one per drawing runs
// out of the process's handles long before the loop ends.
TEST(GdiShapes, DrawingsGiveTheirGdiObjectsBack) {
    // More than the 65536 values a 16-bit handle index can take, so even one object lost per pass
    // would make a drawing fail.
    constexpr int kDrawings = 70000;
    raster::Surface s;
    ASSERT_TRUE(s.Create(8, 8));
    for (int i = 0; i < kDrawings; ++i) {
        // Pens 1 to 3 and both fill modes combine to six cases, repeated every six passes.
        ASSERT_EQ(shapes::Ellipse(s, 8, 8, 1 + i % 3, i % 2 == 0), shapes::Result::Ok) << i;
        ASSERT_EQ(shapes::Line(s, 8, 8, 0, 0, 7, 7, 1 + i % 3), shapes::Result::Ok) << i;
    }
}

}  // namespace
