/*
 * Turns zero-terminated caller bytes into UTF-16 code units. ChooseUnicodeEncoding settles the
 * encoding, ConvertUnicode then decodes up to the terminator and counts the bytes used, and
 * Utf16LeBytes turns the units back into bytes of a fixed order. The input pointer must not be
 * null in either of the first two calls, as neither tests it.
 */
#include "text/unicode_input.h"

#include <cstdint>

#include "lqrx.h"

namespace lqrx {

int ChooseUnicodeEncoding(const unsigned char* data, int format, UnicodeEncoding* encoding) {
    // The marks are compared byte by byte, so that a short text is never
    // read past its terminating zero.
    const bool le_mark = data[0] == 0xFF && data[1] == 0xFE;
    const bool be_mark = data[0] == 0xFE && data[1] == 0xFF;
    const bool utf8_mark = data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    // An explicit format beats the mark: format 3 with data FF FE picks UTF-8, and the decoder
    // then refuses the lead byte 0xFF.
    if (format == 1 || (format == 0 && le_mark)) {
        *encoding = UnicodeEncoding::Utf16Le;
    } else if (format == 2 || (format == 0 && be_mark)) {
        *encoding = UnicodeEncoding::Utf16Be;
    } else if (format == 3 || (format == 0 && utf8_mark)) {
        *encoding = UnicodeEncoding::Utf8;
    } else {
        return format == 0 ? LQRX_MSG_NO_MATCHED_FORMAT : LQRX_MSG_ARGUMENT;
    }
    return 0;
}

namespace {

// On a refusal out keeps the units decoded so far, and *raw_bytes stays 0 as ConvertUnicode set
// it.
int DecodeUtf8(const unsigned char* data, std::u16string& out, std::size_t* raw_bytes) {
    std::size_t i = 0;
    while (data[i] != 0) {
        const unsigned lead = data[i];
        int length;
        uint32_t value;
        if (lead <= 0x7F) {
            length = 1, value = lead & 0x7F;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            length = 2, value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            length = 4, value = lead & 0x07;
        } else if (lead >= 0xF8 && lead <= 0xFB) {
            length = 5, value = lead & 0x03;
        } else if (lead >= 0xFC && lead <= 0xFD) {
            length = 6, value = lead & 0x01;
        } else {
            return LQRX_MSG_UTF8_FORMAT;
        }
        for (int k = 1; k < length; ++k) {
            const unsigned next = data[i + static_cast<std::size_t>(k)];
            if (next == 0) return LQRX_MSG_UTF8_FORMAT;  // cut short by the terminator
            // For E2 82 AC the lead gives 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364,
            // which is U+20AC.
            value = (value << 6) + (next & 0x3F);
        }
        out.push_back(static_cast<char16_t>(value & 0xFFFF));
        i += static_cast<std::size_t>(length);
    }
    *raw_bytes = i;
    return 0;
}

}  // namespace

int ConvertUnicode(const unsigned char* data, UnicodeEncoding encoding, std::u16string& out,
                   std::size_t* raw_bytes) {
    out.clear();
    *raw_bytes = 0;
    if (encoding == UnicodeEncoding::Utf8) return DecodeUtf8(data, out, raw_bytes);
    const bool swap = encoding == UnicodeEncoding::Utf16Be;
    std::size_t i = 0;
    for (;; i += 2) {
        const unsigned first = data[i], second = data[i + 1];
        // Both bytes must be zero, since 41 00 is an ordinary unit; the input therefore has to end
        // in a zero pair at an even offset.
        if (first == 0 && second == 0) break;
        out.push_back(static_cast<char16_t>(swap ? (first << 8) | second : first | (second << 8)));
    }
    *raw_bytes = i;
    return 0;
}

void Utf16LeBytes(const std::u16string& text, std::string& bytes) {
    bytes.clear();
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        // Masking and shifting give the same order on every host: 0x20AC becomes AC 20.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
}

}  // namespace lqrx
