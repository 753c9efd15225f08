// Diagonal lines and ellipses drawn on the host and sent as graphics.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "frame/job_state.h"
#include "graphic_image.h"

using lqrx::Job;
using lqrxtest::FieldBytes;
using lqrxtest::Graphic;
using lqrxtest::QueuedGraphic;

namespace {

// Draws diagonals and ellipses through the exports and checks the resulting graphics pixel by
// pixel. The helpers empty the job queue, draw one shape and decode the queued download into a
// Graphic. The field record that places the shape goes into a separate buffer, which the helpers
// leave alone. Further tests cover refused arguments, the reference device the shapes are drawn
// against, and the absence of trace records.
class Shapes : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }
    Graphic Diagonal(int width, int height, int thickness, int direction) {
        // QueuedGraphic() has to find this drawing alone, so the queue is emptied first.
        Job().JobBuffer.length = 0;
        EXPECT_EQ(K_Draw_Diagonal(1, 10, 20, width, height, thickness, direction, "D1"), 0);
        auto g = QueuedGraphic();
        EXPECT_TRUE(g);
        // EXPECT_TRUE does not end the helper, so a failed decode returns an empty Graphic instead
        // of dereferencing nothing.
        return g ? *g : Graphic{};
    }
    Graphic Ellipse(int width, int height, int thickness, int fill) {
        Job().JobBuffer.length = 0;
        EXPECT_EQ(K_Draw_Ellipse(2, 10, 20, width, height, thickness, fill, "E1"), 0);
        auto g = QueuedGraphic();
        EXPECT_TRUE(g);
        return g ? *g : Graphic{};
    }
};

TEST_F(Shapes, Records) {
    Diagonal(100, 50, 3, 0);
    // Memory mode 1, used by Diagonal(), gives the letter A in both commands; mode 2, used by
    // Ellipse(), gives B below.
    EXPECT_BYTES(QueuedGraphic()->head, "\x02xAGD1\r\n\x02IAPD1\r");
    Ellipse(100, 50, 3, 0);
    EXPECT_BYTES(QueuedGraphic()->head, "\x02xBGE1\r\n\x02IBPE1\r");
    // Both field records are still there because only the job queue was emptied between the
    // drawings. The second coordinate, 0020, is written ahead of the first, 0010.
    EXPECT_BYTES(FieldBytes(), "1Y1100000200010D1\r\n1Y1100000200010E1\r\n");
    EXPECT_TRUE(messages.empty());
}

TEST_F(Shapes, DiagonalEndsArePulledInByHalfThePen) {
    const Graphic down = Diagonal(100, 50, 3, 0);
    // The width is rounded up to whole bytes: 100 pixels need 13 bytes, which is 104 pixels. The
    // height is not rounded.
    EXPECT_EQ(down.width(), 104);
    EXPECT_EQ(down.height(), 50);
    // Bytes 8 and 9 of a PCX header hold the last column, low byte first, so a width of 104 reads
    // as 103.
    EXPECT_EQ(down.pcx.header[8] | down.pcx.header[9] << 8, 103);
    EXPECT_TRUE(down.Black(2, 2));
    EXPECT_TRUE(down.Black(99, 49));
    EXPECT_TRUE(down.Black(50, 25));
    EXPECT_FALSE(down.Black(0, 0));
    EXPECT_FALSE(down.Black(99, 0));
    EXPECT_FALSE(down.Black(0, 49));
    // The right and bottom limits are exclusive: this counts columns 100 to 103 over all 50 rows.
    EXPECT_EQ(down.BlackCount(100, 0, 104, 50), 0);  // the rounding columns

    // Direction 1 mirrors the line, which now runs from the bottom left to the top right; rows
    // count downwards.
    const Graphic up = Diagonal(100, 50, 3, 1);
    EXPECT_TRUE(up.Black(99, 2));
    EXPECT_TRUE(up.Black(2, 49));
    EXPECT_FALSE(up.Black(2, 2));
    EXPECT_FALSE(up.Black(99, 49));

    // A one-pixel pen starts one pixel in from the corner.
    const Graphic thin = Diagonal(100, 50, 1, 0);
    EXPECT_TRUE(thin.Black(1, 1));
    EXPECT_FALSE(thin.Black(0, 0));
    EXPECT_FALSE(thin.Black(1, 0));
    EXPECT_FALSE(thin.Black(0, 1));
    // A line falling 50 rows over 100 columns covers about two pixels in a row; row 10 is the one
    // counted.
    EXPECT_LE(thin.BlackCount(0, 10, 104, 11), 3);  // thin: a pixel or two a row

    // A thicker pen draws more ink, and a width of 64 is not rounded.
    EXPECT_GT(Diagonal(100, 50, 9, 0).BlackCount(), 2 * down.BlackCount());
    EXPECT_EQ(Diagonal(64, 10, 1, 0).width(), 64);
}

TEST_F(Shapes, EllipseFilledAndHollow) {
    const Graphic solid = Ellipse(100, 50, 3, 1);
    const Graphic ring = Ellipse(100, 50, 3, 0);
    for (const Graphic* g : {&solid, &ring}) {
        EXPECT_EQ(g->width(), 104);
        EXPECT_EQ(g->height(), 50);
        EXPECT_FALSE(g->Black(0, 0));
        EXPECT_FALSE(g->Black(99, 49));
        EXPECT_EQ(g->BlackCount(100, 0, 104, 50), 0);
        // The outline stays inside the box and touches its sides.
        EXPECT_TRUE(g->Black(0, 25));
        EXPECT_TRUE(g->Black(99, 25));
        EXPECT_TRUE(g->Black(50, 0));
        EXPECT_TRUE(g->Black(50, 49));
    }
    EXPECT_TRUE(solid.Black(50, 25));
    EXPECT_FALSE(ring.Black(50, 25));
    // The ring is the pen wide: three pixels on the horizontal axis.
    EXPECT_EQ(ring.BlackCount(0, 25, 50, 26), 3);
    // By area the solid ellipse has about 3900 pixels and the three-pixel ring about 680, well
    // clear of the factor of three.
    EXPECT_GT(solid.BlackCount(), 3 * ring.BlackCount());
    // A pen wider than the shape fills it.
    EXPECT_EQ(Ellipse(20, 10, 30, 0).pcx.rows, Ellipse(20, 10, 30, 1).pcx.rows);
}

TEST_F(Shapes, ArgumentErrors) {
    struct Row {
        // The one flag column serves as direction for the diagonal and as fill for the ellipse;
        // both take only 0 and 1, so row 9 is refused by both.
        int mem_mode, x, y, width, height, thickness, flag;
        const char* id;
    } rows[] = {
        /* 0 */ {1, -1, 0, 10, 10, 1, 0, "S"},
        /* 1 */ {1, 0, -1, 10, 10, 1, 0, "S"},
        /* 2 */ {1, 0, 0, 10, 10, 1, 0, nullptr},
        /* 3 */ {1, 0, 0, 10, 10, 1, 0, ""},
        /* 4 */ {3, 0, 0, 10, 10, 1, 0, "S"},
        /* 5 */ {0, 0, 0, 10, 10, 1, 0, "S"},
        /* 6 */ {1, 0, 0, 0, 10, 1, 0, "S"},
        /* 7 */ {1, 0, 0, 10, 0, 1, 0, "S"},
        /* 8 */ {1, 0, 0, 10, 10, 0, 0, "S"},
        /* 9 */ {1, 0, 0, 10, 10, 1, 2, "S"},
        /* 10 */ {1, 10000, 0, 10, 10, 1, 0, "S"},
        /* 11 */ {1, 0, 0, 40000, 10, 1, 0, "S"},
        /* 12 */ {1, 0, 0, 30000, 30000, 1, 0, "S"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        messages.clear();
        EXPECT_EQ(K_Draw_Diagonal(r.mem_mode, r.x, r.y, r.width, r.height, r.thickness, r.flag, r.id), 2101) << i;
        EXPECT_EQ(K_Draw_Ellipse(r.mem_mode, r.x, r.y, r.width, r.height, r.thickness, r.flag, r.id), 2121) << i;
        // An ASSERT, because the next lines index both messages.
        ASSERT_EQ(messages.size(), 2u) << i;
        EXPECT_EQ(messages[0], (lqrxtest::Message{101, "K_Draw_Diagonal()", "The argument is error.", 2})) << i;
        EXPECT_EQ(messages[1].caption, "K_Draw_Ellipse()") << i;
        EXPECT_EQ(Job().JobBuffer.length, 0u) << i;
        EXPECT_EQ(Job().FieldBuffer.length, 0u) << i;
    }
    // No upper bound on the pen.
    EXPECT_EQ(K_Draw_Diagonal(1, 0, 0, 10, 10, 50, 1, "S"), 0);
}

// The shapes are drawn against the job's reference device: made on first
// use, its failure passed through unchanged with nothing queued; one the
// application hands in is used as it is.
TEST_F(Shapes, ReferenceDevice) {
    for (int shape = 0; shape < 2; ++shape) {
        messages.clear();
        // The single failure hits the creation of the reference device, as message 400 below
        // shows.
        lqrx::testing::FailAllocations(1);
        const int rc = shape == 0 ? K_Draw_Diagonal(1, 0, 0, 10, 10, 1, 0, "S")
                                  : K_Draw_Ellipse(1, 0, 0, 10, 10, 1, 0, "S");
        lqrx::testing::FailAllocations(0);
        EXPECT_EQ(rc, 3000) << shape;
        ASSERT_EQ(messages.size(), 1u) << shape;
        EXPECT_EQ(messages[0], (lqrxtest::Message{400, "On_CreatePrinterDC()",
                                                  "The default printer DC is created failed.", 2}))
            << shape;
        // No half-made device is kept, so the second shape has to create one again and meets the
        // same failure.
        EXPECT_EQ(Job().PrinterDC, nullptr) << shape;
        EXPECT_EQ(Job().JobBuffer.length, 0u) << shape;
        EXPECT_EQ(Job().FieldBuffer.length, 0u) << shape;
    }
    Diagonal(10, 10, 1, 0);
    EXPECT_NE(Job().PrinterDC, nullptr);
    // The flag tells a device made by the library from one the application handed in.
    EXPECT_EQ(Job().PrinterDCSupplied, 0);

    // The handle is the address of a plain int; what is checked is that pointer and flag are
    // unchanged after a drawing.
    int mine = 0;
    EXPECT_EQ(K_Set_PrinterDC(&mine), 1);
    Ellipse(10, 10, 1, 1);
    EXPECT_EQ(Job().PrinterDC, &mine);
    EXPECT_EQ(Job().PrinterDCSupplied, 1);
}

TEST_F(Shapes, NoTraceRecord) {
    EnableCommandLog();
    Diagonal(10, 10, 1, 0);
    Ellipse(10, 10, 1, 0);
    // The log is switched on and both calls succeed, so an empty log means that the shapes write
    // no record at all.
    EXPECT_EQ(CommandLog(), "");
}

}  // namespace
