// What the symbol records share beyond the field modes, and the builders
// behind the PDF417 and MaxiCode exports (they report under their own
// captions, "On_Bar2d_Maxi()" and "On_Bar2d_PDF417()").
#pragma once

#include "frame/line.h"

namespace lqrx {

// The head of the QR Code, Data Matrix and GS1 DataBar records: rotation
// digit, "W1" and the symbol's letter, two factor characters, a ZeroPad3
// size field, row (y) and column (x) as ZeroPad4. A value the head cannot
// hold fails the line. The factors are given as their characters (the QR
// module sizes "1".."9", "A".."Z", "a".."z") or as numbers 0..kMaxFactor.
inline Line& PutW1Head(Line& line, int rotation, char symbol, char horizontal, char vertical, int size, int y,
                       int x) {
    return line.Digit(rotation).Put("W1").Put(symbol).Put(horizontal).Put(vertical).Pad3(size).Pad4(y).Pad4(x);
}
inline Line& PutW1Head(Line& line, int rotation, char symbol, int horizontal, int vertical, int size, int y, int x) {
    return line.Digit(rotation).Put("W1").Put(symbol).Factor(horizontal).Factor(vertical).Pad3(size).Pad4(y).Pad4(x);
}

// The MaxiCode record: x 0..9999, y 0..9999, ori 1..4, primary 0..99999,
// secondary 0..9999, country and service 0..999, numeric 0..99, a field mode
// of A, B, C, D, N or T in either case. Returns 0 or a code of 2001..2004.
int On_Bar2d_Maxi(int x, int y, int ori, int primary, int secondary, int country, int service, char mode,
                  int numeric, const char* data);

// The PDF417 record: x 0..9999, y 0..9999, ori 1..4, narrow and width 0..25,
// normal "F" or "T" in either case, security 0..8, aspect 0..99, row 0 or
// 3..90, column 0..30, numeric 0..99, modes as MaxiCode. Returns 0 or a code
// of 2021..2026.
int On_Bar2d_PDF417(int x, int y, int ori, int narrow, int width, char normal, int security, int aspect,
                    int row, int column, char mode, int numeric, const char* data);

}  // namespace lqrx
