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
