// What the virtual printer's readers of records share: the control bytes,
// digits, and notes of a bounded size with printable previews of bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "emulator/printer.h"

namespace lqrxemu {

inline constexpr char kStx = 0x02;
inline constexpr char kEsc = 0x1B;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit);
}

// The value of a string of at most nine digits.
inline int Number(std::string_view s) {
    int v = 0;
    for (char c : s.substr(0, 9)) v = v * 10 + (c - '0');
    return v;
}

// The 16-bit big-endian number in bytes[at] and bytes[at + 1]; the caller
// has checked that both are there.
inline unsigned Be16(std::string_view bytes, std::size_t at) {
    return unsigned(static_cast<unsigned char>(bytes[at])) << 8 | static_cast<unsigned char>(bytes[at + 1]);
}

// A note's text holds at most this many bytes of what it names; the rest
// is cut off, and "..." says so.
inline constexpr std::size_t kMaxNoteText = 256;

inline Note MakeNote(std::size_t offset, std::string text) {
    if (text.size() > kMaxNoteText) {
        text.resize(kMaxNoteText);
        text += "...";
    }
    return {offset, std::move(text)};
}

// A short, printable preview of bytes for notes.
inline std::string Preview(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < 24; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (bytes.size() > 24) out += "...";
    return out;
}

}  // namespace lqrxemu
