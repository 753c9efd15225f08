// Fixed-width number formats of the LQRX records, and the one-character
// factor code. Each formatter writes its digits (no NUL) and returns how many
// it wrote: 0, writing nothing, for a value outside its range. The Line
// formatters (frame/line.h) fail the line on that 0; a caller that uses these
// directly checks what they return.
#pragma once

#include <cstdint>

namespace lqrx {

namespace detail {
inline int PadDecimal(long long value, long long limit, int width, char* out) {
    if (value < 0 || value > limit) return 0;
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return width;
}
}  // namespace detail

inline int ZeroPad2(long long value, char* out) { return detail::PadDecimal(value, 99, 2, out); }
inline int ZeroPad3(long long value, char* out) { return detail::PadDecimal(value, 999, 3, out); }
inline int ZeroPad4(long long value, char* out) { return detail::PadDecimal(value, 9999, 4, out); }
inline int ZeroPad5(long long value, char* out) { return detail::PadDecimal(value, 99999, 5, out); }

// 0..99 as two lower-case hexadecimal digits ("00".."63").
inline int ZeroPadHex2(long long value, char* out) {
    if (value < 0 || value > 99) return 0;
    static constexpr char kHex[] = "0123456789abcdef";
    out[0] = kHex[value >> 4];
    out[1] = kHex[value & 15];
    return 2;
}

// The factors and bar widths that a factor character holds.
constexpr int kMaxFactor = 25;
constexpr bool IsFactor(long long value) { return value >= 0 && value <= kMaxFactor; }

// A factor or bar width, 0..kMaxFactor (IsFactor): 0..9 as its digit, from 10
// on the character of code value + 55 (10 "A", 24 "O", 25 "P"). The caller
// checks IsFactor; Line::Factor does.
inline char FactorChar(int value) {
    return static_cast<char>(value < 10 ? '0' + value : value + 55);
}

// Decimal digits of a non-negative value; returns their count (at most 20).
inline int Decimal(unsigned long long value, char* out) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return n;
}

}  // namespace lqrx
