// The text layer: TrueType (and other scalable) faces found by name through
// fontconfig, ordered with FriBiDi, shaped with HarfBuzz and rasterised
// with FreeType onto 32-bit canvases (the pixels of a raster::Surface).
// Everything host-side that measures or draws text goes through this
// interface; it is the only place that talks to fontconfig, FreeType, FriBiDi and HarfBuzz.
// On Windows (win32/) the same interface is GDI's: a FontSpec is a logical
// font (CreateFontIndirectW), FontMetrics its TEXTMETRIC, the measures are
// GetTextExtentPoint32W and GetCharABCWidthsW, and a line is TextOutW's,
// drawn without smoothing (NONANTIALIASED_QUALITY), one bit per dot being
// what every picture of the library ends as.
// The interface is stable; each declaration below carries its contract.
//
// A line is split into runs of one face, one script and one direction and
// each run is shaped with HarfBuzz; the runs stand in the order of the
// Unicode bidirectional algorithm (FriBiDi), the line's direction being
// that of its first strong character, so Hebrew and Arabic read right to
// left and Latin words and numbers in them left to right. Characters that
// the chosen face lacks are drawn from fontconfig's fallback faces for the
// same request, at the same em size, on the same baseline; a combining mark
// stays in the face of its base. Colours are 0x00RRGGBB, as in
// raster::Colour.
//
// Threads: each thread has its own faces, caches and work buffers (FreeType's
// library and faces, like GDI's device contexts, are not to be shared), so
// jobs on different threads measure and draw at the same time without a
// lock; fontconfig is asked under one. A Font belongs to the thread that
// opened it, and a thread's fonts are released when it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lqrx::text {

inline constexpr int kDefaultCellHeight = 16;
inline constexpr int kMaxFontPixels = 8192;
inline constexpr const char* kDefaultFace = "Times New Roman";

// What a logical-font record asks for.
struct FontSpec {
    // > 0: the character-cell height in pixels (ascent plus descent, from the
    // face's Windows ascent and descent where it has them, else hhea);
    // < 0: the em height (pixels per em) is -height;
    // 0: the default cell height, kDefaultCellHeight.
    int height = 0;
    // 0: the face's own aspect; otherwise the face is stretched so that its
    // average character width (OS/2 xAvgCharWidth) is |width| pixels.
    int width = 0;
    // 1..1000 (0 = 400): the nearest face of the family; emboldened
    // synthetically when the face found is 200 or more lighter than asked for.
    int weight = 400;
    // An italic or oblique face; slanted synthetically when the family has none.
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    // Family name; null or "" = "Times New Roman". A name fontconfig cannot
    // match gives its best match, never nothing.
    const char* face = nullptr;
};

// GDI pitch-and-family bits of FontMetrics::pitch_and_family.
inline constexpr unsigned char kPitchVariable = 0x01;  // set for a proportional face (TMPF_FIXED_PITCH)
inline constexpr unsigned char kPitchVector = 0x02;
inline constexpr unsigned char kPitchTrueType = 0x04;
inline constexpr unsigned char kFamilyRoman = 0x10;
inline constexpr unsigned char kFamilySwiss = 0x20;
inline constexpr unsigned char kFamilyModern = 0x30;
inline constexpr unsigned char kFamilyScript = 0x40;
inline constexpr unsigned char kFamilyDecorative = 0x50;

struct FontMetrics {
    int height = 0;         // cell height = ascent + descent
    int ascent = 0;
    int descent = 0;
    int average_width = 0;  // average character width
    int max_width = 0;      // widest advance of the face
    int em = 0;             // pixels per em, rounded
    int weight = 400;       // the weight asked for
    int overhang = 0;       // extra width of synthetic bold per character
    unsigned char pitch_and_family = 0;
    bool synthetic_bold = false;
    bool synthetic_italic = false;
    std::string family;     // the family actually used
    std::string file;       // and its file
};

struct Extent {
    int width = 0;
    int height = 0;
};

struct AbcWidths {
    int a = 0;
    int b = 0;
    int c = 0;
};

// Where text is drawn: 32-bit pixels (0x00RRGGBB in the low 24 bits), top row
// first, `stride` pixels from one row to the next.
struct Canvas {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
};

class Font;

// The font, cached: the first request for a face asks fontconfig, later
// ones do not. Null only when |height| or |width| passes kMaxFontPixels or
// no face at all can be loaded. The pointer is valid until the next
// OpenFont or ReleaseFonts.
Font* OpenFont(const FontSpec& request);
// The GDI-style text metrics.
const FontMetrics& Metrics(const Font& font);
// width = the sum of the advances of the shaped text (rounded once),
// height = the cell height. An empty text measures 0 wide.
Extent MeasureText(Font& font, const char16_t* text, std::size_t count);
// A, B and C widths of one character: left side bearing, ink width and
// right side bearing, in pixels; A + B + C is the advance.
bool CharAbcWidths(Font& font, char32_t code, AbcWidths* abc);
// Draws one line with the top-left corner of its unturned character cell at
// (x, y), turned by the escapement (0, 900, 1800 or 2700 tenths of a degree,
// counter-clockwise; others count as 0); a turned line is the upright one
// turned, dot for dot. Glyph edges are smoothed (grey levels blended over
// the canvas; on Windows they are not, see above); underline and strike-out at the face's
// own positions and thickness. With a background colour the cell (advance
// width by cell height) is painted with it first (opaque mode). Pixels
// outside the canvas are skipped.
void DrawText(Font& font, const Canvas& canvas, int x, int y, int escapement, const char16_t* text,
              std::size_t count, uint32_t colour, const uint32_t* background = nullptr);

// Narrow text in the host's code page (the locale's character set, UTF-8
// when the locale names none or is the plain C locale) as UTF-16. A byte
// that does not convert becomes U+FFFD.
void NarrowToUtf16(const char* text, std::size_t count, std::u16string& out);
// The character of one byte of a single-byte font: the byte in the locale's
// code page when that is a single-byte one, else in Windows-1252 (a lone
// byte of UTF-8 or of a double-byte code page is no character).
char16_t SingleByteToUtf16(unsigned char code);

// Closes every face the calling thread has cached (and its FreeType or its
// measuring DC); other threads keep theirs.
void ReleaseFonts();

namespace testing {
// Matches asked of fontconfig so far by all threads (face look-ups and
// fallback lists; on Windows, the fonts created with CreateFontIndirectW).
long FontconfigLookups();
}  // namespace testing

}  // namespace lqrx::text
