#include "emulator/render.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

#include "emulator/reading.h"

namespace lqrxemu {
namespace {

// No field image grows beyond this many pixels a side or in all.
constexpr int kMaxSide = 16384;
constexpr std::size_t kMaxFieldPixels = std::size_t(1) << 25;
// Glyphs of the monospace face kept drawn, all sizes together: at most this
// many, holding at most this many pixels.
constexpr std::size_t kMaxCachedGlyphs = 2048;
constexpr std::size_t kMaxCachedPixels = std::size_t(16) << 20;
// Character cells of the monospace face are drawn at most this tall and wide.
constexpr int kMaxCell = 2048;
// Tallest label drawn, in inches.
constexpr int kMaxLabelInches = 40;

int Scaled(int v203, int dpi) { return dpi == 203 ? v203 : int(std::lround(v203 * double(dpi) / 203.0)); }

const char* BarcodeName(char type) {
    switch (type >= 'a' && type <= 'z' ? char(type - 32) : type) {
    case 'A': return "Code 39";
    case 'B': return "UPC-A";
    case 'C': return "UPC-E";
    case 'D': return "Interleaved 2 of 5";
    case 'E': return "Code 128";
    case 'F': return "EAN-13";
    case 'G': return "EAN-8";
    case 'H': return "HIBC";
    case 'I': return "Codabar";
    case 'J': return "Interleaved 2 of 5 with check digit";
    case 'K': return "Plessey";
    case 'L': return "Interleaved 2 of 5 with check digit and bearer bars";
    case 'M': return "UPC 2-digit add-on";
    case 'N': return "UPC 5-digit add-on";
    case 'O': return "Code 93";
    case 'P': return "POSTNET";
    case 'Q': return "GS1-128";
    case 'R': return "GS1-128 (R)";
    case 'S': return "GS1-128 (S)";
    case 'T': return "Telepen";
    case 'V': return "FIM";
    default: return "barcode";
    }
}

std::string FieldKind(const Field& f) {
    const std::string& t = f.type;
    if (t == "X") return !f.data.empty() && f.data[0] == 'b' ? "box" : "line";
    if (t == "Y") return "graphic";
    if (t == "z") return "PDF417";
    if (t == "u") return "MaxiCode";
    if (t == "W1D" || t == "W1d") return "QR Code";
    if (t == "W1c") return "Data Matrix";
    if (t == "W1k") return "GS1 DataBar";
    if (IsDigit(t[0]) || t[0] == ':' || t[0] == ';') return "text";
    return BarcodeName(t[0]);
}

bool IsText(const Field& f) { return IsDigit(f.type[0]) || f.type[0] == ':' || f.type[0] == ';'; }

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

}  // namespace

Cell ResidentCell(char font, int dpi) {
    static const Cell cells[9] = {{6, 8}, {8, 15}, {12, 20}, {16, 28}, {20, 36}, {30, 52}, {34, 64}, {17, 27}, {17, 28}};
    const int i = (font >= '0' && font <= '8') ? font - '0' : 2;
    return {Scaled(cells[i].width, dpi), Scaled(cells[i].height, dpi)};
}

struct Renderer::Impl {
    RenderOptions options;
    FT_Library ft = nullptr;
    FT_Face face = nullptr;
    std::map<std::tuple<int, int, unsigned>, GlyphImage> glyph_cache;
    std::size_t cached_pixels = 0;
    int current_w = -1, current_h = -1;

    explicit Impl(RenderOptions o) : options(std::move(o)) {
        if (options.dpi != 300) options.dpi = 203;
        if (options.width <= 0) options.width = 4 * options.dpi;
        options.width = std::min(options.width, kMaxSide);
        std::string path = options.mono_font;
        if (path.empty()) {
            for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                                          "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
                                          "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"}) {
                std::error_code ec;
                if (std::filesystem::exists(candidate, ec)) {
                    path = candidate;
                    break;
                }
            }
        }
        if (!path.empty() && FT_Init_FreeType(&ft) == 0) {
            if (FT_New_Face(ft, path.c_str(), 0, &face) != 0) face = nullptr;
        }
    }
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (ft) FT_Done_FreeType(ft);
    }

    int Conv(int v, Unit unit) const {
        switch (unit) {
        case Unit::Inch: return int(std::lround(v * double(options.dpi) / 100.0));
        case Unit::Metric: return int(std::lround(v * double(options.dpi) / 254.0));
        default: return v;
        }
    }

    const GlyphImage& Glyph(int pw, int ph, unsigned code) {
        auto key = std::make_tuple(pw, ph, code);
        auto it = glyph_cache.find(key);
        if (it != glyph_cache.end()) return it->second;
        GlyphImage g;
        if (face) {
            if (current_w != pw || current_h != ph) {
                FT_Set_Pixel_Sizes(face, FT_UInt(pw), FT_UInt(ph));
                current_w = pw;
                current_h = ph;
            }
            if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
                const FT_Bitmap& b = face->glyph->bitmap;
                g.bits = Bitmap(int(b.width), int(b.rows));
                for (unsigned y = 0; y < b.rows; ++y)
                    for (unsigned x = 0; x < b.width; ++x)
                        g.bits.at(int(x), int(y)) = (b.buffer[y * b.pitch + (x >> 3)] >> (7 - (x & 7))) & 1;
                g.left = face->glyph->bitmap_left;
                g.top = face->glyph->bitmap_top;
            }
        }
        // A printer that runs for long sees many sizes: the cache starts
        // again rather than grow without end.
        const std::size_t pixels = g.bits.px.size();
        if (glyph_cache.size() >= kMaxCachedGlyphs || cached_pixels + pixels > kMaxCachedPixels) {
            glyph_cache.clear();
            cached_pixels = 0;
        }
        cached_pixels += pixels;
        return glyph_cache.emplace(key, std::move(g)).first->second;
    }

    // Text in a monospace face, every character in a cell of cw by ch.
    Bitmap MonoText(const std::string& text, int cw, int ch) {
        cw = std::clamp(cw, 1, kMaxSide);
        ch = std::clamp(ch, 1, kMaxSide);
        const std::size_t chars = std::min<std::size_t>(text.size(), std::size_t(kMaxSide / cw));
        Bitmap out(int(chars) * cw, ch);
        if (std::size_t(out.width) * out.height > kMaxFieldPixels) return Bitmap();
        const int pw = std::max(1, int(std::lround(cw / 0.602))), ph = ch;
        const int baseline = int(std::lround(ch * 0.78));
        for (std::size_t i = 0; i < chars; ++i) {
            const unsigned code = static_cast<unsigned char>(text[i]);  // bytes as Latin-1
            if (code == ' ') continue;
            const GlyphImage& g = Glyph(pw, ph, code);
            Blit(out, g.bits, int(i) * cw + g.left, baseline - g.top, Logic::Or);
        }
        return out;
    }

    Bitmap SoftText(const SoftFont& font, const std::string& text, std::vector<std::string>& notes) {
        std::vector<std::pair<int, const lqrxemu::Glyph*>> placed;
        int pen = 0, bottom = std::max(1, font.cell_height), right = 0;
        std::string missing;
        for (unsigned char c : text) {
            const lqrxemu::Glyph* found = font.glyphs.Find(c);
            if (!found) {
                if (missing.find(char(c)) == std::string::npos) missing += char(c);
                pen += std::max(1, font.cell_width);
                continue;
            }
            const lqrxemu::Glyph& g = *found;
            placed.push_back({pen, &g});
            bottom = std::max(bottom, font.baseline - g.top + g.height);
            right = std::max(right, pen + g.left + g.width);
            pen += (g.advance_quarters + 2) / 4;
            if (pen > kMaxSide) break;
        }
        if (!missing.empty()) notes.push_back("soft font " + std::to_string(font.number) + " has no character for \"" + missing + "\"");
        const int width = std::clamp(std::max(pen, right), 1, kMaxSide);
        const int height = std::clamp(bottom, 1, int(std::min<std::size_t>(kMaxSide, kMaxFieldPixels / std::size_t(width))));
        Bitmap out(width, height);
        // Each character draws only the part of it that lies on the field,
        // and the field draws at most a few times its own size.
        std::size_t work = 0;
        for (const auto& [x0, g] : placed) {
            const int gx = x0 + g->left, gy = font.baseline - g->top;
            const int xa = std::max(0, -gx), xb = std::min(g->width, out.width - gx);
            const int ya = std::max(0, -gy), yb = std::min(g->height, out.height - gy);
            if (xa >= xb || ya >= yb) continue;
            work += std::size_t(xb - xa) * std::size_t(yb - ya);
            if (work > 4 * kMaxFieldPixels) {
                notes.push_back("soft font " + std::to_string(font.number) + ": text too large, characters left out");
                break;
            }
            for (int y = ya; y < yb; ++y)
                for (int x = xa; x < xb; ++x)
                    if (g->Dot(x, y)) out.at(gx + x, gy + y) = 1;
        }
        return out;
    }

    Bitmap Placeholder(const std::string& label, int w, int h) {
        w = std::clamp(w, 40, kMaxSide);
        h = std::clamp(h, 20, kMaxSide);
        Bitmap out(w, h);
        out.Fill(0, 0, w, 2);
        out.Fill(0, h - 2, w, 2);
        out.Fill(0, 0, 2, h);
        out.Fill(w - 2, 0, 2, h);
        const int ch = std::max(8, std::min(h - 6, Scaled(16, options.dpi)));
        Bitmap text = MonoText(label, std::max(4, ch * 6 / 10), ch);
        Blit(out, text, 4, (h - text.height) / 2, Logic::Or);
        return out;
    }

    Bitmap Text(const Field& f, const LabelFormat& label, const std::string& data, std::vector<std::string>& notes) {
        const int hf = std::max(1, f.hfactor), vf = std::max(1, f.vfactor);
        const char font = f.type[0];
        if (font == '9' && AllDigits(f.size)) {
            auto it = label.fonts.find(Number(f.size));
            if (it != label.fonts.end()) return Magnified(SoftText(*it->second, data, notes), hf, vf, "soft-font text", notes);
        }
        if (!face) notes.push_back("no monospace face found: text not drawn");
        Cell cell;
        if (font >= '0' && font <= '8') {
            cell = ResidentCell(font, options.dpi);
            notes.push_back(std::string("resident font ") + font + " approximated by a monospace face in a cell of " +
                            std::to_string(cell.width) + " x " + std::to_string(cell.height) + " dots");
        } else {
            // Scalable fonts: the size field as a point size.
            int points = 0;
            for (char c : f.size)
                if (IsDigit(c)) points = points * 10 + (c - '0');
            if (points < 4) points = 10;
            const int h = std::max(4, int(std::lround(points * options.dpi / 72.0)));
            cell = {std::max(2, h * 6 / 10), h};
            notes.push_back(std::string("font ") + font + " size " + f.size + " approximated by a monospace face of " +
                            std::to_string(points) + " points");
        }
        const long long cw = static_cast<long long>(cell.width) * hf, ch = static_cast<long long>(cell.height) * vf;
        if (cw > kMaxCell || ch > kMaxCell)
            notes.push_back("text cell of " + std::to_string(cw) + " x " + std::to_string(ch) + " dots drawn at most " +
                            std::to_string(kMaxCell) + " dots a side");
        return MonoText(data, int(std::min<long long>(cw, kMaxCell)), int(std::min<long long>(ch, kMaxCell)));
    }

    // A field image magnified by its factors, or at its own size when the
    // magnified one would be larger than a field may be.
    static Bitmap Magnified(Bitmap image, int hf, int vf, const std::string& what, std::vector<std::string>& notes) {
        if (!Fits(static_cast<long long>(image.width) * std::max(1, hf), static_cast<long long>(image.height) * std::max(1, vf),
                  kMaxFieldPixels)) {
            notes.push_back(what + " too large when magnified: drawn at its own size");
            return image;
        }
        return Magnify(image, hf, vf);
    }

    // Bars from zint's modules; two-width symbologies get the record's
    // narrow and wide widths per element.
    Bitmap Linear(Zint& z, int narrow, int wide, bool two_width, int height, bool readable, bool bearer) {
        zint_symbol* s = z.s;
        const int cols = std::min(s->width, 1152), rows = std::min(s->rows, 200);
        narrow = std::max(1, narrow);
        if (wide <= narrow) wide = narrow * 2;
        std::vector<int> xs(std::size_t(cols) + 1, 0);
        if (two_width && rows == 1) {
            int a = 0;
            while (a < cols) {
                int b = a + 1;
                while (b < cols && z.Module(0, b) == z.Module(0, a)) ++b;
                const int len = b - a, element = len == 1 ? narrow : wide;
                for (int i = 1; i <= len; ++i) xs[a + i] = xs[a] + element * i / len;
                a = b;
            }
        } else {
            for (int i = 0; i <= cols; ++i) xs[i] = i * narrow;
        }
        const int bars = std::clamp(height > 0 ? height : options.dpi / 2, 1, kMaxSide);
        const int text_h = readable ? Scaled(18, options.dpi) : 0;
        const int bear = bearer ? 2 * narrow : 0;
        const int width = std::min(xs[cols], kMaxSide);
        // The human-readable line fits under the bars: its cells are made
        // narrower for a narrow symbol, down to 5 dots; a line that still
        // does not fit widens the picture, and is never cut.
        const std::string text = readable ? reinterpret_cast<const char*>(s->text) : "";
        int cell = std::max(4, text_h * 6 / 10);
        if (!text.empty()) cell = std::clamp(width / int(text.size()), std::min(cell, 5), cell);
        const int picture_width = std::clamp(cell * int(text.size()), width, kMaxSide);
        Bitmap out(picture_width, bars + 2 * bear + (readable ? text_h + 2 : 0));
        // Row heights in proportion to zint's, the rows sharing the bar height.
        float total = 0;
        int flexible = 0;
        for (int r = 0; r < rows; ++r) {
            total += s->row_height[r];
            flexible += s->row_height[r] <= 0;
        }
        int y = bear;
        for (int r = 0; r < rows; ++r) {
            int h;
            if (rows == 1) {
                h = bars;
            } else if (total <= 0 || flexible == rows) {
                h = bars / rows;
            } else {
                h = s->row_height[r] > 0 ? int(std::lround(bars * s->row_height[r] / total)) : 0;
            }
            if (r == rows - 1) h = bear + bars - y;
            for (int c = 0; c < cols; ++c)
                if (z.Module(r, c)) out.Fill(xs[c], y, xs[c + 1] - xs[c], h);
            y += h;
        }
        if (bearer) {
            out.Fill(0, 0, width, bear);
            out.Fill(0, bear + bars, width, bear);
        }
        if (!text.empty()) {
            Bitmap t = MonoText(text, cell, text_h);
            Blit(out, t, std::max(0, (width - t.width) / 2), bars + 2 * bear + 2, Logic::Or);
        }
        return out;
    }

    Bitmap Matrix(Zint& z, int mw, int mh) {
        zint_symbol* s = z.s;
        mw = std::clamp(mw, 1, 64);
        mh = std::clamp(mh, 1, 64);
        const int cols = std::min(s->width, 1152), rows = std::min(s->rows, 200);
        Bitmap out(std::min(cols * mw, kMaxSide), std::min(rows * mh, kMaxSide));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (z.Module(r, c)) out.Fill(c * mw, r * mh, mw, mh);
        return out;
    }

    Bitmap Barcode(const Field& f, const std::string& data, Unit unit, std::vector<std::string>& notes) {
        const char letter = f.type[0];
        const char upper = letter >= 'a' && letter <= 'z' ? char(letter - 32) : letter;
        const bool readable = letter >= 'A' && letter <= 'Z' && upper != 'P' && upper != 'V';
        const int height = Conv(AllDigits(f.size) ? Number(f.size) : 0, unit);
        Zint z;
        bool two_width = false, bearer = false;
        std::string input = data;
        switch (upper) {
        case 'A': z.s->symbology = BARCODE_CODE39; two_width = true; break;
        case 'B': z.s->symbology = BARCODE_UPCA; break;
        case 'C': z.s->symbology = BARCODE_UPCE; break;
        case 'D': z.s->symbology = BARCODE_C25INTER; two_width = true; break;
        case 'E': z.s->symbology = BARCODE_CODE128; break;
        case 'F': case 'G': case 'M': case 'N': z.s->symbology = BARCODE_EANX; break;
        case 'H': z.s->symbology = BARCODE_HIBC_39; two_width = true; break;
        case 'I':
            z.s->symbology = BARCODE_CODABAR;
            two_width = true;
            // Codabar needs start and stop characters; plain data gets A and B.
            if (input.empty() || !std::strchr("ABCDabcd", input[0]) || !input[0]) input = "A" + input + "B";
            break;
        case 'J': z.s->symbology = BARCODE_C25INTER; z.s->option_2 = 1; two_width = true; break;
        case 'K': z.s->symbology = BARCODE_PLESSEY; two_width = true; break;
        case 'L': z.s->symbology = BARCODE_C25INTER; z.s->option_2 = 1; two_width = true; bearer = true; break;
        case 'O': z.s->symbology = BARCODE_CODE93; break;
        case 'P': z.s->symbology = BARCODE_POSTNET; break;
        case 'Q': case 'R': case 'S':
            z.s->symbology = BARCODE_GS1_128;
            input = Gs1Input(input, z.s);
            break;
        case 'T': z.s->symbology = BARCODE_TELEPEN; two_width = true; break;
        case 'V': z.s->symbology = BARCODE_FIM; break;
        default: break;
        }
        std::string error;
        if (!z.Encode(input, &error)) return Refused(std::string(BarcodeName(letter)), error, height, notes);
        return Linear(z, f.vfactor, f.hfactor, two_width, height, readable, bearer);
    }

    // GS1 data for zint: bracketed or parenthesised application identifiers
    // as given; plain digits become one element (FNC1 and the digits).
    static std::string Gs1Input(const std::string& data, zint_symbol* s) {
        s->input_mode = GS1_MODE;
        if (data.find('[') != std::string::npos) return data;
        if (data.find('(') != std::string::npos) {
            s->input_mode |= GS1PARENS_MODE;
            return data;
        }
        s->input_mode |= GS1NOCHECK_MODE;
        if (data.size() < 3) return data;
        return "[" + data.substr(0, 2) + "]" + data.substr(2);
    }

    Bitmap Refused(const std::string& what, const std::string& why, int height, std::vector<std::string>& notes) {
        notes.push_back(what + " drawn as a placeholder: " + why);
        return Placeholder(what + "?", Scaled(300, options.dpi), height > 0 ? height : Scaled(100, options.dpi));
    }

    Bitmap Symbol(const Field& f, const std::string& data_in, Unit unit, std::vector<std::string>& notes) {
        Zint z;
        std::string error, data = data_in;
        const std::string& t = f.type;
        if (t == "W1D" || t == "W1d") {
            z.s->symbology = BARCODE_QRCODE;
            if (t == "W1D") {
                if (data.size() >= 2 && (data[0] == '1' || data[0] == '2') && data[1] == ',') {
                    if (data[0] == '1') notes.push_back("QR Code model 1 drawn as model 2");
                    data.erase(0, 2);
                }
                if (data.size() >= 3 && std::strchr("HQML", data[0]) && data[0]) {
                    std::size_t i = 1;
                    int mask = -1;
                    if (IsDigit(data[i])) mask = data[i++] - '0';
                    if (i + 1 < data.size() + 0 && std::strchr("AaMm", data[i]) && data[i] && data[i + 1] == ',') {
                        z.s->option_1 = data[0] == 'L' ? 1 : data[0] == 'M' ? 2 : data[0] == 'Q' ? 3 : 4;
                        if (mask >= 0 && mask <= 7) z.s->option_3 = (mask + 1) << 8;
                        if (data[i] == 'M' || data[i] == 'm') notes.push_back("QR Code manual input read as plain data");
                        data.erase(0, i + 2);
                    }
                }
            }
            if (!z.Encode(data, &error)) return Refused("QR Code", error, 0, notes);
            return Matrix(z, f.hfactor, f.vfactor);
        }
        if (t == "W1c") {
            z.s->symbology = BARCODE_DATAMATRIX;
            z.s->option_3 = DM_SQUARE;  // a size of its own choice is square
            if (data.size() >= 10 && AllDigits(data.substr(0, 10))) {
                const int rows = Number(data.substr(4, 3)), cols = Number(data.substr(7, 3));
                data.erase(0, 10);
                static const int sizes[][2] = {{10, 10}, {12, 12}, {14, 14}, {16, 16}, {18, 18}, {20, 20}, {22, 22},
                                               {24, 24}, {26, 26}, {32, 32}, {36, 36}, {40, 40}, {44, 44}, {48, 48},
                                               {52, 52}, {64, 64}, {72, 72}, {80, 80}, {88, 88}, {96, 96}, {104, 104},
                                               {120, 120}, {132, 132}, {144, 144}, {8, 18}, {8, 32}, {12, 26},
                                               {12, 36}, {16, 36}, {16, 48}};
                if (rows || cols) {
                    for (int i = 0; i < 30; ++i)
                        if (sizes[i][0] == rows && sizes[i][1] == cols) z.s->option_2 = i + 1;
                    if (!z.s->option_2) notes.push_back("Data Matrix size " + std::to_string(rows) + " x " +
                                                        std::to_string(cols) + " unknown: size chosen by the data");
                }
            } else {
                return Refused("Data Matrix", "symbol fields missing", 0, notes);
            }
            if (!z.Encode(data, &error)) return Refused("Data Matrix", error, 0, notes);
            return Matrix(z, f.hfactor, f.vfactor);
        }
        if (t == "W1k") {
            if (data.size() < 4) return Refused("GS1 DataBar", "symbol fields missing", 0, notes);
            const char kind = data[0];
            std::size_t skip = 4;
            int seg = 0;
            if (kind == 'E' && data.size() >= 6 && AllDigits(data.substr(4, 2))) {
                seg = Number(data.substr(4, 2));
                skip = 6;
            }
            data.erase(0, skip);
            const std::size_t bar = data.find('|');
            if (bar != std::string::npos) {
                notes.push_back("GS1 DataBar composite part not drawn");
                data.erase(bar);
            }
            switch (kind) {
            case 'R': case 'T': z.s->symbology = BARCODE_DBAR_OMN; break;
            case 'L': z.s->symbology = BARCODE_DBAR_LTD; break;
            case 'S': z.s->symbology = BARCODE_DBAR_STK; break;
            case 'D': z.s->symbology = BARCODE_DBAR_OMNSTK; break;
            case 'E':
                z.s->symbology = seg > 0 ? BARCODE_DBAR_EXPSTK : BARCODE_DBAR_EXP;
                if (seg > 0) z.s->option_2 = std::max(1, seg / 2);
                data = Gs1Input(data, z.s);
                break;
            default: return Refused("GS1 DataBar", std::string("type ") + kind + " unknown", 0, notes);
            }
            if (!z.Encode(data, &error)) return Refused("GS1 DataBar", error, 0, notes);
            const int module = std::max(1, f.hfactor);
            const int height = Conv(AllDigits(f.size) ? Number(f.size) : 0, unit);
            if (z.s->rows == 1) return Linear(z, module, module, false, height > 0 ? height : module * 33, false, false);
            return Stacked(z, module, height);
        }
        if (t == "z") {
            // F or T (truncated), security, aspect, rows, columns, then the data.
            if (data.size() < 8 || (data[0] != 'F' && data[0] != 'T') || !AllDigits(data.substr(1, 7)))
                return Refused("PDF417", "symbol fields missing", 0, notes);
            z.s->symbology = data[0] == 'T' ? BARCODE_PDF417COMP : BARCODE_PDF417;
            z.s->option_1 = data[1] - '0';
            const int rows = Number(data.substr(4, 2)), cols = Number(data.substr(6, 2));
            if (cols > 0) z.s->option_2 = cols;
            if (rows > 0) z.s->option_3 = rows;
            data.erase(0, 8);
            if (!z.Encode(data, &error)) return Refused("PDF417", error, 0, notes);
            const int module = std::max(1, f.vfactor);
            return Matrix(z, module, f.hfactor > 0 ? f.hfactor : 3 * module);
        }
        if (t == "u") {
            if (data.size() < 15 || !AllDigits(data.substr(0, 15))) return Refused("MaxiCode", "symbol fields missing", 0, notes);
            z.s->symbology = BARCODE_MAXICODE;
            const std::string primary = data.substr(0, 15);
            data.erase(0, 15);
            if (primary != std::string(15, '0')) {
                z.s->option_1 = 2;
                std::snprintf(z.s->primary, sizeof z.s->primary, "%s", primary.c_str());
            } else {
                z.s->option_1 = 4;
            }
            if (!z.Encode(data, &error)) return Refused("MaxiCode", error, 0, notes);
            if (ZBarcode_Buffer(z.s, 0) >= ZINT_ERROR || !z.s->bitmap) return Refused("MaxiCode", z.s->errtxt, 0, notes);
            // A MaxiCode symbol is about 1.11 inches wide whatever its content.
            const int target = int(std::lround(1.11 * options.dpi));
            const int bw = z.s->bitmap_width, bh = z.s->bitmap_height;
            const int th = std::max(1, int(std::lround(double(target) * bh / std::max(1, bw))));
            Bitmap out(target, th);
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x) {
                    const int sx = x * bw / target, sy = y * bh / th;
                    const unsigned char* p = z.s->bitmap + (std::size_t(sy) * bw + sx) * 3;
                    out.at(x, y) = p[0] + p[1] + p[2] < 384;
                }
            return out;
        }
        return Refused(t, "symbol type unknown", 0, notes);
    }

    // A stacked symbol: zint gives separator rows a fixed height and leaves
    // the data rows (height 0) to share what the symbol's height leaves.
    Bitmap Stacked(Zint& z, int module, int height) {
        zint_symbol* s = z.s;
        const int cols = std::min(s->width, 1152), rows = std::min(s->rows, 200);
        std::vector<int> heights(static_cast<std::size_t>(rows));
        int fixed = 0, flexible = 0;
        for (int r = 0; r < rows; ++r) {
            if (s->row_height[r] > 0) {
                heights[r] = std::max(1, int(std::lround(s->row_height[r] * module)));
                fixed += heights[r];
            } else {
                ++flexible;
            }
        }
        const int target = std::clamp(height > 0 ? height : int(std::lround(s->height * module)), 1, kMaxSide);
        int total = fixed;
        for (int r = 0; r < rows; ++r) {
            if (s->row_height[r] > 0) continue;
            heights[r] = std::max(module, (target - fixed) / std::max(1, flexible));
            total += heights[r];
        }
        Bitmap out(std::min(cols * module, kMaxSide), std::min(total, kMaxSide));
        int y = 0;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c)
                if (z.Module(r, c)) out.Fill(c * module, y, module, heights[r]);
            y += heights[r];
        }
        return out;
    }

    Bitmap Graphic(const Field& f, const LabelFormat& label, std::vector<std::string>& notes) {
        auto it = label.graphics.find(f.data);
        if (it == label.graphics.end()) {
            notes.push_back("graphic " + f.data + " is not in the printer's memory");
            return Bitmap();
        }
        return Magnified(it->second->image, f.hfactor, f.vfactor, "graphic " + f.data, notes);
    }

    // Lines and boxes go straight onto the label, turned about their corner.
    void Shape(Bitmap& canvas, const Field& f, int x, int y, Unit unit, std::vector<std::string>& notes) {
        const std::string& d = f.data;
        auto value = [&](std::size_t at) { return Conv(Number(d.substr(at, 4)), unit); };
        auto rect = [&](int rx, int ry, int rw, int rh, int w, int h) {
            // (rx, ry, rw, rh) inside a w by h shape, turned like a field image.
            int ox = rx, oy = ry, ow = rw, oh = rh;
            switch (f.rotation) {
            case 2: ox = ry; oy = w - rx - rw; ow = rh; oh = rw; break;
            case 3: ox = w - rx - rw; oy = h - ry - rh; break;
            case 4: ox = h - ry - rh; oy = rx; ow = rh; oh = rw; break;
            default: break;
            }
            Bitmap block(std::min(ow, canvas.width + 1), std::min(oh, canvas.height + 1));
            if (block.empty()) return;
            std::fill(block.px.begin(), block.px.end(), uint8_t(1));
            Blit(canvas, block, x + ox, y + oy, f.logic);
        };
        if (d.size() == 9 && d[0] == 'l' && AllDigits(d.substr(1))) {
            const int w = value(1), h = value(5);
            rect(0, 0, w, h, w, h);
        } else if (d.size() == 17 && d[0] == 'b' && AllDigits(d.substr(1))) {
            // Four bands that do not overlap, so that an inverting box
            // inverts each dot once; edges thicker than half the box fill it.
            const int w = value(1), h = value(5);
            const int top = std::min(value(9), h), side = std::min(value(13), w);
            const int bottom = std::max(top, h - top), right = std::max(side, w - side);
            rect(0, 0, w, top, w, h);
            rect(0, bottom, w, h - bottom, w, h);
            rect(0, top, side, bottom - top, w, h);
            rect(right, top, w - right, bottom - top, w, h);
        } else {
            notes.push_back("line or box geometry not understood: " + d.substr(0, 24));
        }
    }
};

Renderer::Renderer(RenderOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
Renderer::~Renderer() = default;
const RenderOptions& Renderer::options() const { return impl_->options; }
bool Renderer::has_mono_font() const { return impl_->face != nullptr; }

RenderedLabel Renderer::Render(const LabelFormat& label, int copy) {
    Impl& m = *impl_;
    RenderedLabel out;
    const Settings& s = label.settings;
    const Unit unit = s.unit;
    const int dpi = m.options.dpi;
    struct Placed {
        const Field* field;
        Bitmap image;
        int x, y;
    };
    std::vector<Placed> placed;
    int bottom = 0;
    const int margin = m.Conv(s.margin, unit);
    std::size_t work = 0;  // pixels of the field images so far
    for (std::size_t i = 0; i < label.fields.size(); ++i) {
        if (work > m.options.max_label_pixels) {
            out.notes.push_back("fields " + std::to_string(i + 1) + " to " + std::to_string(label.fields.size()) +
                                " not drawn: the label holds more than the preview draws");
            break;
        }
        const Field& f = label.fields[i];
        std::vector<std::string> notes;
        const int x = m.Conv(f.column, unit) + margin, y = m.Conv(f.row, unit);
        Bitmap image;
        const std::string data = CountedData(f, copy, label.amount);
        if (f.type == "X") {
            placed.push_back({&f, Bitmap(), x, y});
            const std::string& d = f.data;
            if (d.size() >= 9 && AllDigits(d.substr(1, 8))) {
                const int w = m.Conv(Number(d.substr(1, 4)), unit), h = m.Conv(Number(d.substr(5, 4)), unit);
                bottom = std::max(bottom, y + ((f.rotation == 2 || f.rotation == 4) ? w : h));
                work += std::min(std::size_t(w) * std::size_t(h), kMaxFieldPixels);
            }
        } else {
            if (f.type == "Y") {
                image = m.Graphic(f, label, notes);
            } else if (IsText(f)) {
                image = m.Text(f, label, data, notes);
            } else if (f.type.size() == 3 || f.type == "z" || f.type == "u") {
                image = m.Symbol(f, data, unit, notes);
            } else {
                image = m.Barcode(f, data, unit, notes);
            }
            if (f.mirrored) image = Mirror(image);
            image = Rotate(image, f.rotation);
            bottom = std::max(bottom, y + image.height);
            work += image.px.size();
            placed.push_back({&f, std::move(image), x, y});
        }
        for (auto& n : notes) {
            if (std::find(out.notes.begin(), out.notes.end(), n) == out.notes.end()) out.notes.push_back(n);
        }
    }
    // The size record makes every dot of the format dot_width by dot_height
    // dots of the label: the format is drawn at its own dots and enlarged
    // onto the label, whose size stays what the media gives.
    const int dw = std::clamp(s.dot_width, 1, 9), dh = std::clamp(s.dot_height, 1, 9);
    int height;
    if (s.label_length > 0) {
        height = s.label_length * dpi / 100;
    } else if (s.sensor == 'c' && s.continuous_length > 0) {
        height = s.continuous_length * dpi / 100;
    } else {
        height = std::max(dpi, bottom * dh + dpi / 8);  // fitted to what the label holds
    }
    height = std::clamp(height, 1, kMaxLabelInches * dpi);
    const int width = m.options.width;
    Bitmap canvas((width + dw - 1) / dw, (height + dh - 1) / dh);
    for (Placed& p : placed) {
        if (p.field->type == "X") {
            std::vector<std::string> notes;
            m.Shape(canvas, *p.field, p.x, p.y, unit, notes);
            for (auto& n : notes) out.notes.push_back(n);
        } else {
            Blit(canvas, p.image, p.x, p.y, p.field->logic);
        }
    }
    if (dw > 1 || dh > 1) {
        Bitmap big(width, height);
        const std::size_t w = std::size_t(big.width);
        for (int yy = 0; yy < big.height; ++yy) {
            uint8_t* row = &big.px[std::size_t(yy) * w];
            if (yy % dh != 0) {
                std::copy_n(row - w, w, row);
                continue;
            }
            const uint8_t* src = &canvas.px[std::size_t(yy / dh) * std::size_t(canvas.width)];
            for (std::size_t xx = 0; xx < w; ++xx) row[xx] = src[xx / std::size_t(dw)];
        }
        canvas = std::move(big);
    }
    out.image = std::move(canvas);
    return out;
}

std::string Summary(const LabelFormat& label, int copy, const RenderedLabel& rendered, const Printer& printer,
                    const RenderOptions& options) {
    std::string o;
    auto line = [&](const std::string& s) { o += s + "\n"; };
    auto quoted = [](const std::string& s) {
        std::string q = "\"";
        for (unsigned char c : s) {
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
                q += char(c);
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                q += buf;
            }
        }
        return q + "\"";
    };
    const Settings& s = label.settings;
    line("label: copy " + std::to_string(copy + 1) + " of " + std::to_string(label.quantity) + " (format at offset " +
         std::to_string(label.offset) + "), " + std::to_string(rendered.image.width) + " x " +
         std::to_string(rendered.image.height) + " dots at " + std::to_string(options.dpi) + " dpi");
    std::string set = "settings: unit ";
    set += s.unit == Unit::Dots ? "dots" : s.unit == Unit::Inch ? "1/100 inch" : "1/10 mm";
    set += ", size record D" + std::to_string(s.dot_width) + std::to_string(s.dot_height);
    set += ", amount " + std::to_string(label.amount) + ", quantity " + std::to_string(label.quantity);
    if (s.darkness >= 0) set += ", darkness " + std::to_string(s.darkness);
    if (s.speed) set += std::string(", speed ") + s.speed;
    if (s.feed_speed) set += std::string(", feed speed ") + s.feed_speed;
    if (s.backfeed >= 0) set += ", backfeed " + std::to_string(s.backfeed);
    if (s.gap >= 0) set += ", gap " + std::to_string(s.gap);
    if (s.start_position >= 0) set += ", start position " + std::to_string(s.start_position - 220);
    if (s.margin) set += ", margin " + std::to_string(s.margin);
    if (s.sensor) set += std::string(", sensor ") + s.sensor;
    if (s.continuous_length) set += ", continuous length " + std::to_string(s.continuous_length);
    if (s.label_length) set += ", label length " + std::to_string(s.label_length) + "/100 inch";
    if (s.max_length) set += ", maximum length " + std::to_string(s.max_length);
    if (s.transfer >= 0) set += s.transfer ? ", thermal transfer" : ", direct thermal";
    if (s.cut_peel >= 0) set += ", cut/peel " + std::to_string(s.cut_peel);
    if (s.pause) set += std::string(", pause mode ") + s.pause;
    if (!s.serial.empty()) set += ", serial " + s.serial;
    if (s.zero) set += ", zero line";
    if (s.cut) set += ", cut every " + std::to_string(s.cut);
    line(set);
    for (const auto& name : label.recalled) line("recalled form: " + name);
    line("fields: " + std::to_string(label.fields.size()));
    for (std::size_t i = 0; i < label.fields.size(); ++i) {
        const Field& f = label.fields[i];
        std::string t = "  " + std::to_string(i + 1) + ". " + FieldKind(f) + " (type " + f.type + ") at x " +
                        std::to_string(f.column) + " y " + std::to_string(f.row) + ", rotation " +
                        std::to_string(f.rotation) + ", factors " + std::to_string(f.hfactor) + " " +
                        std::to_string(f.vfactor) + ", size " + f.size + ": " + quoted(CountedData(f, copy, label.amount));
        if (f.count) t += std::string(", counting ") + f.count + std::to_string(f.step);
        if (f.mirrored) t += ", mirrored";
        if (f.logic == Logic::Xor) t += ", logic 1 (inverting)";
        if (!f.form.empty()) t += ", from form " + f.form;
        line(t);
    }
    line("stored objects:");
    for (char module : {'A', 'B'})
        for (const auto& [name, g] : printer.graphics(module))
            line(std::string("  graphic ") + module + " " + name + ": " + std::to_string(g->image.width) + " x " +
                 std::to_string(g->image.height) + ", format " + g->format);
    for (const auto& [name, module] : printer.form_modules()) line(std::string("  form ") + module + " " + name);
    for (const auto& [number, font] : printer.fonts())
        line("  soft font " + std::to_string(number) + ": " + std::to_string(font->glyphs.size()) + " characters, cell " +
             std::to_string(font->cell_width) + " x " + std::to_string(font->cell_height));
    if (!label.notes.empty()) {
        line("not understood:");
        for (const Note& n : label.notes) line("  offset " + std::to_string(n.offset) + ": " + n.text);
        if (label.more_notes) line("  and " + std::to_string(label.more_notes) + " more");
    }
    if (!rendered.notes.empty()) {
        line("drawn approximately or not at all:");
        for (const auto& n : rendered.notes) line("  " + n);
    }
    return o;
}

}  // namespace lqrxemu
