// Chinese bitmap-font text: the seven font files of a directory, the glyph
// index of a Big5 double-byte code, and where its record lies.
#pragma once

#include <cstdint>
#include <iterator>

namespace lqrx {

namespace chinese {

// The two fonts.
constexpr unsigned kFont15 = 0;  // 16 x 15 cells, 30-byte records
constexpr unsigned kFont24 = 1;  // 24 x 24 cells, 72-byte records

struct FontFile {
    const char* name;
    unsigned font;
    uint32_t first;  // first and last glyph index the file holds
    uint32_t last;
};

// In the order in which they are opened; the slot of a file in
// JobState::ChineseFonts is its place in this table.
inline constexpr FontFile kFontFiles[] = {
    {"STDFONT1.15", kFont15, 0x8800, 0x8C3A},
    {"STDFONTS.15", kFont15, 0x8C3B, 0xBB25},
    {"SPCFONT.15", kFont15, 0x8400, 0x8597},
    {"SPCFSUPP.15", kFont15, 0x8001, 0x816D},
    {"STDFONT.24", kFont24, 0x8800, 0xBB25},
    {"SPCFONT.24", kFont24, 0x8400, 0x8597},
    {"SPCFSUPP.24", kFont24, 0x8001, 0x816D},
};

struct Cell {
    int width;          // pixels of a cell, and of a record's row rounded up to bytes
    int height;         // rows of a record
    int row_bytes;      // bytes of one record row
    int record_size;    // bytes of one record
};

inline constexpr Cell kCells[] = {{16, 15, 2, 30}, {24, 24, 3, 72}};

// No glyph for a code.
constexpr int32_t kNoGlyph = -1;

// The glyph index of the double-byte code lead, trail; kNoGlyph when the
// code has none.
int32_t GlyphIndex(unsigned char lead, unsigned char trail);

// Where the record of glyph `index` lies in font `font`.
struct RecordPlace {
    int file;         // slot in kFontFiles
    uint32_t offset;  // bytes from the start of the file
};
// False when no file of the font holds the index.
bool FindRecord(int32_t index, unsigned font, RecordPlace* place);

// The surface for `length` bytes of text: 8 pixels per byte wide and 15
// high in the 15-dot font, 24 per whole pair and 24 high in the 24-dot one.
struct SurfaceSize {
    uint64_t width;
    int height;
};
SurfaceSize SurfaceFor(uint64_t length, unsigned font);

}  // namespace chinese

// Draws `text` in the font `fonttype` (0 or 1) and leaves the one-bit image
// in download form in the ScratchBuffer. 0, 3010 (message 401) while not
// every font file is open, 3000 without a reference device, 3070 when memory
// runs out.
int On_DrawEtFont(const char* text, unsigned fonttype);

}  // namespace lqrx
