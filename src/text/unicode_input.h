// The Unicode input of the TrueType text commands: the choice of encoding
// (by the caller's format or the byte-order mark) and the conversion into
// UTF-16 code units in native order.
#pragma once

#include <cstddef>
#include <string>

namespace lqrx {

enum class UnicodeEncoding { Utf16Le, Utf16Be, Utf8 };

// format 1 LE, 2 BE, 3 UTF-8, 0 by the mark (FF FE, FE FF, EF BB BF, tested
// in that order). Returns 0 with *encoding set, or the message to refuse
// with: 202 for format 0 without a known mark, 101 for another format.
// Reads no byte past a zero byte.
int ChooseUnicodeEncoding(const unsigned char* data, int format, UnicodeEncoding* encoding);

// Converts `data` into `out`, which is the text handed to the renderer
// (a byte-order mark stays in it as U+FEFF). *raw_bytes: the input bytes the
// text took, terminator not counted. Returns 0, or 201 for a UTF-8 lead
// byte 0x80..0xBF, 0xFE or 0xFF, or a sequence cut short by the terminating
// zero (nothing past that zero is read).
//
// UTF-8 is decoded by its lead byte alone: 0x01..0x7F one byte, 0xC0..0xDF
// two, 0xE0..0xEF three, 0xF0..0xF7 four, 0xF8..0xFB five, 0xFC..0xFD six;
// the following bytes add their low 6 bits unchecked and the code unit is
// the low 16 bits of the value (no surrogate pairs).
int ConvertUnicode(const unsigned char* data, UnicodeEncoding encoding, std::u16string& out,
                   std::size_t* raw_bytes);

// The UTF-16 little-endian bytes of a text (for the trace).
void Utf16LeBytes(const std::u16string& text, std::string& bytes);

}  // namespace lqrx
