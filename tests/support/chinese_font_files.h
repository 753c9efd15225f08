// Chinese bitmap-font files made by the tests: every glyph record's bits
// are its own, so that a cell drawn from the wrong record (or the wrong
// file) shows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fixture.h"
#include "text/chinese_font.h"

namespace chinesetest {

inline constexpr int kCellWidth[] = {16, 24};
inline constexpr int kCellHeight[] = {15, 24};
inline constexpr int kRecordSize[] = {30, 72};

// The record of glyph g in font `font`: its bits name the glyph, so that a
// cell drawn from the wrong record (or the wrong file) shows.
inline std::string GlyphRecord(uint32_t g, unsigned font) {
    const int row_bytes = kRecordSize[font] / kCellHeight[font];
    std::string r(static_cast<std::size_t>(kRecordSize[font]), '\0');
    for (int y = 0; y < kCellHeight[font]; ++y)
        for (int b = 0; b < row_bytes; ++b) {
            uint32_t v = g * 2654435761u + static_cast<uint32_t>(y * 31 + b * 7 + font * 101);
            v ^= v >> 13;
            r[static_cast<std::size_t>(y * row_bytes + b)] = static_cast<char>(v & 0xFF);
        }
    r[0] = static_cast<char>(g >> 8);  // the first row spells the index
    r[1] = static_cast<char>(g & 0xFF);
    return r;
}

inline bool RecordPixel(const std::string& record, unsigned font, int x, int y) {
    const int row_bytes = kRecordSize[font] / kCellHeight[font];
    return (static_cast<unsigned char>(record[static_cast<std::size_t>(y * row_bytes + x / 8)]) >> (7 - x % 8)) & 1;
}

// Writes the seven files of a full font set to `dir`, but those of leave_out.
inline void WriteFontFiles(const std::string& dir, const std::vector<int>& leave_out = {}) {
    for (int slot = 0; slot < 7; ++slot) {
        if (std::find(leave_out.begin(), leave_out.end(), slot) != leave_out.end()) continue;
        const auto& f = lqrx::chinese::kFontFiles[slot];
        std::string bytes;
        bytes.reserve((f.last - f.first + 1) * static_cast<std::size_t>(kRecordSize[f.font]));
        for (uint32_t g = f.first; g <= f.last; ++g) bytes += GlyphRecord(g, f.font);
        lqrxtest::WriteFile(dir + "/" + f.name, bytes);
    }
}

}  // namespace chinesetest
