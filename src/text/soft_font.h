// PCL bitmap soft fonts: the font header command, the character commands and
// the ink box of a character cell.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lqrx.h"

namespace lqrx::softfont {

// Bytes of the font header that follow ESC ")s90W".
constexpr int kFontHeaderSize = 90;
// Bytes of a character descriptor.
constexpr int kDescriptorSize = 16;
// Bytes of the logical-font record inside the header.
constexpr int kLogFontSize = 60;
static_assert(sizeof(KLogFont) == kLogFontSize, "KLogFont is the 60-byte logical-font record");

// The longest font header command: ESC "*c" (3 bytes), 3 digits, "D",
// ESC ")s" (3), "90", "W", the 90 bytes.
constexpr std::size_t kFontHeaderCommandMax = 3 + 3 + 1 + 3 + 2 + 1 + kFontHeaderSize;
// The longest character command head: ESC "*c" (3 bytes), 3 digits, "E",
// ESC "(s" (3), 10 digits, "W", then the descriptor.
constexpr std::size_t kCharacterHeadMax = 3 + 3 + 1 + 3 + 10 + 1 + kDescriptorSize;

// The stroke-weight byte for a weight: the code of the nearest of the
// weights 100..900 (ties go to the heavier one); 0 (the normal weight) and
// anything below it count as 400, anything above 900 as 900.
uint8_t WeightCode(int weight);

// What the text layer reports of the font a build uses.
struct FontMetrics {
    int height = 0;         // cell height
    int descent = 0;
    int average_width = 0;  // average character width
    uint8_t pitch_and_family = 0;
    int baseline() const { return height - descent; }
};

// The working copy of the caller's record: escapement 0, the height scaled
// from hundredths of an inch to dots (rounded to nearest), the face name
// ended within its 32 bytes and cleared behind its end.
KLogFont WorkingLogFont(const KLogFont& caller, int dpi);

// a * b / c rounded to the nearest integer, halves away from zero; a result
// outside the int range is held at its end. c must not be 0.
int MulDiv(int a, int b, int c);

// The 60 bytes of a logical-font record as the platform lays it out
// (little-endian 32-bit fields).
void PutLogFont(const KLogFont& font, unsigned char out[kLogFontSize]);

// ESC "*c" font_id "D" ESC ")s90W" and the 90-byte header. Returns the bytes
// written into `out` (room for kFontHeaderCommandMax). font_id 0..999.
std::size_t PutFontHeader(unsigned char* out, int font_id, const FontMetrics& metrics, const KLogFont& used,
                          int dpi);

// What a character descriptor holds.
struct Descriptor {
    int left = 0;     // leftmost ink column of the cell
    int top = 0;      // rows from the bitmap's top row down to the baseline
    int width = 0;    // bitmap width in dots
    int height = 0;   // bitmap rows
    int advance = 0;  // advance width in dots (written in quarter dots)
};

// ESC "*c" code "E" ESC "(s" (bitmap_bytes + 16) "W" and the descriptor.
// Returns the bytes written into `out` (room for kCharacterHeadMax).
std::size_t PutCharacterHead(unsigned char* out, int code, uint32_t bitmap_bytes, const Descriptor& d);

// The ink of a cell: `rows` rows of `stride` bytes, top row first, most
// significant bit leftmost, 1 ink, `width` pixels a row (bits past it are
// ignored).
struct InkBox {
    bool ink = false;
    int left = 0, right = 0, top = 0, bottom = 0;  // inclusive, 0-based
    int width() const { return ink ? right - left + 1 : 0; }
    int height() const { return ink ? bottom - top + 1 : 0; }
    uint32_t bytes() const {
        return ink ? static_cast<uint32_t>(height()) * static_cast<uint32_t>((width() + 7) / 8) : 0;
    }
};
InkBox FindInk(const unsigned char* cell, std::size_t stride, int width, int rows);

// The glyph bitmap: rows top..bottom of the box, each shifted left by
// box.left and cut to ceil(box width / 8) bytes, bits past the width 0.
// `out` has room for box.bytes().
void PackInk(const unsigned char* cell, std::size_t stride, const InkBox& box, unsigned char* out);

// Where a character is drawn in its cell and how wide the cell is, from its
// advance and its A and C widths. Below 0x81 and at 0xFF the cell grows by
// the overhangs so that the whole glyph is drawn: a negative A moves the
// origin right by -A, a negative C adds -C. The codes 0x81..0xFE (lead bytes
// of the double-byte code pages) keep origin 0 and the advance.
struct CellPlacement {
    int x0 = 0;
    long long width = 0;
};
CellPlacement PlaceCell(unsigned char code, int advance, int a, int c);

// The descriptor of a cell with the given ink, for a font with `baseline`
// and a character that advances `advance` dots.
Descriptor DescribeCell(const InkBox& box, int baseline, int advance);

// The character selection of a build: 33..126 and every byte of `data`.
struct Selection {
    bool selected[256] = {};
};
Selection SelectCharacters(const char* data);

}  // namespace lqrx::softfont
