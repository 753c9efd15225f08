// Drawing through GDI: the part of the canvas a line can ink is copied into
// a DIB section, the line is drawn there upright with TextOutW (its cell's
// top-left at the point, as GDI places text with TA_TOP | TA_LEFT, the cell
// painted first in opaque mode), and the block is copied back turned by the
// escapement. Turning the pixels rather than the font (GDI's escapement)
// keeps a turned line exactly the upright one turned: GDI rasterises
// turned glyphs afresh, a dot off here and there.
#include <algorithm>
#include <climits>

#include "platform/text_layer.h"
#include "platform/win32/text_fonts.h"

namespace lqrx::text {

namespace {

int QuarterOf(int escapement) {
    switch (escapement) {
    case 900: return 1;
    case 1800: return 2;
    case 2700: return 3;
    default: return 0;
    }
}

// Where the pixel (u, v) of the unturned line (u along the text, v down
// from the cell top, both from the point) lands for a quarter turn
// counter-clockwise about the point, and back.
void Turn(int quarter, long long u, long long v, long long* x, long long* y) {
    switch (quarter) {
    case 1: *x = v; *y = -1 - u; break;
    case 2: *x = -1 - u; *y = -1 - v; break;
    case 3: *x = -1 - v; *y = u; break;
    default: *x = u; *y = v; break;
    }
}
void Unturn(int quarter, long long x, long long y, long long* u, long long* v) {
    switch (quarter) {
    case 1: *u = -1 - y; *v = x; break;
    case 2: *u = -1 - x; *v = -1 - y; break;
    case 3: *u = y; *v = -1 - x; break;
    default: *u = x; *v = y; break;
    }
}

// A rectangle of pixels; right and bottom excluded.
struct Block {
    long long left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
};

// The image of a block under a mapping of pixels that turns by quarters.
template <typename Map>
Block Mapped(const Block& b, Map map) {
    long long ax, ay, bx, by;
    map(b.left, b.top, &ax, &ay);
    map(b.right - 1, b.bottom - 1, &bx, &by);
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1};
}

// Draws one piece whose unturned start lies `u` pixels along the line from
// the point (x, y). The piece is drawn upright in a DIB section holding the
// canvas pixels it may cover, read through the turn, and turned back: a
// turned line is the upright one turned, dot for dot.
void DrawPiece(Font& font, const Canvas& canvas, int x, int y, int quarter, long long u, const char16_t* text,
               std::size_t count, int advance, uint32_t colour, const uint32_t* background) {
    const FontMetrics& m = font.metrics;
    auto to_canvas = [&](long long pu, long long pv, long long* cx, long long* cy) {
        Turn(quarter, pu, pv, cx, cy);
        *cx += x;
        *cy += y;
    };
    auto to_line = [&](long long cx, long long cy, long long* pu, long long* pv) {
        Unturn(quarter, cx - x, cy - y, pu, pv);
    };
    // Glyphs may reach past their cell (italic overhang, swashes): a margin
    // of a cell height and the widest advance on every side.
    const long long margin = static_cast<long long>(m.height) + m.max_width;
    Block area = Mapped(Block{u - margin, -margin, u + advance + margin, m.height + margin}, to_canvas);
    area.left = std::max(area.left, 0LL);
    area.top = std::max(area.top, 0LL);
    area.right = std::min(area.right, static_cast<long long>(canvas.width));
    area.bottom = std::min(area.bottom, static_cast<long long>(canvas.height));
    if (area.empty()) return;
    const Block line = Mapped(area, to_line);  // the same pixels, unturned
    const long long sx = u - line.left, sy = -line.top;  // the piece's start in the DIB
    if (sx < INT_MIN || sx > INT_MAX || sy < INT_MIN || sy > INT_MAX) return;

    gdi::DibSurface dib;
    if (!dib.Create(static_cast<int>(line.right - line.left), static_cast<int>(line.bottom - line.top))) return;
    auto each = [&](auto&& visit) {
        for (int j = 0; j < dib.height(); ++j) {
            uint32_t* row = dib.Row(j);
            for (int i = 0; i < dib.width(); ++i) {
                long long cx, cy;
                to_canvas(line.left + i, line.top + j, &cx, &cy);
                if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height) continue;
                visit(row[i], canvas.pixels[static_cast<std::size_t>(cy) * canvas.stride + static_cast<std::size_t>(cx)]);
            }
        }
    };
    GdiFlush();
    each([](uint32_t& drawn, uint32_t under) { drawn = under & 0xFFFFFF; });
    bool drawn = false;
    {
        gdi::Selection selected(dib.dc(), font.face);
        SetTextAlign(dib.dc(), TA_TOP | TA_LEFT | TA_NOUPDATECP);
        SetTextColor(dib.dc(), gdi::ColourRef(colour));
        if (background) {
            SetBkColor(dib.dc(), gdi::ColourRef(*background));
            SetBkMode(dib.dc(), OPAQUE);
        } else {
            SetBkMode(dib.dc(), TRANSPARENT);
        }
        drawn = selected.ok() && TextOutW(dib.dc(), static_cast<int>(sx), static_cast<int>(sy),
                                          reinterpret_cast<const wchar_t*>(text), static_cast<int>(count));
    }
    GdiFlush();  // GDI may batch its drawing
    if (drawn) each([](uint32_t& result, uint32_t& under) { under = result & 0xFFFFFF; });
}

}  // namespace

void DrawText(Font& font, const Canvas& canvas, int x, int y, int escapement, const char16_t* text,
              std::size_t count, uint32_t colour, const uint32_t* background) {
    if (!canvas.pixels || canvas.width < 1 || canvas.height < 1 || !text) return;
    const int quarter = QuarterOf(escapement);
    if (!font.face) return;
    long long u = 0;
    while (count > 0) {
        const std::size_t n = PieceLength(text, count);
        const int advance = PieceAdvance(font, text, n);
        if (advance < 0) return;
        DrawPiece(font, canvas, x, y, quarter, u, text, n, advance, colour & 0xFFFFFF, background);
        u += advance;
        text += n;
        count -= n;
    }
}

bool InkAbcWidths(Font& font, const char16_t* text, std::size_t count, AbcWidths* abc) {
    const int advance = PieceAdvance(font, text, count);
    if (advance < 0) return false;
    const FontMetrics& m = font.metrics;
    const int margin = m.height + m.max_width;
    if (advance > INT_MAX / 2 - 2 * margin) return false;
    gdi::DibSurface dib;
    if (!dib.Create(advance + 2 * margin, std::max(1, m.height))) return false;
    Canvas canvas{dib.Row(0), dib.width(), dib.height(), static_cast<std::size_t>(dib.width())};
    std::fill(canvas.pixels, canvas.pixels + canvas.stride * static_cast<std::size_t>(canvas.height), 0xFFFFFFu);
    DrawText(font, canvas, margin, 0, 0, text, count, 0x000000);
    int left = INT_MAX, right = INT_MIN;
    for (int y = 0; y < canvas.height; ++y) {
        const uint32_t* row = dib.Row(y);
        for (int i = 0; i < canvas.width; ++i)
            if ((row[i] & 0xFFFFFF) != 0xFFFFFF) {
                left = std::min(left, i);
                right = std::max(right, i + 1);
            }
    }
    if (left > right) {  // no ink
        *abc = {0, 0, advance};
        return true;
    }
    abc->a = left - margin;
    abc->b = right - left;
    abc->c = advance - (right - margin);
    return true;
}

}  // namespace lqrx::text
