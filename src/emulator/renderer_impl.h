// What the files of the renderer share: its limits, the zint adapter, and
// the renderer's state with the drawing each file holds (text in
// render_text.cpp, barcodes and symbols through zint in zint_symbols.cpp,
// lines, boxes and graphics in shapes.cpp).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <zint.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "emulator/bitmap.h"
#include "emulator/printer.h"
#include "emulator/reading.h"
#include "emulator/render.h"

namespace lqrxemu {

// No field image grows beyond this many pixels a side or in all.
inline constexpr int kMaxSide = 16384;
inline constexpr std::size_t kMaxFieldPixels = std::size_t(1) << 25;
// Glyphs of the monospace face kept drawn, all sizes together: at most this
// many, holding at most this many pixels.
inline constexpr std::size_t kMaxCachedGlyphs = 2048;
inline constexpr std::size_t kMaxCachedPixels = std::size_t(16) << 20;
// Character cells of the monospace face are drawn at most this tall and wide.
inline constexpr int kMaxCell = 2048;
// Tallest label drawn, in inches.
inline constexpr int kMaxLabelInches = 40;

inline int Scaled(int v203, int dpi) { return dpi == 203 ? v203 : int(std::lround(v203 * double(dpi) / 203.0)); }

// The name of a barcode type letter, upper or lower case.
const char* BarcodeName(char type);
// What a field draws, in words: "text", "box", "QR Code", ...
std::string FieldKind(const Field& f);

inline bool IsText(const Field& f) { return IsDigit(f.type[0]) || f.type[0] == ':' || f.type[0] == ';'; }

struct GlyphImage {
    Bitmap bits;
    int left = 0;
    int top = 0;  // rows above the baseline
};

class Zint {
public:
    Zint() : s(ZBarcode_Create()) {}
    ~Zint() { ZBarcode_Delete(s); }
    Zint(const Zint&) = delete;
    Zint& operator=(const Zint&) = delete;
    bool Module(int row, int col) const { return (s->encoded_data[row][col >> 3] >> (col & 7)) & 1; }
    // Encodes; false with the reason in error when zint refuses.
    bool Encode(const std::string& data, std::string* error) {
        const int ret = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
        if (ret >= ZINT_ERROR || s->width <= 0 || s->rows <= 0) {
            *error = s->errtxt[0] ? s->errtxt : "zint could not encode the data";
            return false;
        }
        return true;
    }
    zint_symbol* s;
};

struct Renderer::Impl {
    RenderOptions options;
    FT_Library ft = nullptr;
    FT_Face face = nullptr;
    std::map<std::tuple<int, int, unsigned>, GlyphImage> glyph_cache;
    std::size_t cached_pixels = 0;
    int current_w = -1, current_h = -1;

    explicit Impl(RenderOptions o);
    ~Impl();

    int Conv(int v, Unit unit) const {
        switch (unit) {
        case Unit::Inch: return int(std::lround(v * double(options.dpi) / 100.0));
        case Unit::Metric: return int(std::lround(v * double(options.dpi) / 254.0));
        default: return v;
        }
    }

    // render_text.cpp
    const GlyphImage& Glyph(int pw, int ph, unsigned code);
    // Text in a monospace face, every character in a cell of cw by ch.
    Bitmap MonoText(const std::string& text, int cw, int ch);
    Bitmap SoftText(const SoftFont& font, const std::string& text, std::vector<std::string>& notes);
    Bitmap Placeholder(const std::string& label, int w, int h);
    Bitmap Text(const Field& f, const LabelFormat& label, const std::string& data, std::vector<std::string>& notes);
    // A field image magnified by its factors, or at its own size when the
    // magnified one would be larger than a field may be.
    static Bitmap Magnified(Bitmap image, int hf, int vf, const std::string& what, std::vector<std::string>& notes);

    // zint_symbols.cpp
    // Bars from zint's modules; two-width symbologies get the record's
    // narrow and wide widths per element.
    Bitmap Linear(Zint& z, int narrow, int wide, bool two_width, int height, bool readable, bool bearer);
    Bitmap Matrix(Zint& z, int mw, int mh);
    Bitmap Barcode(const Field& f, const std::string& data, Unit unit, std::vector<std::string>& notes);
    // GS1 data for zint: bracketed or parenthesised application identifiers
    // as given; plain digits become one element (FNC1 and the digits).
    static std::string Gs1Input(const std::string& data, zint_symbol* s);
    Bitmap Refused(const std::string& what, const std::string& why, int height, std::vector<std::string>& notes);
    Bitmap Symbol(const Field& f, const std::string& data_in, Unit unit, std::vector<std::string>& notes);
    // A stacked symbol: zint gives separator rows a fixed height and leaves
    // the data rows (height 0) to share what the symbol's height leaves.
    Bitmap Stacked(Zint& z, int module, int height);

    // shapes.cpp
    Bitmap Graphic(const Field& f, const LabelFormat& label, std::vector<std::string>& notes);
    // Lines and boxes go straight onto the label, turned about their corner.
    void Shape(Bitmap& canvas, const Field& f, int x, int y, Unit unit, std::vector<std::string>& notes);
};

}  // namespace lqrxemu
