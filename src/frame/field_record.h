// What every field record shares: the fifteen characters at its head, the
// range checks of its numbers, and the closing of a field by its mode letter.
//
//   rotation digit, type character, horizontal and vertical factor
//   characters, a three-character size field, row (y) and column (x) as
//   ZeroPad4, then the data and CR LF.
#pragma once

#include <cstring>
#include <string_view>

#include "frame/export.h"
#include "frame/line.h"

namespace lqrx {

// The head is composed in one piece and put into the line at once:
// Digit(rotation), type, Factor(horizontal), Factor(vertical), Pad3(size),
// Pad4(y), Pad4(x). A value the head cannot hold fails the line and writes
// nothing; the callers refuse it earlier under their own rules (rotation
// 1..4, y and x 0..9999).
inline Line& PutFieldHead(Line& line, int rotation, char type, int horizontal, int vertical, int size, int y,
                          int x) {
    if (rotation < 0 || rotation > 9 || !IsFactor(horizontal) || !IsFactor(vertical)) return line.Fail();
    char head[15];
    head[0] = static_cast<char>('0' + rotation);
    head[1] = type;
    head[2] = FactorChar(horizontal);
    head[3] = FactorChar(vertical);
    if (!ZeroPad3(size, head + 4) || !ZeroPad4(y, head + 7) || !ZeroPad4(x, head + 11)) return line.Fail();
    return line.Put(head, sizeof head);
}

// Range checks of the numeric arguments.
constexpr bool InRange(long long value, long long low, long long high) { return value >= low && value <= high; }
// A position or size that a four-digit field holds: 0..9999.
constexpr bool IsPosition(long long value) { return InRange(value, 0, kMaxPosition); }
// A rotation digit: 1..4.
constexpr bool IsRotation(long long value) { return InRange(value, 1, 4); }

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// No character of `text` is other than a decimal digit; the empty text has
// none, so it passes (a rule that needs a digit checks the length itself).
inline bool NoNonDigit(std::string_view text) {
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

// The text of a NUL-terminated argument; the caller has refused null.
inline std::string_view TextOf(const char* text) { return {text, std::strlen(text)}; }

// A name argument that is neither null nor empty.
inline bool HasText(const char* text) { return text && *text; }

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

inline bool EndsInDigit(std::string_view data) { return !data.empty() && IsDigit(data.back()); }

inline char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The codes a field command returns for its mode letter.
struct FieldModeCodes {
    int up_not_numeric;    // mode A and data without a final digit (message 106)
    int down_not_numeric;  // mode C and data without a final digit (message 106)
    int unknown_mode;      // a letter that is neither a counting mode nor N (message 101)
};

// Closes a field by its mode letter (upper case): N adds nothing, A to D
// their counting line behind the record already in `line`. A refused mode
// is reported through `ex` and its code returned; otherwise 0.
inline int PutFieldMode(const Export& ex, Line& line, char mode, int step, std::string_view data,
                        const FieldModeCodes& codes) {
    if (mode == 'N') return 0;
    const CountingMode* counting = FindCountingMode(mode);
    if (!counting) return ex.RefuseLetter(codes.unknown_mode, "mode", mode, "N, A, B, C, D");
    if (counting->needs_digit && !EndsInDigit(data))
        return ex.Refuse(counting->letter == 'A' ? codes.up_not_numeric : codes.down_not_numeric,
                         LQRX_MSG_NOT_NUMERIC, "mode %c counts, so the data must end in a digit", mode);
    PutCountingLine(line, *counting, step);
    return 0;
}

}  // namespace lqrx
