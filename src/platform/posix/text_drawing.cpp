// Drawing: a shaped line onto a canvas, turned by its escapement, with the
// glyph edges blended over what is there.
#include <cstdint>

#include "platform/posix/text_fonts.h"
#include "platform/text_layer.h"

namespace lqrx::text {

namespace {

// Maps a pixel of the unturned line (u along the text, v down from the cell
// top) to the canvas, for the four escapements.
struct Turn {
    int x, y;
    int ux, uy;  // canvas step for u + 1
    int vx, vy;  // canvas step for v + 1
    void At(int u, int v, int* cx, int* cy) const {
        *cx = x + u * ux + v * vx;
        *cy = y + u * uy + v * vy;
    }
};

Turn MakeTurn(int escapement, int x, int y) {
    switch (escapement) {
    case 900: return {x, y - 1, 0, -1, 1, 0};
    case 1800: return {x - 1, y - 1, -1, 0, 0, -1};
    case 2700: return {x - 1, y, 0, 1, -1, 0};
    default: return {x, y, 1, 0, 0, 1};
    }
}

inline uint32_t Blend(uint32_t under, uint32_t colour, unsigned a) {
    if (a == 255) return colour;
    const unsigned inv = 255 - a;
    auto mix = [&](int shift) {
        const unsigned u = (under >> shift) & 0xFF, c = (colour >> shift) & 0xFF;
        return ((u * inv + c * a + 127) / 255) << shift;
    };
    return mix(16) | mix(8) | mix(0);
}

// Paints the rectangle [u0, u1) x [v0, v1) of the unturned line.
void PaintRect(const Canvas& canvas, const Turn& t, int u0, int u1, int v0, int v1, uint32_t colour) {
    for (int v = v0; v < v1; ++v)
        for (int u = u0; u < u1; ++u) {
            int cx, cy;
            t.At(u, v, &cx, &cy);
            if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height) continue;
            canvas.pixels[static_cast<std::size_t>(cy) * canvas.stride + static_cast<std::size_t>(cx)] = colour;
        }
}

void DrawGlyph(const Canvas& canvas, const Turn& t, const Glyph& glyph, int u0, int v0, uint32_t colour) {
    // Rows and columns of the glyph are walked in canvas order for the
    // unturned case, which is the common one.
    for (int j = 0; j < glyph.rows; ++j) {
        const uint8_t* src = glyph.coverage.data() + static_cast<std::size_t>(j) * glyph.width;
        const int v = v0 + j;
        if (t.ux == 1) {
            const int cy = t.y + v;
            if (cy < 0 || cy >= canvas.height) continue;
            uint32_t* row = canvas.pixels + static_cast<std::size_t>(cy) * canvas.stride;
            for (int i = 0; i < glyph.width; ++i) {
                const unsigned a = src[i];
                const int cx = t.x + u0 + i;
                if (!a || cx < 0 || cx >= canvas.width) continue;
                row[cx] = Blend(row[cx], colour, a);
            }
            continue;
        }
        for (int i = 0; i < glyph.width; ++i) {
            const unsigned a = src[i];
            if (!a) continue;
            int cx, cy;
            t.At(u0 + i, v, &cx, &cy);
            if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height) continue;
            uint32_t& px = canvas.pixels[static_cast<std::size_t>(cy) * canvas.stride + static_cast<std::size_t>(cx)];
            px = Blend(px, colour, a);
        }
    }
}

}  // namespace

void DrawText(Font& font, const Canvas& canvas, int x, int y, int escapement, const char16_t* text,
              std::size_t count, uint32_t colour, const uint32_t* background) {
    if (!canvas.pixels) return;
    colour &= 0xFFFFFF;
    const FT_Pos advance = Layout(font, text, count);
    const int width = PixelsOf(advance);
    const Turn turn = MakeTurn(escapement, x, y);
    const FontMetrics& m = font.metrics_;
    if (background) PaintRect(canvas, turn, 0, width, 0, m.height, *background & 0xFFFFFF);
    Glyph scratch;
    for (const Placed& p : LaidOutGlyphs()) {
        const Glyph* glyph = p.font->RenderGlyph(p.gid, scratch);
        if (!glyph || glyph->coverage.empty()) continue;
        const int u0 = PixelsOf(p.x) + glyph->left;
        const int v0 = m.ascent - glyph->top - PixelsOf(p.y);
        DrawGlyph(canvas, turn, *glyph, u0, v0, colour);
    }
    if (font.underline_)
        PaintRect(canvas, turn, 0, width, font.underline_top_, font.underline_top_ + font.underline_size_, colour);
    if (font.strike_out_)
        PaintRect(canvas, turn, 0, width, font.strike_top_, font.strike_top_ + font.strike_size_, colour);
}

}  // namespace lqrx::text
