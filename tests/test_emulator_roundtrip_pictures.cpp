// Pictures the library makes or sends, read and drawn by the virtual
// printer: BMP and PCX files, pictures converted from every depth, scaled
// and turned, pictures in memory, TrueType text and shapes drawn on the
// host, soft fonts and Chinese bitmap-font text. Each must arrive as
// exactly the dots the library made.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "chinese_font_files.h"
#include "emulator/printer.h"
#include "emulator/render.h"
#include "emulator_checks.h"
#include "emulator_streams.h"
#include "fixture.h"
#include "library_to_printer.h"
#include "pcl_soft_font.h"
#include "pictures.h"

namespace {

using namespace emutest;
using lqrxemu::Bitmap;
using lqrxemu::Printer;

// The picture of every case: 5 by 3, different under every turn and mirror.
const std::vector<std::string> kPattern = {"##.#.", "#....", "#..##"};
// Row y counts from the top and x from the left, so PatternAt(3, 0) is black and PatternAt(4, 0)
// is white. The indexing is unchecked: x must be 0 to 4 and y 0 to 2.
bool PatternAt(int x, int y) { return kPattern[std::size_t(y)][std::size_t(x)] == '#'; }

Bitmap Made(int w, int h, const std::function<bool(int, int)>& black) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.at(x, y) = black(x, y);
    return b;
}

// The pattern as the library's conversions must give it: scaled by s and
// turned by `rotate` (1 a quarter turn clockwise, 2 a half turn, 3 a
// quarter turn counter-clockwise).
Bitmap Expected(int s, int rotate) {
    // The size after scaling but before turning; the quarter turns below swap the two.
    const int w = 5 * s, h = 3 * s;
    // Integer division makes each source dot a block of s by s: at s = 2, columns 4 and 5 both
    // read source column 2.
    auto p = [&](int x, int y) { return PatternAt(x / s, y / s); };
    switch (rotate) {
    // Each result dot asks which source dot lands on it. At s = 1 the result is 3 wide and 5 high,
    // and its top right dot (2, 0) reads p(0, 0), the source's top left.
    case 1: return Made(h, w, [&](int x, int y) { return p(y, h - 1 - x); });
    case 2: return Made(w, h, [&](int x, int y) { return p(w - 1 - x, h - 1 - y); });
    // The opposite quarter turn: at s = 1 the bottom left dot (0, 4) reads p(0, 0).
    case 3: return Made(h, w, [&](int x, int y) { return p(w - 1 - y, x); });
    default: return Made(w, h, p);
    }
}

// A one-bit BMP as the library saves its conversions.
Bitmap ReadOneBitBmp(const std::string& bytes) {
    using pictures::Get16;
    using pictures::Get32;
    // 62 bytes are the 14-byte file header, the 40-byte info header and two palette entries of 4
    // bytes. The size is tested first so that the fixed offsets read below lie inside the string.
    // Every refusal returns an empty Bitmap, which the caller must test for.
    if (bytes.size() < 62 || bytes.compare(0, 2, "BM") != 0 || Get16(bytes, 28) != 1) return {};
    const int w = int(Get32(bytes, 18)), h = int(Get32(bytes, 22));
    const std::size_t stride = pictures::StrideFor(w), at = Get32(bytes, 10);
    // A top-down BMP stores a negative height and is refused here, since the loop below reads rows
    // bottom-up only. The last test keeps every pixel read inside the file.
    if (w <= 0 || h <= 0 || at + stride * std::size_t(h) > bytes.size()) return {};
    // Only the first byte of palette entry 0 is looked at, which is enough for a palette of plain
    // black and white.
    const bool zero_is_black = static_cast<unsigned char>(bytes[54]) == 0;
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // BMP rows run from the bottom up: in a picture 3 high, y = 0 is the third row stored.
            const unsigned char byte = static_cast<unsigned char>(bytes[at + std::size_t(h - 1 - y) * stride + std::size_t(x / 8)]);
            // The leftmost dot is the high bit: x = 10 is in byte 1, shifted down by 5.
            const bool bit = (byte >> (7 - x % 8)) & 1;
            // Gives 1 for black under either palette order: with black first a 0 bit gives 1, with
            // white first a 1 bit does.
            b.at(x, y) = bit != zero_is_black;
        }
    return b;
}

class PicturesToPrinter : public LibraryToPrinter {
protected:
    // Returns the path so that a case can write its file and name it in one expression; the
    // temporary string behind c_str() lives until the library call in that expression has
    // returned.
    std::string Put(const std::string& name, const std::string& bytes) {
        const std::string path = dir + "/" + name;
        lqrxtest::WriteFile(path, bytes);
        return path;
    }
};

TEST_F(PicturesToPrinter, PicturesArriveAsTheirDots) {
    using pictures::MakeBmp;
    const std::string packed = MakeBmp(8, 5, 3, PatternAt, {.file_header = false});
    // Four bytes a pixel, all white to begin with. Black dots then get 0x10 in their first three
    // bytes, dark but not zero, so the conversion has to decide on black rather than find it ready
    // made. Pixel (3, 0) starts at byte 12.
    std::vector<unsigned char> pixels(5 * 3 * 4, 0xFF);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            if (PatternAt(x, y)) std::memset(&pixels[std::size_t(y * 20 + x * 4)], 0x10, 3);
    // Holds a pointer into pixels, which must neither be resized nor go away while the cases run.
    const KBitmap bitmap{5, 3, 20, pixels.data()};
    struct Case {
        const char* what;
        std::function<int()> call;
        Bitmap expected;
    };
    // Every picture is placed at 10, 20, where the loop looks for it. A target size is that of the
    // picture before it is turned: 15 by 9 is three times the pattern, and with the
    // counter-clockwise turn it must arrive 9 wide and 15 high, as Expected(3, 3) builds it. A
    // size of 0, 0 keeps the picture's own.
    const Case cases[] = {
        {"BMP sent as it is", [&] { return K_Get_Graphic(10, 20, 1, 'B', Put("mono.bmp", MakeBmp(1, 5, 3, PatternAt)).c_str()); },
         Expected(1, 0)},
        {"BMP with white first",
         [&] { return K_Get_Graphic(10, 20, 2, 'b', Put("white.bmp", MakeBmp(1, 5, 3, PatternAt, {.white_first = true})).c_str()); },
         Expected(1, 0)},
        {"PCX sent as it is", [&] { return K_Get_Graphic(10, 20, 1, 'P', Put("logo.pcx", Pcx(5, 3, PatternAt)).c_str()); },
         Expected(1, 0)},
        {"1 bit", [&] { return K_Get_Graphic_ColorBMP(10, 20, 1, 'B', Put("p1.bmp", MakeBmp(1, 5, 3, PatternAt)).c_str()); },
         Expected(1, 0)},
        {"4 bits", [&] { return K_Get_Graphic_ColorBMP(10, 20, 1, 'B', Put("p4.bmp", MakeBmp(4, 5, 3, PatternAt)).c_str()); },
         Expected(1, 0)},
        {"8 bits", [&] { return K_Get_Graphic_ColorBMP(10, 20, 2, 'b', Put("p8.bmp", MakeBmp(8, 5, 3, PatternAt)).c_str()); },
         Expected(1, 0)},
        {"16 bits", [&] { return K_Get_Graphic_ColorBMP(10, 20, 1, 'B', Put("p16.bmp", MakeBmp(16, 5, 3, PatternAt)).c_str()); },
         Expected(1, 0)},
        {"24 bits", [&] { return K_Get_Graphic_ColorBMP(10, 20, 1, 'B', Put("p24.bmp", MakeBmp(24, 5, 3, PatternAt)).c_str()); },
         Expected(1, 0)},
        {"32 bits", [&] { return K_Get_Graphic_ColorBMP(10, 20, 1, 'B', Put("p32.bmp", MakeBmp(32, 5, 3, PatternAt)).c_str()); },
         Expected(1, 0)},
        {"scaled",
         [&] { return K_Get_Graphic_ColorBMPEx(10, 20, 10, 6, 0, 1, 'B', "big", Put("s.bmp", MakeBmp(24, 5, 3, PatternAt)).c_str()); },
         Expected(2, 0)},
        {"clockwise",
         [&] { return K_Get_Graphic_ColorBMPEx(10, 20, 0, 0, 1, 1, 'B', "cw", Put("r.bmp", MakeBmp(24, 5, 3, PatternAt)).c_str()); },
         Expected(1, 1)},
        {"half a turn",
         [&] { return K_Get_Graphic_ColorBMPEx(10, 20, 0, 0, 2, 1, 'B', "half", Put("r.bmp", MakeBmp(24, 5, 3, PatternAt)).c_str()); },
         Expected(1, 2)},
        {"counter-clockwise, scaled",
         [&] { return K_Get_Graphic_ColorBMPEx(10, 20, 15, 9, 3, 2, 'B', "ccw", Put("r.bmp", MakeBmp(8, 5, 3, PatternAt)).c_str()); },
         Expected(3, 3)},
        {"caller's pixels", [&] { return K_Get_Graphic_ColorBMP_HBitmap(10, 20, 0, 0, 0, 1, 'B', "mem", &bitmap); },
         Expected(1, 0)},
        {"caller's pixels turned", [&] { return K_Get_Graphic_ColorBMP_HBitmap(10, 20, 0, 0, 1, 1, 'B', "mem", &bitmap); },
         Expected(1, 1)},
        {"packed picture",
         [&] { return K_Get_Graphic_ColorBMP_Mem(10, 20, 10, 6, 1, 'B', "packed", reinterpret_cast<const unsigned char*>(packed.data())); },
         Expected(2, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewJob();
        ASSERT_EQ(c.call(), 0);
        const Received r = Print();
        EXPECT_EQ(r.notes(), "");
        EXPECT_EQ(r.drawn_notes(), "");
        // The area takes its size from the expected picture, so a quarter turn is compared at 3 by
        // 5, not 5 by 3.
        EXPECT_EQ(Around(r.image(), 10, 20, c.expected.width, c.expected.height), Framed(c.expected));
        // Counts the ink of the whole label, so a stray dot far from the picture fails too. The
        // pattern has 7 black dots, 28 when doubled.
        EXPECT_EQ(r.image().Ink(), c.expected.Ink());
    }
}

TEST_F(PicturesToPrinter, StoredGraphicsArePlacedByLaterLabels) {
    // Both Print calls must go to this one printer: the second label only names the picture that
    // the first one brought.
    auto printer = std::make_shared<Printer>();
    ASSERT_EQ(K_Get_Graphic_ColorBMP(0, 0, 2, 'B', Put("stored.bmp", pictures::MakeBmp(24, 5, 3, PatternAt)).c_str()), 0);
    Print(1, 1, printer);
    // The name asked for is that of the file, stored.bmp, without its extension.
    ASSERT_EQ(K_Load_Graphic(30, 5, "stored"), 0);
    ASSERT_EQ(K_Load_Graphic(40, 5, "stored"), 0);
    const Received r = Print(1, 1, printer);
    EXPECT_EQ(r.notes(), "");
    EXPECT_EQ(r.drawn_notes(), "");
    const Bitmap p = Expected(1, 0);
    EXPECT_EQ(Around(r.image(), 30, 5, 5, 3), Framed(p));
    EXPECT_EQ(Around(r.image(), 40, 5, 5, 3), Framed(p));
    EXPECT_EQ(r.image().Ink(), 2 * p.Ink());
}

// TrueType text and shapes are drawn on the host; the printer must show
// the very picture the library saved of each, where it was placed.
TEST_F(PicturesToPrinter, HostDrawnTextAndShapesArriveAsTheLibraryDrewThem) {
    // The length is given because the text is full of zero bytes, at the first of which a plain C
    // string would end: 2 for the BOM, 6 for three letters, 2 for the terminator.
    const std::string utf16 = std::string("\xff\xfe" "A\0" "\xe9\0" "g\0" "\0\0", 10);  // a BOM, "Aég"
    struct Case {
        const char* what;
        std::function<int()> call;
        std::function<void(const Bitmap&)> check;  // what the picture must show
    };
    // The returned check keeps its own copy of size, as it is called long after text_height has
    // returned. For 40 it wants ink 21 to 41 dots high, and wider than high.
    auto text_height = [](int size) {
        return [size](const Bitmap& b) {
            const Box ink = InkBox(b);
            EXPECT_GT(ink.h, size / 2);
            EXPECT_LE(ink.h, size + 1);
            EXPECT_GT(ink.w, ink.h);
        };
    };
    // For text running down or up the label. Those cases set three letters, so that the line is
    // clearly longer than it is high.
    auto turned = [](const Bitmap& b) {
        const Box ink = InkBox(b);
        EXPECT_GT(ink.h, ink.w);
    };
    // The single-line bounds explain the two-line case: one line of size 30 may have at most 31
    // rows of ink, so more than 40 shows that the second line was drawn below the first.
    const Case cases[] = {
        {"TrueType", [] { return K_Prn_Text_TrueType(10, 20, 40, "DejaVu Sans", 1, 400, 0, 0, 0, "TT", "Hg", 1); },
         text_height(40)},
        {"bold italic underlined",
         [] { return K_Prn_Text_TrueType(10, 20, 40, "DejaVu Sans", 0, 700, 1, 1, 1, "TT", "Hg", 2); }, text_height(40)},
        {"top to bottom", [] { return K_Prn_Text_TrueType(10, 20, 40, "DejaVu Sans", 2, 400, 0, 0, 0, "TT", "Hgx", 1); },
         turned},
        {"upside down", [] { return K_Prn_Text_TrueType(10, 20, 40, "DejaVu Sans", 3, 400, 0, 0, 0, "TT", "Hg", 1); },
         text_height(40)},
        {"bottom to top", [] { return K_Prn_Text_TrueType(10, 20, 40, "DejaVu Sans", 4, 400, 0, 0, 0, "TT", "Hgx", 1); },
         turned},
        {"two lines",
         [] { return K_Prn_Text_TrueType(10, 20, 30, "DejaVu Sans", 1, 400, 0, 0, 0, "TT", "One\r\nTwo", 1); },
         [](const Bitmap& b) { EXPECT_GT(InkBox(b).h, 40); }},
        {"height and width",
         [] { return K_Prn_Text_TrueType_W(10, 20, 40, 30, "DejaVu Sans Mono", 1, 400, 0, 0, 0, "TW", "WW", 1); },
         [](const Bitmap& b) { EXPECT_GT(InkBox(b).w, 40); }},
        {"UTF-16",
         [&] {
             return K_Prn_Text_TrueType_Uni(10, 20, 40, "DejaVu Sans", 1, 400, 0, 0, 0, "TU",
                                            reinterpret_cast<const unsigned char*>(utf16.data()), 0, 1);
         },
         text_height(40)},
        {"UTF-8",
         [] {
             // The literal is split before the last e, which would otherwise be read as one more
             // hex digit of \x9f.
             return K_Prn_Text_TrueType_UniB(10, 20, 40, "DejaVu Sans", 1, 400, 0, 0, 0, "TB",
                                             reinterpret_cast<const unsigned char*>("Gr\xc3\xbc\xc3\x9f" "e"), 3, 2);
         },
         text_height(40)},
        {"diagonal down", [] { return K_Draw_Diagonal(1, 10, 20, 40, 30, 3, 0, "DG"); },
         [](const Bitmap& b) {
             // Samples the 40 by 30 box two dots in from its corners. One of the two corners on
             // the line's own diagonal is enough, while both of the others must be blank.
             EXPECT_GT(b.at(2, 2) + b.at(37, 27), 0);
             EXPECT_EQ(b.at(37, 2) + b.at(2, 27), 0);
         }},
        {"diagonal up", [] { return K_Draw_Diagonal(2, 10, 20, 40, 30, 3, 1, "DG"); },
         [](const Bitmap& b) {
             EXPECT_GT(b.at(37, 2) + b.at(2, 27), 0);
             EXPECT_EQ(b.at(2, 2) + b.at(37, 27), 0);
         }},
        {"ellipse", [] { return K_Draw_Ellipse(1, 10, 20, 40, 30, 2, 0, "EL"); },
         [](const Bitmap& b) {
             EXPECT_EQ(InkBox(b), (Box{0, 0, 40, 30}));
             EXPECT_EQ(b.at(20, 15), 0);
         }},
        {"filled ellipse", [] { return K_Draw_Ellipse(1, 10, 20, 40, 30, 2, 1, "EL"); },
         [](const Bitmap& b) {
             EXPECT_EQ(InkBox(b), (Box{0, 0, 40, 30}));
             // A black centre with a blank corner tells a filled ellipse from a filled box.
             EXPECT_EQ(b.at(20, 15), 1);
             EXPECT_EQ(b.at(0, 0), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewJob();
        const std::string saved = dir + "/saved.bmp";
        // Without this, a case that saved nothing would be compared with the picture of the case
        // before it.
        std::remove(saved.c_str());
        ASSERT_EQ(K_Set_BMPSave(1, saved.c_str()), 0);
        ASSERT_EQ(c.call(), 0);
        ASSERT_EQ(K_Set_BMPSave(0, saved.c_str()), 0);
        const Bitmap drawn = ReadOneBitBmp(lqrxtest::ReadFile(saved));
        // Stops before the check reads single dots, which an empty bitmap does not have.
        ASSERT_FALSE(drawn.empty());
        c.check(drawn);
        const Received r = Print();
        EXPECT_EQ(r.notes(), "");
        EXPECT_EQ(r.drawn_notes(), "");
        // The library's own saved drawing is the reference, so the result does not hang on how the
        // host's fonts are rasterized.
        EXPECT_EQ(Around(r.image(), 10, 20, drawn.width, drawn.height), Framed(drawn));
        EXPECT_EQ(r.image().Ink(), drawn.Ink());
    }
}

KLogFont Face(const char* name, int height) {
    KLogFont f{};
    f.lfHeight = height;
    // The struct starts zeroed and the last byte is never written, so a long name is cut but still
    // terminated.
    std::strncpy(f.lfFaceName, name, sizeof f.lfFaceName - 1);
    return f;
}

// A text in a soft font as a printer sets it: each glyph's bitmap with its
// left offset from the pen and its top above the baseline, the pen moved by
// the glyph's advance (in quarter dots); the field's top is the cell's.
Bitmap SetInSoftFont(const pcl::SoftFont& font, const std::string& text, int width, int height) {
    Bitmap out(width, height);
    const int baseline = int(font.U16(6));
    int pen = 0;
    // Unsigned, so that codes above 127 are not looked up as negative numbers.
    for (unsigned char c : text) {
        const pcl::Character* g = font.Find(c);
        EXPECT_NE(g, nullptr) << c;
        // A missing glyph fails the test but draws nothing and leaves the pen where it was.
        if (!g) continue;
        const int row_bytes = (g->width + 7) / 8;
        for (int y = 0; y < g->height; ++y)
            for (int x = 0; x < g->width; ++x)
                if ((static_cast<unsigned char>(g->bitmap[std::size_t(y * row_bytes + x / 8)]) >> (7 - x % 8)) & 1) {
                    // Top counts upwards from the baseline and y downwards: with a baseline of 12
                    // and a top of 10, the glyph's first row falls on row 2.
                    const int px = pen + g->left + x, py = baseline - g->top + y;
                    if (px >= 0 && py >= 0 && px < width && py < height) out.at(px, py) = 1;
                }
        // 36 quarter dots move the pen 9. The division would drop a remainder and let the glyphs
        // drift, so the test first asserts that every advance is a multiple of 4.
        pen += g->delta_x / 4;
    }
    return out;
}

TEST_F(PicturesToPrinter, SoftFontTextIsTheDownloadedGlyphsExactly) {
    const KLogFont face = Face("DejaVu Sans", 15);
    auto printer = std::make_shared<Printer>();
    ASSERT_EQ(K_Make_SoftFont(10, 20, 1, 101, 1, 1, 203, &face, "Hi y!", 2), 0);  // with STX XB behind
    const Received made = Print(1, 1, printer);
    EXPECT_EQ(made.notes(), "");
    EXPECT_EQ(made.drawn_notes(), "");
    // The reference font is read back from the bytes sent, starting at the command that names font
    // 101.
    const std::size_t at = made.stream.find("\x1b*c101D");
    ASSERT_NE(at, std::string::npos);
    const pcl::SoftFont font = pcl::ReadSoftFont(made.stream.substr(at));
    ASSERT_EQ(font.error, "");
    for (const pcl::Character& c : font.characters) ASSERT_EQ(c.delta_x % 4, 0) << c.code;
    // Four rows more than the cell, so that dots set below it are caught as well.
    const int w = 200, h = int(font.U16(10)) + 4;
    EXPECT_EQ(Picture(made.image(), 10, 20, w, h), Picture(SetInSoftFont(font, "Hi y!", w, h), 0, 0, w, h));

    // Placed again by later labels, in other texts, magnified, and counting.
    ASSERT_EQ(K_Prn_Text_SoftFont(10, 20, 1, 101, 2, 1, "yH"), 0);
    Received r = Print(1, 1, printer);
    EXPECT_EQ(r.notes(), "");
    // The letters come from the font already downloaded. Doubling makes the reference 400 wide, of
    // which the same 200 columns are compared.
    EXPECT_EQ(Picture(r.image(), 10, 20, w, h),
              Picture(lqrxemu::Magnify(SetInSoftFont(font, "yH", w, h), 2, 1), 0, 0, w, h));
    ASSERT_EQ(K_Prn_Text(10, 20, 1, 9, 101, 1, 1, 'A', 1, "H8"), 0);
    r = Print(3, 1, printer);
    EXPECT_EQ(r.notes(), "");
    // Must stop here on failure, since the loop indexes three copies. The digits 8, 9 and 0 are
    // not in the first text, so SetInSoftFont also shows that the download held more than that
    // text's characters.
    ASSERT_EQ(r.copies.size(), 3u);
    const char* shown[] = {"H8", "H9", "H0"};  // the digits wrap in their places
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Picture(r.image(std::size_t(i)), 10, 20, w, h), Picture(SetInSoftFont(font, shown[i], w, h), 0, 0, w, h))
            << shown[i];
}

TEST_F(PicturesToPrinter, ChineseTextShowsTheRecordsOfItsGlyphs) {
    chinesetest::WriteFontFiles(dir);
    ASSERT_EQ(K_Open_ChineseFont(dir.c_str()), 0);
    // In the order of the characters in the text, as the column picks the entry below.
    const std::vector<uint32_t> glyphs = {0x8800, 0x889D};  // the glyphs of A4 40 and A5 40
    for (unsigned font : {0u, 1u}) {
        SCOPED_TRACE(font);
        ASSERT_EQ(K_Prn_Text_Chinese(10, 20, font, "C1", "\xA4\x40\xA5\x40", 1), 0);
        const Received r = Print();
        EXPECT_EQ(r.notes(), "");
        const int cw = chinesetest::kCellWidth[font], ch = chinesetest::kCellHeight[font];
        const int width = font == 0 ? 4 * 8 : 2 * 24;  // 8 dots a byte of text, or 24 a pair
        const Bitmap expected = Made(width, ch, [&](int x, int y) {
            // x / cw picks the glyph and x % cw the column within it. With two glyphs, width must
            // not exceed two cells.
            return chinesetest::RecordPixel(chinesetest::GlyphRecord(glyphs[std::size_t(x / cw)], font), font, x % cw, y);
        });
        EXPECT_EQ(Around(r.image(), 10, 20, width, ch), Framed(expected));
    }
}

}  // namespace
