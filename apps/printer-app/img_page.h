// A one-bit page as a GEM IMG picture, the compressed form the printer's
// graphics take besides PCX and BMP: one plane, a pattern of one byte.
// Equal rows are sent once with a count (vertical replication), runs of
// white or black bytes as one byte, a byte repeated as a pattern run, and
// the rest as bit strings (with the short white or black runs amid them). A label is mostly white rows and bars repeated
// down its height, so this is several times smaller than PCX, which packs
// each row alone.
#pragma once

#include <cstddef>
#include <string>

#include "one_bit.h"

namespace lqrxapp {

namespace img {

inline void Word(std::string& out, unsigned v) {
    out.push_back(char((v >> 8) & 0xFF));
    out.push_back(char(v & 0xFF));
}

// One row's bytes.
inline void Row(std::string& out, const unsigned char* row, std::size_t n) {
    std::size_t i = 0, literal = 0;  // bytes [literal, i) wait to go out as a bit string
    auto flush = [&](std::size_t end) {
        while (literal < end) {
            const std::size_t count = end - literal < 255 ? end - literal : 255;
            out.push_back(char(0x80));
            out.push_back(char(count));
            out.append(reinterpret_cast<const char*>(row + literal), count);
            literal += count;
        }
    };
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && row[i + run] == row[i]) ++run;
        const unsigned char v = row[i];
        // One or two white or black bytes amid a bit string stay in it:
        // ending the string and beginning another costs more.
        const bool amid_bits = literal < i && run <= 2 && i + run < n;
        if ((v == 0x00 || v == 0xFF) && !amid_bits) {
            flush(i);
            for (std::size_t left = run; left > 0;) {
                const std::size_t count = left < 127 ? left : 127;
                out.push_back(char((v == 0xFF ? 0x80 : 0x00) | count));
                left -= count;
            }
            i += run;
            literal = i;
        } else if (run >= 4 && v != 0x00 && v != 0xFF) {
            flush(i);
            for (std::size_t left = run; left > 0;) {
                const std::size_t count = left < 255 ? left : 255;
                out.push_back(char(0x00));
                out.push_back(char(count));
                out.push_back(char(v));
                left -= count;
            }
            i += run;
            literal = i;
        } else {
            i += run;
        }
    }
    flush(n);
}

}  // namespace img

// The page as an IMG file: the header (version 1, 8 words, 1 plane, pattern
// of 1 byte, the pixel's size in micrometres, width, height), then the rows.
inline std::string EncodeImg(const OneBitPage& page, unsigned dpi) {
    std::string out;
    const unsigned micrometres = dpi > 0 ? (25400 + dpi / 2) / dpi : 0;
    for (unsigned v : {1u, 8u, 1u, 1u, micrometres, micrometres, page.width(), page.height()}) img::Word(out, v);
    const std::size_t n = page.row_bytes();
    for (unsigned y = 0; y < page.height();) {
        unsigned same = 1;
        while (y + same < page.height() && same < 255 && std::char_traits<char>::compare(
                   reinterpret_cast<const char*>(page.row(y)), reinterpret_cast<const char*>(page.row(y + same)), n) == 0)
            ++same;
        if (same > 1) out.append({char(0), char(0), char(0xFF), char(same)});
        img::Row(out, page.row(y), n);
        y += same;
    }
    return out;
}

}  // namespace lqrxapp
