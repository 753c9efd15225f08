// The virtual printer's pictures: pixel for pixel where the stream fixes the
// pixels (lines, boxes, graphics, soft-font text, mirror, overlay logic,
// counting across copies, units), and barcodes and symbols read back with a
// barcode reader to the data they were given.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emulator/printer.h"
#include "emulator/render.h"
#include "emulator_checks.h"
#include "emulator_streams.h"

using lqrxemu::Bitmap;
using lqrxemu::Printer;
using lqrxemu::RenderedLabel;
using lqrxemu::Renderer;
using lqrxemu::RenderOptions;
using namespace emutest;

namespace {

// The pattern every picture test uses, 3 wide and 2 high.
bool Pattern(int x, int y) { return (y == 0 && x < 2) || (y == 1 && x == 0); }

struct PictureCase {
    std::vector<std::string> lines;
    std::string expected;  // the 8 by 8 dots at the label's top left
};

void ExpectPictures(const std::string& ahead, const std::vector<PictureCase>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const RenderedLabel r = DrawOne(ahead + Label(cases[i].lines));
        EXPECT_EQ(Picture(r.image, 0, 0, 8, 8), cases[i].expected) << Joined(r.notes);
    }
}

TEST(EmulatorRender, LinesAndBoxesInEveryRotation) {
    ExpectPictures("", {
        /* 0: a line 5 wide, 2 high at x 1, y 2 */
        {{"1X1100000020001l00050002"},
         Rows({"........", "........", ".#####..", ".#####..", "........", "........", "........", "........"})},
        /* 1: turned a quarter, it stands 2 wide and 5 high */
        {{"2X1100000020001l00050002"},
         Rows({"........", "........", ".##.....", ".##.....", ".##.....", ".##.....", ".##.....", "........"})},
        /* 2: half a turn keeps its shape */
        {{"3X1100000020001l00050002"},
         Rows({"........", "........", ".#####..", ".#####..", "........", "........", "........", "........"})},
        /* 3: a box 6 by 5, top and bottom 1, sides 2 */
        {{"1X1100000010001b0006000500010002"},
         Rows({"........", ".######.", ".##..##.", ".##..##.", ".##..##.", ".######.", "........", "........"})},
        /* 4: the same box turned: now its top and bottom are 2 thick */
        {{"4X1100000010001b0006000500010002"},
         Rows({"........", ".#####..", ".#####..", ".#...#..", ".#...#..", ".#####..", ".#####..", "........"})},
        /* 5: edges thicker than half the box fill it */
        {{"1X1100000000000b0003000300090009"},
         Rows({"###.....", "###.....", "###.....", "........", "........", "........", "........", "........"})},
        /* 6: a line of width 0 draws nothing */
        {{"1X1100000000000l00000005"},
         Rows({"........", "........", "........", "........", "........", "........", "........", "........"})},
    });
}

// Drawing an image onto another clips it on every side, also where it
// starts left of or above the target.
TEST(EmulatorRender, ImagesAreClippedOnEverySide) {
    Bitmap src(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) src.at(x, y) = Pattern(x, y);
    const struct {
        int x, y;
        std::string expected;  // the 4 by 3 target
    } cases[] = {
        {0, 0, Rows({"##..", "#...", "...."})},
        {-1, 0, Rows({"#...", "....", "...."})},
        {-1, -1, Rows({"....", "....", "...."})},
        {0, -1, Rows({"#...", "....", "...."})},
        {2, 2, Rows({"....", "....", "..##"})},
        {3, 1, Rows({"....", "...#", "...#"})},
        {-3, 0, Rows({"....", "....", "...."})},
        {4, 0, Rows({"....", "....", "...."})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        Bitmap dst(4, 3);
        lqrxemu::Blit(dst, src, c.x, c.y, lqrxemu::Logic::Or);
        EXPECT_EQ(Picture(dst, 0, 0, 4, 3), c.expected);
    }
}

TEST(EmulatorRender, GraphicsPlacedTurnedAndMagnified) {
    const std::string logo = Download("LOGO", Pcx(3, 2, Pattern));
    ExpectPictures(logo, {
        {{"1Y1100000010002LOGO"},
         Rows({"........", "..##....", "..#.....", "........", "........", "........", "........", "........"})},
        /* a quarter turn counter-clockwise */
        {{"2Y1100000010002LOGO"},
         Rows({"........", "........", "..#.....", "..##....", "........", "........", "........", "........"})},
        {{"3Y1100000010002LOGO"},
         Rows({"........", "....#...", "...##...", "........", "........", "........", "........", "........"})},
        /* a quarter turn clockwise */
        {{"4Y1100000010002LOGO"},
         Rows({"........", "..##....", "...#....", "........", "........", "........", "........", "........"})},
        /* factors 2 and 3 */
        {{"1Y2300000000000LOGO"},
         Rows({"####....", "####....", "####....", "##......", "##......", "##......", "........", "........"})},
    });
}

// A BMP file of the pattern: 1 bit with the given colour table, or 24 bits.
std::string Bmp(int bits, bool black_first = true) {
    const int w = 3, h = 2, stride = ((w * bits + 31) / 32) * 4, colours = bits == 1 ? 2 : 0;
    std::string pixels;
    for (int y = h - 1; y >= 0; --y) {
        std::string row(std::size_t(stride), '\0');
        for (int x = 0; x < w; ++x) {
            const bool black = Pattern(x, y);
            if (bits == 24) {
                const char v = black ? 0 : char(0xFF);
                row[std::size_t(x * 3)] = row[std::size_t(x * 3 + 1)] = row[std::size_t(x * 3 + 2)] = v;
            } else if (black != black_first) {
                row[0] = char(row[0] | (0x80 >> x));
            }
        }
        pixels += row;
    }
    auto le = [](uint64_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
        return s;
    };
    const uint32_t offset = 54 + colours * 4;
    std::string table;
    if (colours) {
        const std::string black("\0\0\0\0", 4), white("\xff\xff\xff\0", 4);
        table = black_first ? black + white : white + black;
    }
    return "BM" + le(uint32_t(offset + pixels.size()), 4) + le(0, 4) + le(offset, 4) + le(40, 4) + le(w, 4) + le(h, 4) +
           le(1, 2) + le(uint32_t(bits), 2) + le(0, 4) + le(uint32_t(pixels.size()), 4) + le(0, 8) +
           le(uint32_t(colours), 4) + le(uint32_t(colours), 4) + table + pixels;
}

// A GEM raster image of the pattern, the first row given as a solid run and
// repeated by nothing, the second as plain bytes.
std::string Img() {
    std::string out = Be16(1) + Be16(8) + Be16(1) + Be16(1) + Be16(85) + Be16(85) + Be16(3) + Be16(2);
    out += std::string("\x80\x01\xc0", 3);                     // row 0: ##. as a plain byte
    out += std::string("\x00\x00\xff\x01", 4) + "\x80\x01\x80";  // row 1: #.. after a repeat count of 1
    return out;
}

TEST(EmulatorRender, PicturesOfEveryFormatLetterGiveTheSameDots) {
    const std::string expected =
        Rows({"##......", "#.......", "........", "........", "........", "........", "........", "........"});
    const std::pair<char, std::string> pictures[] = {
        {'P', Pcx(3, 2, Pattern)}, {'p', Pcx(3, 2, Pattern)}, {'B', Bmp(1)},  {'b', Bmp(1, false)},
        {'B', Bmp(24)},            {'I', Img()},              {'i', Img()},
    };
    for (const auto& [format, picture] : pictures) {
        SCOPED_TRACE(std::string(1, format) + " " + std::to_string(picture.size()));
        const RenderedLabel r = DrawOne(Download("PIC", picture, 'B', format) + Label({"1Y1100000000000PIC"}));
        EXPECT_EQ(Picture(r.image, 0, 0, 8, 8), expected) << Joined(r.notes);
    }
}

// Soft font 101: H and I, and a space without ink that moves the pen.
std::string Font101() {
    return SoftFont(101, 4, 4, 5,
                    {{'H', 0, 4, 3, 4, 4, {"#.#", "###", "#.#", "#.#"}},
                     {'I', 1, 3, 1, 3, 3, {"#", "#", "#"}},
                     {' ', 0, 4, 0, 0, 2, {}}});
}

TEST(EmulatorRender, SoftFontTextIsTheDownloadedGlyphsExactly) {
    ExpectPictures(Font101(), {
        /* H, then I one dot in and one row lower, a space, H again */
        {{"191110100000000HI H"},
         Rows({"#.#.....", "###..#..", "#.#..#..", "#.#..#..", "........", "........", "........", "........"})},
        {{"191110100000000H H"},
         Rows({"#.#...#.", "###...##", "#.#...#.", "#.#...#.", "........", "........", "........", "........"})},
        /* factors 2 and 1 */
        {{"192110100000000I"},
         Rows({"........", "..##....", "..##....", "..##....", "........", "........", "........", "........"})},
        /* a half turn */
        {{"391110100000000HI"},
         Rows({"........", ".#..#.#.", ".#..#.#.", ".#..###.", "....#.#.", "........", "........", "........"})},
    });
}

TEST(EmulatorRender, MirrorLinesMirrorTheFieldsBetweenThem) {
    ExpectPictures(Font101() + Download("LOGO", Pcx(3, 2, Pattern)), {
        {{"M", "191110100000000HI", "M"},
         Rows({"....#.#.", ".#..###.", ".#..#.#.", ".#..#.#.", "........", "........", "........", "........"})},
        {{"M", "1Y1100000000000LOGO", "M", "1Y1100000030000LOGO"},
         Rows({".##.....", "..#.....", "........", "##......", "#.......", "........", "........", "........"})},
    });
}

TEST(EmulatorRender, OverlayLogicTwoDrawsBlackOverLogicOneInverts) {
    const std::string logo = Download("LOGO", Pcx(3, 2, Pattern));
    ExpectPictures(logo, {
        /* no overlay line: black over black */
        {{"1X1100000000000l00040002", "1Y1100000000001LOGO"},
         Rows({"####....", "####....", "........", "........", "........", "........", "........", "........"})},
        {{"A1", "1X1100000000000l00040002", "1Y1100000000001LOGO"},
         Rows({"#..#....", "#.##....", "........", "........", "........", "........", "........", "........"})},
        /* the lines of a line drawn in mode A: logic 2 for it, 1 after it */
        {{"A2", "1X1100000000000l00040002", "A1", "1Y1100000000001LOGO", "1X1100000010000l00020002"},
         Rows({"#..#....", ".###....", "##......", "........", "........", "........", "........", "........"})},
    });
}

// Soft font 102: each digit d is a row of d + 1 dots, so that the picture
// shows the number.
std::string DigitFont() {
    std::vector<SoftGlyph> glyphs;
    for (int d = 0; d <= 9; ++d) glyphs.push_back({'0' + d, 0, 1, d + 1, 1, 11, {std::string(std::size_t(d + 1), '#')}});
    return SoftFont(102, 1, 11, 1, glyphs);
}

TEST(EmulatorRender, CountingFieldsChangeFromCopyToCopy) {
    struct Case {
        const char* data;
        const char* line;
        int copies, amount;
        std::vector<const char*> shown;
    };
    const Case cases[] = {
        {"07", "+01", 4, 1, {"07", "08", "09", "10"}},
        {"12", "-05", 3, 1, {"12", "07", "02"}},
        {"98", "+01", 3, 1, {"98", "99", "00"}},
        {"05", "+02", 4, 2, {"05", "05", "07", "07"}},
        {"05", ">03", 2, 1, {"05", "08"}},
        {"05", "<01", 2, 1, {"05", "04"}},
    };
    const std::string font = DigitFont();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data) + c.line);
        const auto copies = Draw(font + Label({std::string("191110200000000") + c.data, c.line}, c.copies, c.amount));
        ASSERT_EQ(copies.size(), std::size_t(c.copies));
        for (int i = 0; i < c.copies; ++i) {
            const RenderedLabel plain = DrawOne(font + Label({std::string("191110200000000") + c.shown[i]}));
            EXPECT_EQ(Picture(copies[i].image, 0, 0, 24, 1), Picture(plain.image, 0, 0, 24, 1)) << "copy " << i;
        }
    }
}

TEST(EmulatorRender, UnitsMarginsAndResolution) {
    struct Case {
        std::string ahead;
        std::vector<std::string> lines;
        int dpi;
        int x, y, w, h;  // the black rectangle, in dots
    };
    const std::string line = "1X1100001000050l00500020";  // x 50, y 100, 50 by 20
    const Case cases[] = {
        {"", {line}, 203, 50, 100, 50, 20},
        {"", {line}, 300, 50, 100, 50, 20},
        {"\x02n\r\n", {line}, 203, 102, 203, 102, 41},  // hundredths of an inch
        {"\x02n\r\n", {line}, 300, 150, 300, 150, 60},
        {"\x02m\r\n", {line}, 203, 40, 80, 40, 16},  // tenths of a millimetre
        {"", {"C0010", line}, 203, 60, 100, 50, 20},
        {"\x02n\r\n", {"C0010", line}, 300, 180, 300, 150, 60},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        RenderOptions options;
        options.dpi = c.dpi;
        const RenderedLabel r = DrawOne(c.ahead + Label(c.lines), options);
        EXPECT_EQ(r.image.width, 4 * c.dpi);
        EXPECT_EQ(r.image.Ink(), std::size_t(c.w * c.h));
        EXPECT_EQ(Picture(r.image, c.x - 1, c.y - 1, 2, 2), "..\n.#\n");
        EXPECT_EQ(Picture(r.image, c.x + c.w - 1, c.y + c.h - 1, 2, 2), "#.\n..\n");
    }
}

TEST(EmulatorRender, LabelSizeFromTheLengthSettingsOrItsFields) {
    RenderOptions wide;
    wide.width = 600;
    EXPECT_EQ(DrawOne("\x02KW0400\r\n" + Label({})).image.height, 812);
    EXPECT_EQ(DrawOne("\x02" "c0150\r\n" + Label({})).image.height, 304);
    EXPECT_EQ(DrawOne(Label({}), wide).image.width, 600);
    // Without a length the label is an inch, or as long as its fields need.
    EXPECT_EQ(DrawOne(Label({})).image.height, 203);
    EXPECT_EQ(DrawOne(Label({"1X1100003000000l00100010"})).image.height, 310 + 25);
}

TEST(EmulatorRender, SizeRecordEnlargesEveryDot) {
    const RenderedLabel r = DrawOne(Label({"D23", "1X1100000010001l00020001"}));
    EXPECT_EQ(Picture(r.image, 0, 0, 8, 7),
              Rows({"........", "........", "........", "..####..", "..####..", "..####..", "........"}));
}

TEST(EmulatorRender, ResidentFontsAreAMonospaceFaceInTheirCells) {
    Renderer renderer;
    ASSERT_TRUE(renderer.has_mono_font());
    for (char font : std::string("012345678")) {
        SCOPED_TRACE(font);
        const lqrxemu::Cell cell = lqrxemu::ResidentCell(font, 203);
        Printer printer;
        auto labels = Interpret(printer, Label({std::string("1") + font + "1100000200010WW"}));
        ASSERT_EQ(labels.size(), 1u);
        const RenderedLabel r = renderer.Render(*labels[0], 0);
        EXPECT_NE(Joined(r.notes).find(std::string("resident font ") + font + " approximated"), std::string::npos);
        // All ink lies inside the two cells from (10, 20).
        Bitmap outside = r.image;
        for (int y = 20; y < 20 + cell.height; ++y)
            for (int x = 10; x < 10 + 2 * cell.width; ++x) outside.at(x, y) = 0;
        EXPECT_GT(r.image.Ink(), 0u);
        EXPECT_EQ(outside.Ink(), 0u) << Picture(r.image, 0, 0, 10 + 3 * cell.width, 20 + cell.height + 10);
    }
    // Factors multiply the cell: three times as wide, twice as high.
    const lqrxemu::Cell two = lqrxemu::ResidentCell('2', 203);
    const RenderedLabel big = DrawOne(Label({"123200000000000WW"}));
    Bitmap outside = big.image;
    for (int y = 0; y < 2 * two.height; ++y)
        for (int x = 0; x < 2 * 3 * two.width; ++x) outside.at(x, y) = 0;
    EXPECT_GT(big.image.Ink(), 0u);
    EXPECT_EQ(outside.Ink(), 0u);
    EXPECT_EQ(lqrxemu::ResidentCell('2', 300).height, 30);
}

struct SymbolCase {
    const char* record;
    ZXing::BarcodeFormat format;
    const char* text;
};

void ExpectReadable(const std::vector<SymbolCase>& cases) {
    for (const SymbolCase& c : cases) {
        SCOPED_TRACE(c.record);
        const RenderedLabel r = DrawOne(Label({c.record}));
        EXPECT_EQ(Read(r.image, c.format), c.text) << Joined(r.notes);
        EXPECT_EQ(Joined(r.notes).find("placeholder"), std::string::npos) << Joined(r.notes);
    }
}

TEST(EmulatorRender, BarcodesReadBackToTheirData) {
    using F = ZXing::BarcodeFormat;
    ExpectReadable({
        {"1A3110000200020CODE39", F::Code39, "CODE39"},
        {"1a3110000200020LOWER", F::Code39, "LOWER"},
        {"1B321000020002001234567890", F::UPCA, "012345678905"},
        {"1C3210000200020012345", F::UPCE, "00123457"},
        {"1D3110000200020123456", F::ITF, "123456"},
        {"1E3210000200020Code 128", F::Code128, "Code 128"},
        {"1e3210000200020lower", F::Code128, "lower"},
        {"1F3210000200020012345678901", F::EAN13, "0123456789012"},
        {"1G32100002000201234567", F::EAN8, "12345670"},
        {"1H3110000200020A123", F::Code39, "+A123E"},  // with its flag and check character
        {"1I3110000200020A40156B", F::Codabar, "40156"},
        {"1I311000020002040156", F::Codabar, "40156"},
        {"1J311000020002012345", F::ITF, "123457"},
        {"1L311000020002012345", F::ITF, "123457"},
        {"1O3210000200020CODE93", F::Code93, "CODE93"},
        {"1Q32100002000200012345678901234567", F::Code128, "0012345678901234567"},
        {"1R3210000200020001234567890123456", F::Code128, "001234567890123456"},
        {"1S3210000200020011234567890123", F::Code128, "011234567890123"},
    });
}

TEST(EmulatorRender, TwoDimensionalSymbolsReadBackToTheirData) {
    using F = ZXing::BarcodeFormat;
    ExpectReadable({
        {"1W1D44000002000102,Q3a,HELLO QR", F::QRCode, "HELLO QR"},
        {"1W1D44000002000101,HELLO", F::QRCode, "HELLO"},
        {"1W1D440000020001012345", F::QRCode, "12345"},  // digits, but no model
        {"1W1d4400000200010https://example.invalid/a?b=1", F::QRCode, "https://example.invalid/a?b=1"},
        {"1W1c55000002000102000000000DATA MATRIX", F::DataMatrix, "DATA MATRIX"},
        {"1W1c55000002000102000000000000", F::DataMatrix, "000"},
        {"1W1c44000002000102000016048LONG", F::DataMatrix, "LONG"},
        {"1z6200000200010F3050010PDF417 DATA", F::PDF417, "PDF417 DATA"},
        {"1z9300000200010F0000000ROWS", F::PDF417, "ROWS"},
        {"1W1k2205000200010R1000101234567890", F::DataBar, "01012345678904"},
        {"1W1k2205000200010E10000(01)98898765432106(3202)012345(15)991231", F::DataBarExpanded,
         "(01)98898765432106(3202)012345(15)991231"},
        {"1W1k2205000200010E10004(01)98898765432106(3202)012345(15)991231", F::DataBarExpanded,
         "(01)98898765432106(3202)012345(15)991231"},
    });
}

TEST(EmulatorRender, MaxiCodeReadsBackWithItsPrimaryMessage) {
    // Postal code 12345, class of service 001, country 840, then the data.
    const RenderedLabel r = DrawOne(Label({"1u0000000200020123450000840001MAXI DATA"}));
    EXPECT_EQ(Joined(r.notes), "");
    EXPECT_NE(Read(r.image, ZXing::BarcodeFormat::MaxiCode).find("MAXI DATA"), std::string::npos);
}

TEST(EmulatorRender, BarcodesWithoutAReaderAreStillDrawnByZint) {
    // Plessey, the UPC add-ons, POSTNET, Telepen and FIM: drawn, not replaced.
    for (const char* record : {"1K3110000200020123456", "1M310500020002012", "1N310500020002012345",
                               "1p2100000200020123456789", "1T3110000200020TELEPEN", "1v1100000200020A"}) {
        SCOPED_TRACE(record);
        const RenderedLabel r = DrawOne(Label({record}));
        EXPECT_EQ(Joined(r.notes).find("placeholder"), std::string::npos) << Joined(r.notes);
        EXPECT_GT(r.image.Ink(), 100u);
    }
}

TEST(EmulatorRender, TheTerminatorByteEndsSymbolDataThatHoldsLineEnds) {
    const std::string stream = std::string(1, STX) + "L\r\nT04\r\n1W1c55000002000102000000000A\r\nB\x04\r\nE\r\n";
    const RenderedLabel r = DrawOne(stream);
    EXPECT_EQ(Read(r.image, ZXing::BarcodeFormat::DataMatrix), "A\r\nB");
}

TEST(EmulatorRender, HumanReadableLineOnlyForUpperCaseTypes) {
    // Both have 50 rows of bars; only the upper-case one has text under them.
    const RenderedLabel upper = DrawOne(Label({"1E3205000000000ABC"}));
    const RenderedLabel lower = DrawOne(Label({"1e3205000000000ABC"}));
    EXPECT_EQ(Picture(upper.image, 0, 0, 200, 50), Picture(lower.image, 0, 0, 200, 50));
    EXPECT_NE(Picture(upper.image, 0, 50, 200, 30).find('#'), std::string::npos);
    EXPECT_EQ(Picture(lower.image, 0, 50, 200, 30).find('#'), std::string::npos);
}

// The human-readable line under a barcode: where its characters are.
struct ReadableLine {
    int bars_left = 0, bars_right = -1;  // of the ink above the line
    int left = 0, right = -1, top = 0, bottom = -1;
    std::vector<int> glyph_widths;       // of the runs of inked columns, left to right
};

// Finds the line as the ink below the last empty row under the bars.
ReadableLine FindReadableLine(const Bitmap& image) {
    const Box ink = InkBox(image);
    ReadableLine line;
    auto empty_row = [&](int y) {
        for (int x = ink.x; x < ink.x + ink.w; ++x)
            if (image.at(x, y)) return false;
        return true;
    };
    int gap = ink.y + ink.h - 1;
    while (gap > ink.y && !empty_row(gap)) --gap;
    if (gap <= ink.y) return line;
    line.top = gap + 1;
    line.bottom = ink.y + ink.h - 1;
    line.bars_left = image.width;
    line.left = image.width;
    bool in_glyph = false;
    for (int x = 0; x < image.width; ++x) {
        bool bar = false, text = false;
        for (int y = ink.y; y < gap; ++y) bar = bar || image.at(x, y);
        for (int y = line.top; y <= line.bottom; ++y) text = text || image.at(x, y);
        if (bar) line.bars_left = std::min(line.bars_left, x), line.bars_right = x;
        if (text) {
            line.left = std::min(line.left, x);
            line.right = x;
            if (!in_glyph) line.glyph_widths.push_back(0);
            ++line.glyph_widths.back();
        }
        in_glyph = text;
    }
    return line;
}

TEST(EmulatorRender, TheHumanReadableLineShowsEveryCharacterAtEveryNarrowWidth) {
    struct Case {
        char type;
        const char* data;
        int characters;  // of zint's human-readable text, spaces aside; 0: not counted
    };
    const Case cases[] = {
        {'A', "CODE39", 8},  // with its start and stop characters
        {'B', "01234567890", 12},
        {'C', "012345", 8},
        {'D', "123456", 6},
        {'E', "Code128", 7},
        {'F', "012345678901", 13},
        {'G', "1234567", 8},
        {'H', "A123", 8},
        {'I', "A40156B", 7},
        {'J', "12345", 6},
        {'K', "123456", 6},
        {'L', "12345", 6},
        {'M', "12", 2},
        {'N', "12345", 5},
        {'O', "CODE93", 6},
        {'Q', "0012345678901234567", 0},  // its parentheses may touch their digits
        {'T', "TELEPEN", 7},
    };
    for (const Case& c : cases) {
        for (const auto& [narrow, dpi] : {std::pair{1, 203}, {2, 203}, {3, 203}, {1, 300}, {2, 300}, {3, 300}}) {
            const std::string record = std::string("1") + c.type + char('0' + 2 * narrow) + char('0' + narrow) +
                                       "050" + "0020" + "0020" + c.data;
            SCOPED_TRACE(record + " at " + std::to_string(dpi) + " dpi");
            RenderOptions options;
            options.dpi = dpi;
            const RenderedLabel r = DrawOne(Label({record}), options);
            const ReadableLine line = FindReadableLine(r.image);
            ASSERT_FALSE(line.glyph_widths.empty()) << Joined(r.notes);
            // Every character drawn, none cut at the symbol's edge: the
            // line lies under the bars, and its glyphs can be counted.
            if (c.characters) {
                EXPECT_EQ(int(line.glyph_widths.size()), c.characters);
            }
            EXPECT_GE(line.left, line.bars_left);
            EXPECT_LE(line.right, line.bars_right);
            EXPECT_GE(line.bottom - line.top + 1, 9);  // digits at least half the line's 18 dots
            const int widest = *std::max_element(line.glyph_widths.begin(), line.glyph_widths.end());
            EXPECT_GE(line.glyph_widths.back() * 3, widest) << "the last character cut";
        }
    }
}

TEST(EmulatorRender, WhatCannotBeDrawnIsALabelledPlaceholder) {
    const char* records[] = {
        "1B3110000200020ABCDEFGHIJK",           // UPC-A of letters
        "1F3210000200020ABC",                   // EAN-13 of letters
        "1W1c55000002000202000010010MORE DATA THAN TEN BY TEN MODULES HOLD",
        "1z6200000200020X",    // PDF417 without its fields
        "1u0000000200020ABC",  // MaxiCode without its fields
    };
    for (const char* record : records) {
        SCOPED_TRACE(record);
        const RenderedLabel r = DrawOne(Label({record}));
        EXPECT_NE(Joined(r.notes).find("placeholder"), std::string::npos) << Joined(r.notes);
        // A frame of two dots with its name inside.
        EXPECT_EQ(Picture(r.image, 18, 18, 4, 4), Rows({"....", "....", "..##", "..##"}));
    }
}

TEST(EmulatorRender, FieldsWithoutWhatTheyNeedAreNoted) {
    const RenderedLabel r = DrawOne(Label({"1Y1100000000000NOLOGO", "191155500000000text"}));
    EXPECT_NE(Joined(r.notes).find("graphic NOLOGO is not in the printer's memory"), std::string::npos);
    EXPECT_NE(Joined(r.notes).find("font 9 size 555 approximated"), std::string::npos);
    // A soft font that lacks a character says which.
    const RenderedLabel missing = DrawOne(Font101() + Label({"191110100000000HX"}));
    EXPECT_NE(Joined(missing.notes).find("soft font 101 has no character for \"X\""), std::string::npos);
}

TEST(EmulatorRender, SummaryListsFieldsStoredObjectsAndWhatWasNotUnderstood) {
    Printer printer;
    Renderer renderer;
    auto labels = Interpret(printer, Download("LOGO", Pcx(3, 2, Pattern)) + Font101() + "\x02KI505\r\n" +
                                         Label({"H12", "191110100000000HI", ">01", "1Y1100000100020LOGO", "bogus"}, 2));
    ASSERT_EQ(labels.size(), 1u);
    const RenderedLabel r = renderer.Render(*labels[0], 1);
    const std::string summary = lqrxemu::Summary(*labels[0], 1, r, printer, renderer.options());
    for (const char* part : {"copy 2 of 2", "darkness 12", "gap 5", "fields: 2", "1. text (type 9) at x 0 y 0",
                             "\"HJ\", counting >1", "2. graphic (type Y) at x 20 y 10", "graphic A LOGO: 3 x 2",
                             "soft font 101: 3 characters", "label line not understood: bogus",
                             "soft font 101 has no character for \"J\""}) {
        EXPECT_NE(summary.find(part), std::string::npos) << part << "\n" << summary;
    }
}

}  // namespace
