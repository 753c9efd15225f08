// Glyph indexes of Big5 double-byte codes and where their records lie.
#include "text/chinese_font.h"

namespace lqrx::chinese {

namespace {
constexpr int32_t kRowPositions = 157;
}

int32_t GlyphIndex(unsigned char lead, unsigned char trail) {
    // The special case first: lead 0xC6 with a trail from 0xA1 upward indexes
    // the supplementary block directly (0x8001 for 0xA1).
    if (lead == 0xC6 && trail >= 0xA1) return trail + 0x7F60;

    int32_t base;
    int32_t row;
    if (lead >= 0xA1 && lead <= 0xA3) {
        base = 0x8400;
        row = lead - 0xA1;
    } else if (lead >= 0xA4 && lead <= 0xC6) {
        base = 0x8800;
        row = lead - 0xA4;
    } else if (lead >= 0xC7 && lead <= 0xC8) {
        base = 0x805F;
        row = lead - 0xC7;
    } else if (lead >= 0xC9 && lead <= 0xF9) {
        base = 0x9D19;
        row = lead - 0xC9;
    } else {
        return kNoGlyph;
    }

    // A row holds 63 positions for trails 0x40..0x7E, then 94 for 0xA1..0xFE.
    int32_t position;
    if (trail >= 0x40 && trail <= 0x7E)
        position = trail - 0x40;
    else if (trail >= 0xA1 && trail <= 0xFE)
        position = trail - 0x62;
    else
        return kNoGlyph;
    return base + row * kRowPositions + position;
}

bool FindRecord(int32_t index, unsigned font, RecordPlace* place) {
    if (index < 0 || font > kFont24) return false;
    const auto g = static_cast<uint32_t>(index);
    for (int slot = 0; slot < static_cast<int>(std::size(kFontFiles)); ++slot) {
        const FontFile& f = kFontFiles[slot];
        if (f.font != font || g < f.first || g > f.last) continue;
        place->file = slot;
        place->offset = (g - f.first) * static_cast<uint32_t>(kCells[font].record_size);
        return true;
    }
    return false;
}

SurfaceSize SurfaceFor(uint64_t length, unsigned font) {
    if (font == kFont15) return {length * 8, kCells[kFont15].height};
    return {length / 2 * 24, kCells[kFont24].height};
}

}  // namespace lqrx::chinese
