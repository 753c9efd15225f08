// Text on a label: the resident and scalable fonts approximated by a
// monospace face, soft fonts from their downloaded characters.
#include "emulator/renderer_impl.h"

#include <algorithm>
#include <cmath>

#include "emulator/reading.h"

namespace lqrxemu {

// Turns field text into one-bit images, from downloaded soft fonts where the field names one the
// label has, otherwise from the FreeType face. Text chooses between the two and works out the
// character cell. SoftText moves a pen by each character's own advance, while MonoText puts
// characters in equal cells, taking their images from Glyph, which keeps them in a cache across
// labels. Placeholder uses MonoText too, for the framed box that stands in for a symbol that could
// not be encoded. Sizes are clamped along the way, since factors and font data come from the print
// job.
const GlyphImage& Renderer::Impl::Glyph(int pw, int ph, unsigned code) {
    auto key = std::make_tuple(pw, ph, code);
    auto it = glyph_cache.find(key);
    if (it != glyph_cache.end()) return it->second;
    GlyphImage g;
    if (face) {
        // The face holds one size at a time. current_w and current_h must follow what it was last
        // set to, or a glyph would be cached under the wrong size.
        if (current_w != pw || current_h != ph) {
            FT_Set_Pixel_Sizes(face, FT_UInt(pw), FT_UInt(ph));
            current_w = pw;
            current_h = ph;
        }
        // A character that fails to load leaves an empty image, which is cached as well and so not
        // tried again.
        if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
            const FT_Bitmap& b = face->glyph->bitmap;
            g.bits = Bitmap(int(b.width), int(b.rows));
            // FreeType packs eight pixels to a byte, leftmost in the highest bit: pixel 10 of a
            // row is bit 5 of byte 1.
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
    // Map elements stay in place as others are added, so the reference holds until a later call
    // clears the cache. Callers should use it before asking for another glyph.
    return glyph_cache.emplace(key, std::move(g)).first->second;
}

// Text in a monospace face, every character in a cell of cw by ch.
Bitmap Renderer::Impl::MonoText(const std::string& text, int cw, int ch) {
    cw = std::clamp(cw, 1, kMaxSide);
    ch = std::clamp(ch, 1, kMaxSide);
    // Characters beyond the side limit are dropped: at 100 dots a cell, 163 are kept.
    const std::size_t chars = std::min<std::size_t>(text.size(), std::size_t(kMaxSide / cw));
    Bitmap out(int(chars) * cw, ch);
    // Both sides can be within kMaxSide and the area still too large, so it has its own limit, and
    // the caller gets an empty image.
    if (std::size_t(out.width) * out.height > kMaxFieldPixels) return Bitmap();
    // The face is sized by its em, which is wider than one character: a cell 12 wide asks for 20
    // pixels.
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

// A first pass places the characters and measures the field, a second draws them, because the
// bitmap needs its final size beforehand.
Bitmap Renderer::Impl::SoftText(const SoftFont& font, const std::string& text, std::vector<std::string>& notes) {
    std::vector<std::pair<int, const lqrxemu::Glyph*>> placed;
    int pen = 0, bottom = std::max(1, font.cell_height), right = 0;
    std::string missing;
    for (unsigned char c : text) {
        const lqrxemu::Glyph* found = font.glyphs.Find(c);
        if (!found) {
            // Each missing character is named once in the note, but every occurrence leaves a gap
            // one cell wide.
            if (missing.find(char(c)) == std::string::npos) missing += char(c);
            pen += std::max(1, font.cell_width);
            continue;
        }
        const lqrxemu::Glyph& g = *found;
        placed.push_back({pen, &g});
        // A character may hang below the cell: baseline 30, top 25 and height 32 make the field at
        // least 37 high.
        bottom = std::max(bottom, font.baseline - g.top + g.height);
        right = std::max(right, pen + g.left + g.width);
        // The advance is in quarter dots and rounded to the nearest dot: 50 quarters move the pen
        // by 13.
        pen += (g.advance_quarters + 2) / 4;
        if (pen > kMaxSide) break;
    }
    if (!missing.empty()) notes.push_back("soft font " + std::to_string(font.number) + " has no character for \"" + missing + "\"");
    const int width = std::clamp(std::max(pen, right), 1, kMaxSide);
    // The height limit shrinks as the width grows, to keep the area in bounds: at the full 16384
    // wide, 2048 rows remain.
    const int height = std::clamp(bottom, 1, int(std::min<std::size_t>(kMaxSide, kMaxFieldPixels / std::size_t(width))));
    Bitmap out(width, height);
    // Each character draws only the part of it that lies on the field,
    // and the field draws at most a few times its own size.
    std::size_t work = 0;
    for (const auto& [x0, g] : placed) {
        const int gx = x0 + g->left, gy = font.baseline - g->top;
        // These bounds count in the glyph's own columns and rows: one that starts at -3 is drawn
        // from its column 3.
        const int xa = std::max(0, -gx), xb = std::min(g->width, out.width - gx);
        const int ya = std::max(0, -gy), yb = std::min(g->height, out.height - gy);
        if (xa >= xb || ya >= yb) continue;
        work += std::size_t(xb - xa) * std::size_t(yb - ya);
        // Overlapping characters draw the same dots again, so the field's size alone does not
        // bound the work.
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

Bitmap Renderer::Impl::Placeholder(const std::string& label, int w, int h) {
    w = std::clamp(w, 40, kMaxSide);
    h = std::clamp(h, 20, kMaxSide);
    Bitmap out(w, h);
    out.Fill(0, 0, w, 2);
    out.Fill(0, h - 2, w, 2);
    out.Fill(0, 0, 2, h);
    out.Fill(w - 2, 0, 2, h);
    // Six dots of the height are kept for the frame and some air: a box 20 high at 203 dpi gets
    // characters 14 high and 8 wide.
    const int ch = std::max(8, std::min(h - 6, Scaled(16, options.dpi)));
    Bitmap text = MonoText(label, std::max(4, ch * 6 / 10), ch);
    Blit(out, text, 4, (h - text.height) / 2, Logic::Or);
    return out;
}

Bitmap Renderer::Impl::Text(const Field& f, const LabelFormat& label, const std::string& data, std::vector<std::string>& notes) {
    const int hf = std::max(1, f.hfactor), vf = std::max(1, f.vfactor);
    const char font = f.type[0];
    // A soft font number the label does not have falls through to the scalable path, where the
    // same digits are read as points.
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
        // There are 72 points to an inch: 10 points at 203 dpi are 28 dots high, in a cell 16
        // wide.
        const int h = std::max(4, int(std::lround(points * options.dpi / 72.0)));
        cell = {std::max(2, h * 6 / 10), h};
        notes.push_back(std::string("font ") + font + " size " + f.size + " approximated by a monospace face of " +
                        std::to_string(points) + " points");
    }
    // Multiplied in long long so that large factors cannot overflow before the cell is limited.
    const long long cw = static_cast<long long>(cell.width) * hf, ch = static_cast<long long>(cell.height) * vf;
    if (cw > kMaxCell || ch > kMaxCell)
        notes.push_back("text cell of " + std::to_string(cw) + " x " + std::to_string(ch) + " dots drawn at most " +
                        std::to_string(kMaxCell) + " dots a side");
    return MonoText(data, int(std::min<long long>(cw, kMaxCell)), int(std::min<long long>(ch, kMaxCell)));
}

// A field image magnified by its factors, or at its own size when the
// magnified one would be larger than a field may be.
Bitmap Renderer::Impl::Magnified(Bitmap image, int hf, int vf, const std::string& what, std::vector<std::string>& notes) {
    if (!Fits(static_cast<long long>(image.width) * std::max(1, hf), static_cast<long long>(image.height) * std::max(1, vf),
              kMaxFieldPixels)) {
        notes.push_back(what + " too large when magnified: drawn at its own size");
        return image;
    }
    return Magnify(image, hf, vf);
}

}  // namespace lqrxemu
