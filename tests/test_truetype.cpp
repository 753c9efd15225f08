// TrueType text as graphics: records, image geometry, the font attributes,
// the reference device and the errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "frame/job_state.h"
#include "graphic_image.h"
#include "platform/device_context.h"
#include "platform/text_layer.h"
#include "text/font_to_graphic.h"

using lqrx::Job;
using lqrxtest::FieldBytes;
using lqrxtest::Graphic;
using lqrxtest::JobBytes;
using lqrxtest::QueuedGraphic;

namespace {

class TrueType : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }
    // Renders through K_Prn_Text_TrueType and decodes the queued image.
    Graphic Render(const char* data, int size = 30, int spin = 1, int weight = 400, const char* face = nullptr,
                   int italic = 0, int underline = 0, int strike = 0) {
        Job().JobBuffer.length = 0;
        Job().FieldBuffer.length = 0;
        EXPECT_EQ(K_Prn_Text_TrueType(0, 0, size, face, spin, weight, italic, underline, strike, "T", data, 1), 0);
        auto graphic = QueuedGraphic();
        EXPECT_TRUE(graphic.has_value());
        return graphic ? *graphic : Graphic{};
    }
    // Width and height of a line as the renderer measures it.
    lqrx::text::Extent Measure(const char16_t* text, int size = 30, int weight = 400) {
        lqrx::text::FontSpec request;
        request.height = size;
        request.weight = weight;
        lqrx::text::Font* font = lqrx::text::OpenFont(request);
        EXPECT_NE(font, nullptr);
        return font ? lqrx::text::MeasureText(*font, text, std::char_traits<char16_t>::length(text))
                    : lqrx::text::Extent{};
    }
};

TEST_F(TrueType, RecordsOfOneCall) {
    ASSERT_EQ(K_Prn_Text_TrueType(50, 120, 30, nullptr, 1, 0, 0, 0, 0, "T1", "ABC", 1), 0);
    auto graphic = QueuedGraphic();
    ASSERT_TRUE(graphic);
    EXPECT_BYTES(graphic->head, "\x02xAGT1\r\n\x02IAPT1\r");
    EXPECT_BYTES(FieldBytes(), "1Y1100001200050T1\r\n");
    // Nothing follows the image.
    const auto& scratch = Job().ScratchBuffer;
    EXPECT_EQ(JobBytes().size(), graphic->head.size() + scratch.length);

    ASSERT_EQ(K_Prn_Text_TrueType(0, 0, 30, nullptr, 1, 0, 0, 0, 0, "A", "x", 2), 0);
    EXPECT_NE(JobBytes().find("\x02xBGA\r\n\x02IBPA\r"), std::string::npos);
    EXPECT_BYTES(FieldBytes(), "1Y1100001200050T1\r\n1Y1100000000000A\r\n");
    // The label carries the graphic ahead of the label header.
    const std::string label = PrintLabel();
    EXPECT_EQ(label.find("\x02xAGT1\r\n"), 0u);
    EXPECT_LT(label.find("\x02IBPA\r"), label.find("\x02L\r\n"));
}

TEST(TextGeometry, Table) {
    struct Row {
        int rotation, w, h;
        lqrx::TextGeometry expected;
    } rows[] = {
        /* 0 */ {1, 100, 30, {104, 31, 0, 0, 0, 1, 0}},
        /* 1 */ {0, 100, 30, {104, 31, 0, 0, 0, 1, 0}},
        /* 2 */ {2, 100, 30, {32, 101, 32, 0, -1, 0, 2700}},
        /* 3 */ {3, 100, 30, {104, 31, 104, 30, 0, -1, 1800}},
        /* 4 */ {4, 100, 30, {32, 101, 0, 100, 1, 0, 900}},
        /* 5 */ {1, 61, 20, {64, 21, 0, 0, 0, 1, 0}},
        /* 6 */ {1, 64, 20, {64, 21, 0, 0, 0, 1, 0}},
        /* 7 */ {1, 0, 20, {8, 21, 0, 0, 0, 1, 0}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto g = lqrx::GeometryFor(rows[i].rotation, rows[i].w, rows[i].h);
        const auto& e = rows[i].expected;
        EXPECT_EQ(g.surface_width, e.surface_width) << i;
        EXPECT_EQ(g.surface_height, e.surface_height) << i;
        EXPECT_EQ(g.x, e.x) << i;
        EXPECT_EQ(g.y, e.y) << i;
        EXPECT_EQ(g.step_x, e.step_x) << i;
        EXPECT_EQ(g.step_y, e.step_y) << i;
        EXPECT_EQ(g.escapement, e.escapement) << i;
    }
}

// The image of every rotation against the measured size of the text; ink in
// the text, white in the columns the rounding adds and in the extra row.
TEST_F(TrueType, ImageSizeFollowsTheMeasureInEveryRotation) {
    const auto e = Measure(u"Hxg");
    ASSERT_GT(e.width, 0);
    ASSERT_EQ(e.height, 30);
    const int rw = (e.width + 7) / 8 * 8, rh = (e.height + 7) / 8 * 8;
    struct Row {
        int spin, width, height;
    } rows[] = {
        /* 0 */ {0, rw, e.height + 1},
        /* 1 */ {1, rw, e.height + 1},
        /* 2 */ {2, rh, e.width + 1},
        /* 3 */ {3, rw, e.height + 1},
        /* 4 */ {4, rh, e.width + 1},
    };
    for (const Row& row : rows) {
        const Graphic g = Render("Hxg", 30, row.spin);
        ASSERT_EQ(g.width(), row.width) << row.spin;
        EXPECT_EQ(g.height(), row.height) << row.spin;
        EXPECT_EQ(g.pcx.bytes_per_line % 4, 0) << row.spin;
        EXPECT_GT(g.BlackCount(), 20) << row.spin;
        switch (row.spin) {
        case 0: case 1:
            EXPECT_EQ(g.BlackCount(e.width, 0, rw, g.height()), 0);
            EXPECT_EQ(g.BlackCount(0, e.height, rw, e.height + 1), 0);
            break;
        case 2:  // added columns on the left
            EXPECT_EQ(g.BlackCount(0, 0, rh - e.height, g.height()), 0);
            EXPECT_EQ(g.BlackCount(0, e.width, rh, e.width + 1), 0);
            break;
        case 3:
            EXPECT_EQ(g.BlackCount(0, 0, rw - e.width, g.height()), 0);
            EXPECT_EQ(g.BlackCount(0, e.height, rw, e.height + 1), 0);
            break;
        case 4:
            EXPECT_EQ(g.BlackCount(e.height, 0, rh, g.height()), 0);
            EXPECT_EQ(g.BlackCount(0, e.width, rh, e.width + 1), 0);
            break;
        }
    }
}

// Codes 2 and 4 are the quarter turns of code 1 and code 3 its half turn,
// pixel for pixel.
TEST_F(TrueType, RotationsAreExactTurns) {
    const auto e = Measure(u"Rot");
    const Graphic one = Render("Rot", 30, 1), two = Render("Rot", 30, 2), three = Render("Rot", 30, 3),
                  four = Render("Rot", 30, 4);
    const int rw = one.width(), rh = two.width();
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            const bool b = one.Black(x, y);
            ASSERT_EQ(two.Black(rh - 1 - y, x), b) << x << "," << y;
            ASSERT_EQ(three.Black(rw - 1 - x, e.height - 1 - y), b) << x << "," << y;
            ASSERT_EQ(four.Black(y, e.width - 1 - x), b) << x << "," << y;
        }
}

// One golden image per rotation code, in the face the setup installs for
// "Times New Roman" (Liberation Serif). Pixel-exact images depend a little
// on the rasteriser's version, so a few pixels may differ; the size may
// not. LQRX_UPDATE_GOLDEN=1 writes the images anew (as plain PBM text).
namespace golden {

std::string ToPbm(const Graphic& g) {
    std::ostringstream out;
    out << "P1\n" << g.width() << ' ' << g.height() << '\n';
    for (int y = 0; y < g.height(); ++y) {
        for (int x = 0; x < g.width(); ++x) out << (g.Black(x, y) ? '1' : '0');
        out << '\n';
    }
    return out.str();
}

struct Pbm {
    int width = 0, height = 0;
    std::vector<std::string> rows;
};

Pbm FromPbm(const std::string& text) {
    std::istringstream in(text);
    std::string magic;
    Pbm pbm;
    in >> magic >> pbm.width >> pbm.height;
    for (std::string row; in >> row;) pbm.rows.push_back(row);
    return pbm;
}

}  // namespace golden

TEST_F(TrueType, GoldenImagePerRotation) {
    lqrx::text::FontSpec request;
    request.height = 24;
    ASSERT_EQ(lqrx::text::Metrics(*lqrx::text::OpenFont(request)).family, "Liberation Serif");
    const bool update = std::getenv("LQRX_UPDATE_GOLDEN") != nullptr;
    for (int spin = 1; spin <= 4; ++spin) {
        const Graphic g = Render("Label\r\nAg", 24, spin);
        const std::string path = std::string(LQRX_TEST_DATA) + "/golden/truetype_spin" + std::to_string(spin) + ".pbm";
        if (update) lqrxtest::WriteFile(path, golden::ToPbm(g));
        const golden::Pbm want = golden::FromPbm(lqrxtest::ReadFile(path));
        ASSERT_EQ(g.width(), want.width) << path;
        ASSERT_EQ(g.height(), want.height) << path;
        ASSERT_EQ(want.rows.size(), static_cast<std::size_t>(want.height)) << path;
        int differ = 0, ink = 0;
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x) {
                const bool black = want.rows[y][x] == '1';
                ink += black;
                differ += black != g.Black(x, y);
            }
        EXPECT_GT(ink, 100) << path;
        EXPECT_LE(differ, ink / 50 + 4) << path << " differs in " << differ << " pixels:\n" << golden::ToPbm(g);
    }
    // Code 0 is code 1.
    EXPECT_EQ(golden::ToPbm(Render("Label\r\nAg", 24, 0)), golden::ToPbm(Render("Label\r\nAg", 24, 1)));
}

TEST_F(TrueType, LinesEndAtCrLfOnly) {
    const int cell = 30;
    struct Row {
        const char* text;
        int lines;
    } rows[] = {
        /* 0 */ {"AB", 1},
        /* 1 */ {"AB\r\n", 2},      // an empty last line, measured as "1"
        /* 2 */ {"A\r\n\r\nB", 3},  // an empty middle line
        /* 3 */ {"A\nB", 1},        // a lone LF is text
        /* 4 */ {"A\rB", 1},
        /* 5 */ {"A\r\nB\r\nC", 3},
    };
    for (const Row& row : rows) {
        const std::string copy = row.text;
        const Graphic g = Render(row.text, cell, 1);
        EXPECT_EQ(g.height(), row.lines * cell + 1) << row.text;
        EXPECT_EQ(copy, row.text);
    }
    // Code 0 stacks the lines downward like code 1; the second line's ink is
    // in the second cell.
    const Graphic zero = Render("A\r\nB", cell, 0), one = Render("A\r\nB", cell, 1);
    EXPECT_EQ(zero.pcx.rows, one.pcx.rows);
    EXPECT_GT(one.BlackCount(0, cell, one.width(), 2 * cell), 0);
    // Nothing is drawn for an empty last line.
    const Graphic trailing = Render("AB\r\n", cell, 1);
    EXPECT_EQ(trailing.BlackCount(0, cell, trailing.width(), 2 * cell + 1), 0);
    // Code 3 draws the first line at the bottom, upside down.
    const Graphic three = Render("A\r\n\r\n", cell, 3);
    EXPECT_GT(three.BlackCount(0, 2 * cell, three.width(), 3 * cell), 0);
    EXPECT_EQ(three.BlackCount(0, 0, three.width(), 2 * cell), 0);
}

TEST_F(TrueType, EmptyTextIsOneWhiteByteColumn) {
    const Graphic g = Render("", 30, 1);
    EXPECT_EQ(g.width(), 8);
    EXPECT_EQ(g.height(), Measure(u"1").height + 1);
    EXPECT_EQ(g.BlackCount(), 0);
    const Graphic turned = Render("", 30, 2);
    EXPECT_EQ(turned.width(), 32);
    EXPECT_EQ(turned.height(), 1);
}

TEST_F(TrueType, SizeAndWeightChangeTheMeasure) {
    const auto regular = Measure(u"Shipping label", 30, 400);
    const auto bold = Measure(u"Shipping label", 30, 700);
    const auto big = Measure(u"Shipping label", 60, 400);
    EXPECT_GT(bold.width, regular.width);
    EXPECT_GT(big.width, regular.width * 3 / 2);
    EXPECT_EQ(big.height, 60);
    EXPECT_GT(Render("Shipping", 30, 1, 700).BlackCount(), Render("Shipping", 30, 1, 400).BlackCount());
    // A negative height is the em height: the cell is taller than the em.
    lqrx::text::FontSpec em;
    em.height = -30;
    EXPECT_GT(lqrx::text::Metrics(*lqrx::text::OpenFont(em)).height, 30);
    // A width stretches the face to that average character width.
    lqrx::text::FontSpec narrow, wide;
    narrow.height = wide.height = 30;
    narrow.width = 8;
    wide.width = 24;
    const std::u16string text = u"Stretch";
    const int n = lqrx::text::MeasureText(*lqrx::text::OpenFont(narrow), text.data(), text.size()).width;
    const int w = lqrx::text::MeasureText(*lqrx::text::OpenFont(wide), text.data(), text.size()).width;
    EXPECT_GT(w, 2 * n);
    Job().JobBuffer.length = 0;
    ASSERT_EQ(K_Prn_Text_TrueType_W(0, 0, 30, 24, nullptr, 1, 0, 0, 0, 0, "W", "Stretch", 1), 0);
    EXPECT_EQ(QueuedGraphic()->width(), (w + 7) / 8 * 8);
}

TEST_F(TrueType, UnderlineAndStrikeOutAtTheFacesPositions) {
    const auto e = Measure(u"mmmm");
    const Graphic plain = Render("mmmm", 40, 1), under = Render("mmmm", 40, 1, 400, nullptr, 0, 1),
                  strike = Render("mmmm", 40, 1, 400, nullptr, 0, 0, 0x101);
    // A row full of ink across the whole text: below the baseline for the
    // underline, in the middle of the "m" for the strike-out.
    auto full_row = [&](const Graphic& g) {
        for (int y = 0; y < g.height(); ++y)
            if (g.BlackCount(0, y, e.width * 40 / 30 - 2, y + 1) == e.width * 40 / 30 - 2) return y;
        return -1;
    };
    EXPECT_EQ(full_row(plain), -1);
    const int u = full_row(under), s = full_row(strike);
    const int ascent = lqrx::text::Metrics(*lqrx::text::OpenFont({40, 0, 400, false, false, false, nullptr})).ascent;
    EXPECT_GT(u, ascent);
    EXPECT_GT(s, ascent / 3);
    EXPECT_LT(s, ascent);
    // Only the low byte counts.
    EXPECT_EQ(Render("mmmm", 40, 1, 400, nullptr, 0, 0x100).pcx.rows, plain.pcx.rows);
}

TEST_F(TrueType, ItalicSlantsTheText) {
    const Graphic upright = Render("III", 40, 1), italic = Render("III", 40, 1, 400, nullptr, 1);
    auto leftmost_ink = [](const Graphic& g, int y) {
        for (int x = 0; x < g.width(); ++x)
            if (g.Black(x, y)) return x;
        return -1;
    };
    // The top of an italic stem lies right of its foot.
    const int top = 12, foot = 30;
    EXPECT_EQ(leftmost_ink(upright, top), leftmost_ink(upright, foot));
    EXPECT_GT(leftmost_ink(italic, top), leftmost_ink(italic, foot));
}

TEST_F(TrueType, FacesByNameWithFallbacks) {
    auto family = [](const char* face, int weight = 400, bool italic = false) {
        lqrx::text::FontSpec request;
        request.height = 30;
        request.face = face;
        request.weight = weight;
        request.italic = italic;
        lqrx::text::Font* font = lqrx::text::OpenFont(request);
        return font ? lqrx::text::Metrics(*font).family : std::string("(none)");
    };
    EXPECT_EQ(family(nullptr), "Liberation Serif");
    EXPECT_EQ(family("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(family("Arial"), "Liberation Sans");
    EXPECT_EQ(family("Courier New"), "Liberation Mono");
    EXPECT_NE(family("No Such Face At All"), "(none)");
    lqrx::text::FontSpec bold{30, 0, 700, false, false, false, "Liberation Serif"};
    EXPECT_NE(lqrx::text::Metrics(*lqrx::text::OpenFont(bold)).file.find("Bold"), std::string::npos);
    EXPECT_FALSE(lqrx::text::Metrics(*lqrx::text::OpenFont(bold)).synthetic_bold);
    // A family without a bold face is emboldened.
    lqrx::text::FontSpec cjk{30, 0, 700, false, false, false, "WenQuanYi Micro Hei"};
    EXPECT_TRUE(lqrx::text::Metrics(*lqrx::text::OpenFont(cjk)).synthetic_bold);
    // Likewise a family without an italic face is slanted; one with it is not.
    lqrx::text::FontSpec cjk_italic{30, 0, 400, true, false, false, "WenQuanYi Micro Hei"};
    EXPECT_TRUE(lqrx::text::Metrics(*lqrx::text::OpenFont(cjk_italic)).synthetic_italic);
    lqrx::text::FontSpec serif_italic{30, 0, 400, true, false, false, "Liberation Serif"};
    EXPECT_FALSE(lqrx::text::Metrics(*lqrx::text::OpenFont(serif_italic)).synthetic_italic);
    EXPECT_NE(lqrx::text::Metrics(*lqrx::text::OpenFont(serif_italic)).file.find("Italic"), std::string::npos);

    // A Chinese text in a Latin face is drawn from a fallback face: full-width
    // ideographs, one em each, with ink.
    lqrx::text::FontSpec em{-40, 0, 400, false, false, false, "Liberation Serif"};
    lqrx::text::Font* font = lqrx::text::OpenFont(em);
    const std::u16string chinese = u"\u4E2D\u6587";
    EXPECT_NEAR(lqrx::text::MeasureText(*font, chinese.data(), chinese.size()).width, 80, 2);
    lqrx::text::AbcWidths abc;
    ASSERT_TRUE(lqrx::text::CharAbcWidths(*font, 0x4E2D, &abc));
    EXPECT_GT(abc.b, 20);
    EXPECT_NEAR(abc.a + abc.b + abc.c, 40, 1);
    Job().JobBuffer.length = 0;
    const unsigned char utf8[] = {0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87, 0};
    ASSERT_EQ(K_Prn_Text_TrueType_Uni(0, 0, 40, "Times New Roman", 1, 0, 0, 0, 0, "C", utf8, 3, 1), 0);
    EXPECT_GT(QueuedGraphic()->BlackCount(), 100);
}

// Scripts that need shaping: the text is shaped, and laid out in the order
// the bidirectional algorithm gives, before it is measured and drawn.
TEST_F(TrueType, ComplexScriptsAreShapedAndOrdered) {
    auto width = [](const char* face, const char16_t* text) {
        lqrx::text::FontSpec request{40, 0, 400, false, false, false, face};
        lqrx::text::Font* font = lqrx::text::OpenFont(request);
        EXPECT_NE(font, nullptr) << face;
        return font ? lqrx::text::MeasureText(*font, text, std::char_traits<char16_t>::length(text)).width : 0;
    };
    // `part` drawn alone appears in `whole` from column `at` on: its ink
    // there, give or take a few pixels of neighbours' ink.
    auto appears_at = [](const Graphic& whole, const Graphic& part, int at, int columns) {
        int differ = 0, ink = 0;
        for (int y = 0; y < part.height() && y < whole.height(); ++y)
            for (int x = 0; x < columns && at + x < whole.width(); ++x) {
                ink += part.Black(x, y);
                differ += part.Black(x, y) != whole.Black(at + x, y);
            }
        return ink > 20 && differ <= ink / 10;
    };
    const char* sans = "DejaVu Sans";
    // Hebrew reads right to left: the first letter stands at the right.
    const char16_t* bet = u"\u05D1";
    const char16_t* alef = u"\u05D0";
    const Graphic he = Render("\xD7\x90\xD7\x91", 40, 1, 400, sans);  // alef bet
    const Graphic he_bet = Render("\xD7\x91", 40, 1, 400, sans), he_alef = Render("\xD7\x90", 40, 1, 400, sans);
    EXPECT_TRUE(appears_at(he, he_bet, 0, width(sans, bet)));
    EXPECT_TRUE(appears_at(he, he_alef, width(sans, bet), width(sans, alef)));
    // A Hebrew word inside a Latin line keeps its own order; a Latin word
    // and digits inside a Hebrew line stand left of the Hebrew before them.
    const Graphic latin_line = Render("ab \xD7\x90\xD7\x91", 40, 1, 400, sans);
    EXPECT_TRUE(appears_at(latin_line, he, width(sans, u"ab "), width(sans, u"\u05D0\u05D1")));
    const Graphic ab = Render("ab", 40, 1, 400, sans), digits = Render("12", 40, 1, 400, sans);
    EXPECT_TRUE(appears_at(Render("\xD7\x90\xD7\x91 ab", 40, 1, 400, sans), ab, 0, width(sans, u"ab")));
    EXPECT_TRUE(appears_at(Render("\xD7\x90 12", 40, 1, 400, sans), digits, 0, width(sans, u"12")));
    // Arabic letters join: lam and alef make one ligature, narrower than
    // the two letters alone.
    EXPECT_LT(width(sans, u"\u0644\u0627"), width(sans, u"\u0644") + width(sans, u"\u0627"));
    // Devanagari: ka, virama and ssa make the conjunct ksha.
    const char* deva = "Lohit Devanagari";
    EXPECT_LT(width(deva, u"\u0915\u094D\u0937"), width(deva, u"\u0915") + width(deva, u"\u0937"));
    // A combining mark takes no room of its own and is drawn over its base.
    EXPECT_EQ(width(nullptr, u"e\u0301"), width(nullptr, u"e"));
    const Graphic e = Render("e", 40), e_acute = Render("e\xCC\x81", 40);
    EXPECT_GT(e_acute.BlackCount(), e.BlackCount() + 10);
    // Hebrew in a Latin face is drawn from a fallback face.
    EXPECT_GT(Render("\xD7\x90\xD7\x91", 40).BlackCount(), 100);
}

TEST_F(TrueType, RepeatedFaceAsksFontconfigOnce) {
    Render("warm", 30, 1, 400, "Liberation Sans");
    const long before = lqrx::text::testing::FontconfigLookups();
    for (int i = 0; i < 5; ++i) Render("again", 30, 1 + i % 4, 400, "Liberation Sans");
    Render("other size", 44, 1, 400, "Liberation Sans");
    EXPECT_EQ(lqrx::text::testing::FontconfigLookups(), before);
}

TEST_F(TrueType, ArgumentErrors) {
    const std::string face31(31, 'a'), face32(32, 'a');
    struct Row {
        int x, y;
        const char* face;
        int spin, weight;
        const char* id;
        const char* data;
        int mem_mode;
        int code;
        const char* caption;
    } rows[] = {
        /* 0 */ {-1, 0, nullptr, 1, 0, "T", "A", 1, 2421, "On_Text_TrueType()"},
        /* 1 */ {0, -1, nullptr, 1, 0, "T", "A", 1, 2421, "On_Text_TrueType()"},
        /* 2 */ {0, 0, nullptr, 1, 0, nullptr, "A", 1, 2421, "On_Text_TrueType()"},
        /* 3 */ {0, 0, nullptr, 1, 0, "", "A", 1, 2421, "On_Text_TrueType()"},
        /* 4 */ {0, 0, nullptr, 1, 0, "T", nullptr, 1, 2421, "On_Text_TrueType()"},
        /* 5 */ {0, 0, nullptr, 1, 0, "T", "A", 0, 2421, "On_Text_TrueType()"},
        /* 6 */ {0, 0, nullptr, 1, 0, "T", "A", 3, 2421, "On_Text_TrueType()"},
        /* 7 */ {10000, 0, nullptr, 1, 0, "T", "A", 1, 2421, "On_Text_TrueType()"},
        /* 8 */ {0, 10000, nullptr, 1, 0, "T", "A", 1, 2421, "On_Text_TrueType()"},
        /* 9 */ {0, 0, face32.c_str(), 1, 0, "T", "A", 1, 2421, "On_Text_TrueType()"},
        /* 10 */ {0, 0, nullptr, 5, 0, "T", "A", 1, 3020, "On_FontToGraphic()"},
        /* 11 */ {0, 0, nullptr, -1, 0, "T", "A", 1, 3020, "On_FontToGraphic()"},
        /* 12 */ {0, 0, nullptr, 1, 901, "T", "A", 1, 3021, "On_FontToGraphic()"},
        /* 13 */ {0, 0, nullptr, 1, -1, "T", "A", 1, 3021, "On_FontToGraphic()"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        messages.clear();
        EXPECT_EQ(K_Prn_Text_TrueType(r.x, r.y, 30, r.face, r.spin, r.weight, 0, 0, 0, r.id, r.data, r.mem_mode),
                  r.code)
            << i;
        ASSERT_EQ(messages.size(), 1u) << i;
        EXPECT_EQ(messages[0].id, 101) << i;
        EXPECT_EQ(messages[0].caption, r.caption) << i;
        EXPECT_EQ(Job().JobBuffer.length, 0u) << i;
        EXPECT_EQ(Job().FieldBuffer.length, 0u) << i;
    }
    // The limits themselves are accepted.
    EXPECT_EQ(K_Prn_Text_TrueType(9999, 9999, 30, face31.c_str(), 1, 900, 0, 0, 0, "T", "A", 1), 0);
    EXPECT_NE(FieldBytes().find("1Y1100099999999T"), std::string::npos);
    // Without a job nothing is rendered.
    K_ClosePrn();
    EXPECT_EQ(K_Prn_Text_TrueType(0, 0, 30, nullptr, 1, 0, 0, 0, 0, "T", "A", 1), 2421);
}

TEST_F(TrueType, TraceRecords) {
    EnableCommandLog();
    EXPECT_EQ(K_Prn_Text_TrueType(1, 2, 30, nullptr, 5, 400, 1, 0, 0, "T", "ab", 1), 3020);
    EXPECT_EQ(K_Prn_Text_TrueType_W(1, 2, 30, 12, "Arial", 1, 400, 0, 1, 0, "W", "cd", 2), 0);
    EXPECT_BYTES(CommandLog(),
                 "K_Prn_Text_TrueType()\r\n\tx: 1\r\n\ty: 2\r\n\tFSize: 30\r\n\tFType: (NULL)\r\n\tFspin: 5\r\n"
                 "\tFWeight: 400\r\n\tFItalic: 1\r\n\tFUnline: 0\r\n\tFStrikeOut: 0\r\n\tid_name: T\r\n"
                 "\tdata: ab\r\n\tmem_mode: 1\r\n"
                 "K_Prn_Text_TrueType_W()\r\n\tx: 1\r\n\ty: 2\r\n\tFHeight: 30\r\n\tFWidth: 12\r\n"
                 "\tFType: Arial\r\n\tFspin: 1\r\n\tFWeight: 400\r\n\tFItalic: 0\r\n\tFUnline: 1\r\n"
                 "\tFStrikeOut: 0\r\n\tid_name: W\r\n\tdata: cd\r\n\tmem_mode: 2\r\n");
}

TEST_F(TrueType, LongTextsAreNotCut) {
    // Far more than any fixed line buffer would hold, on one line and on many.
    std::string one(3000, 'i');
    Render(one.c_str(), 8, 1);
    EXPECT_GT(QueuedGraphic()->width(), 3000);
    std::string many;
    for (int i = 0; i < 150; ++i) many += "line\r\n";
    many += "end";
    EXPECT_EQ(Render(many.c_str(), 10, 1).height(), 151 * 10 + 1);
    // An image no surface can hold is refused, not cut.
    std::string huge(40000, 'W');
    Job().JobBuffer.length = 0;
    EXPECT_EQ(K_Prn_Text_TrueType(0, 0, 30, nullptr, 1, 0, 0, 0, 0, "T", huge.c_str(), 1), 2421);
    EXPECT_EQ(Job().JobBuffer.length, 0u);
    EXPECT_EQ(K_Prn_Text_TrueType(0, 0, 100000, nullptr, 1, 0, 0, 0, 0, "T", "A", 1), 2421);
}

TEST_F(TrueType, NarrowTextInTheLocalesCharacterSet) {
    // The C locale names no character set: UTF-8.
    std::u16string out;
    lqrx::text::NarrowToUtf16("A\xC3\xA9\xE4\xB8\xAD\xFF", 7, out);
    EXPECT_EQ(out, u"A\u00E9\u4E2D\uFFFD");
    lqrx::text::NarrowToUtf16("\xF0\x9F\x98\x80", 4, out);
    EXPECT_EQ(out, u"\U0001F600");
}

// The reference device: made on first use, released with the job; one the
// application hands in stays its own.
TEST_F(TrueType, PrinterDeviceContext) {
    EXPECT_EQ(Job().PrinterDC, nullptr);
    Render("A");
    ASSERT_NE(Job().PrinterDC, nullptr);
    EXPECT_EQ(Job().PrinterDCSupplied, 0);
    EXPECT_EQ(lqrx::On_CreatePrinterDC(), 3002);
    EXPECT_TRUE(messages.empty());
    K_ClosePrn();
    EXPECT_EQ(Job().PrinterDC, nullptr);

    OpenJob();
    int mine = 0;
    EXPECT_EQ(K_Set_PrinterDC(&mine), 1);
    EXPECT_EQ(Job().PrinterDCSupplied, 1);
    Render("A");
    EXPECT_EQ(Job().PrinterDC, &mine);
    EXPECT_EQ(mine, 0);  // never looked into
    EXPECT_EQ(K_Set_PrinterDC(nullptr), 0);
    EXPECT_EQ(Job().PrinterDCSupplied, 1);
    Render("A");
    EXPECT_NE(Job().PrinterDC, nullptr);
    EXPECT_NE(Job().PrinterDC, &mine);
    EXPECT_EQ(Job().PrinterDCSupplied, 0);
    K_ClosePrn();

    // No device can be made: message 400, 3000, nothing queued.
    OpenJob();
    lqrx::testing::FailAllocations(1);
    EXPECT_EQ(K_Prn_Text_TrueType(0, 0, 30, nullptr, 1, 0, 0, 0, 0, "T", "A", 1), 3000);
    lqrx::testing::FailAllocations(0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], (lqrxtest::Message{400, "On_CreatePrinterDC()", "The default printer DC is created failed.", 2}));
    EXPECT_EQ(Job().JobBuffer.length, 0u);
}

}  // namespace
