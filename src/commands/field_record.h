// What every field record shares: the fifteen characters at its head.
//
//   rotation digit, type character, horizontal and vertical factor
//   characters, a three-character size field, row (y) and column (x) as
//   ZeroPad4, then the data and CR LF.
#pragma once

#include <string_view>

#include "frame/line.h"

namespace lqrx {

// Positions and sizes that a four-digit field can hold.
constexpr int kMaxPosition = 9999;

inline Line& PutFieldHead(Line& line, int rotation, char type, char horizontal, char vertical,
                          std::string_view size, int y, int x) {
    return line.Digit(rotation).Put(type).Put(horizontal).Put(vertical).Put(size).Pad4(y).Pad4(x);
}

}  // namespace lqrx

namespace lqrx {

// The counting modes of a field: the printer counts the field's number from
// label to label. A counts up and C down by the step, and both need data that
// ends in a decimal digit; B and D write their lines for any data.
struct CountingMode {
    char letter;       // upper case
    char sign;         // first character of the counting line
    bool needs_digit;  // the data must end in a decimal digit
};

inline constexpr CountingMode kCountingModes[] = {
    {'A', '+', true},
    {'B', '>', false},
    {'C', '-', true},
    {'D', '<', false},
};

// The counting mode of an upper-case letter, or null.
inline const CountingMode* FindCountingMode(char letter) {
    for (const CountingMode& mode : kCountingModes)
        if (mode.letter == letter) return &mode;
    return nullptr;
}

// The counting line: sign, ZeroPad2 of the step (0..99), CR LF.
inline Line& PutCountingLine(Line& line, const CountingMode& mode, int step) {
    return line.Put(mode.sign).Pad2(step).Crlf();
}

inline bool EndsInDigit(std::string_view data) {
    return !data.empty() && data.back() >= '0' && data.back() <= '9';
}

inline char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace lqrx
