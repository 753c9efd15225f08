// UTF-16 pieces the code-page conversions and the text layers of both hosts
// share.
#pragma once

#include <cstddef>
#include <string>

namespace lqrx::platform {

// The UTF-16 code units of one code point (at most U+10FFFF) in `units`;
// returns how many, 1 or 2.
inline std::size_t EncodeUtf16(char32_t code, char16_t units[2]) {
    if (code >= 0x10000) {
        units[0] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        return 2;
    }
    units[0] = static_cast<char16_t>(code);
    return 1;
}

// Appends the leading bytes of `p` below 0x80 to `out`, each as its own
// character (every code page the library meets keeps ASCII), and returns
// how many there were; `out` is given room for `count` units.
inline std::size_t AppendAsciiPrefix(const unsigned char* p, std::size_t count, std::u16string& out) {
    std::size_t ascii = 0;
    while (ascii < count && p[ascii] < 0x80) ++ascii;
    out.reserve(count);
    for (std::size_t i = 0; i < ascii; ++i) out.push_back(static_cast<char16_t>(p[i]));
    return ascii;
}

}  // namespace lqrx::platform
