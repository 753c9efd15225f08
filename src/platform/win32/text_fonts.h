// What the GDI files of the text layer share: the fonts made from logical
// font records, one per request, and the memory device context they are
// measured in. Only the text
// layer includes this; the rest of the library goes through
// platform/text_layer.h.
#pragma once

#include <cstddef>

#include "platform/text_layer.h"
#include "platform/win32/gdi_surface.h"

namespace lqrx::text {

class Font {
public:
    Font() = default;
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    LOGFONTW logfont{};
    HFONT face = nullptr;
    FontMetrics metrics;
};

// The memory DC compatible with the screen that fonts are measured in;
// null when GDI gives none. Nothing stays selected into it between calls.
HDC MeasuringDC();

// Texts are handed to GDI in pieces of at most this many UTF-16 units (its
// counts are ints); a piece never ends between the halves of a pair.
inline constexpr std::size_t kMaxPiece = std::size_t{1} << 16;
std::size_t PieceLength(const char16_t* text, std::size_t count);

// The advance of a piece in the upright font, or -1 when GDI cannot tell.
int PieceAdvance(Font& font, const char16_t* text, std::size_t count);

// A, B and C widths of a short text from the ink GDI draws for it.
bool InkAbcWidths(Font& font, const char16_t* text, std::size_t count, AbcWidths* abc);

}  // namespace lqrx::text
