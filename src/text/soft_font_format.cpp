// The byte format of a PCL bitmap soft font.
#include <climits>
#include <cstring>

#include "frame/format.h"
#include "text/soft_font.h"

namespace lqrx::softfont {

namespace {

// Turns font metrics, ink boxes and one-bit cells into the bytes of a PCL font download, and does
// the arithmetic that leads up to them. For each character, PlaceCell sizes the cell, FindInk
// bounds what was drawn, DescribeCell and PutCharacterHead write the head, and PackInk writes the
// bitmap behind it. The same InkBox must feed all the later steps, because the byte count in the
// head has to match what PackInk writes. The functions keep no state between calls, and those that
// write expect the caller's buffer to be large enough.
constexpr unsigned char kEsc = 0x1B;

// Two-byte values of the format are big-endian; a wider value is cut to its
// low 16 bits.
void Put16(unsigned char* out, long long value) {
    // A negative value comes out in two's complement: -3 is written as FF FD.
    const auto v = static_cast<uint16_t>(static_cast<unsigned long long>(value) & 0xFFFF);
    out[0] = static_cast<unsigned char>(v >> 8);
    out[1] = static_cast<unsigned char>(v & 0xFF);
}

void PutLE32(unsigned char* out, int value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::size_t PutDecimal(unsigned char* out, unsigned long long value) {
    // Twenty digits hold the largest 64-bit value.
    char digits[20];
    const int n = Decimal(value, digits);
    std::memcpy(out, digits, static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
}

// The two commands that open a font header or a character: ESC "*c" number
// `letter`, then ESC `group` "s" count "W" (the bytes that follow them).
std::size_t PutCommandPair(unsigned char* out, unsigned long long number, char letter, char group,
                           unsigned long long count) {
    std::size_t n = 0;
    out[n++] = kEsc;
    out[n++] = '*';
    out[n++] = 'c';
    n += PutDecimal(out + n, number);
    out[n++] = static_cast<unsigned char>(letter);
    out[n++] = kEsc;
    out[n++] = static_cast<unsigned char>(group);
    out[n++] = 's';
    n += PutDecimal(out + n, count);
    out[n++] = 'W';
    return n;
}

}  // namespace

uint8_t WeightCode(int weight) {
    static constexpr int8_t kCodes[9] = {-7, -5, -3, 0, 1, 2, 3, 5, 7};  // 100..900
    if (weight <= 0) weight = 400;
    if (weight > 900) weight = 900;
    // Adding 50 before the division sends ties upward: 250 gives step 3, 249 gives step 2. Weights
    // 1 to 49 give step 0, which the next line lifts to 1.
    int step = (weight + 50) / 100;  // the nearest hundred, ties upward
    if (step < 1) step = 1;
    if (step > 9) step = 9;
    // Negative codes are stored as their two's-complement byte, so -3 becomes 0xFD.
    return static_cast<uint8_t>(kCodes[step - 1]);
}

int MulDiv(int a, int b, int c) {
    // The product of two ints fits in 64 bits, so only the final quotient can leave the int range.
    const long long product = static_cast<long long>(a) * b;
    long long q = product / c;
    const long long r = product % c;
    // Round half away from zero: compare twice the remainder with the divisor.
    const unsigned long long r2 = 2 * static_cast<unsigned long long>(r < 0 ? -r : r);
    // Widened before the negation, because -INT_MIN does not fit in an int.
    const unsigned long long cm = static_cast<unsigned long long>(c < 0 ? -static_cast<long long>(c) : c);
    // Division truncates toward zero, so the correction moves away from it. 50 * 203 / 100 gives
    // 101 remainder 50; twice 50 reaches 100, so the result is 102. The sign comes from the
    // operands because the quotient may be 0: -1 * 1 / 2 gives -1.
    if (r2 >= cm) q += ((product < 0) != (c < 0)) ? -1 : 1;
    if (q > INT_MAX) return INT_MAX;
    if (q < INT_MIN) return INT_MIN;
    return static_cast<int>(q);
}

KLogFont WorkingLogFont(const KLogFont& caller, int dpi) {
    KLogFont used = caller;
    used.lfEscapement = 0;
    // A negative height keeps its sign: -50 at 203 dpi becomes -102. The width is passed on
    // unscaled.
    used.lfHeight = MulDiv(caller.lfHeight, dpi, 100);
    // The face name ends within its field; what lies behind its end is cleared
    // so that the download does not carry stray bytes of the caller's memory.
    std::size_t n = 0;
    while (n < sizeof used.lfFaceName - 1 && used.lfFaceName[n] != '\0') ++n;
    // The scan stops at index 31 at the latest, so at least one zero byte is written even when the
    // caller's name fills the whole field.
    std::memset(used.lfFaceName + n, 0, sizeof used.lfFaceName - n);
    return used;
}

// Written field by field so that the byte order does not depend on the host. Five 32-bit fields
// take 20 bytes, eight single bytes follow, and the 32-byte name ends the record at 60.
void PutLogFont(const KLogFont& font, unsigned char out[kLogFontSize]) {
    PutLE32(out + 0, font.lfHeight);
    PutLE32(out + 4, font.lfWidth);
    PutLE32(out + 8, font.lfEscapement);
    PutLE32(out + 12, font.lfOrientation);
    PutLE32(out + 16, font.lfWeight);
    out[20] = font.lfItalic;
    out[21] = font.lfUnderline;
    out[22] = font.lfStrikeOut;
    out[23] = font.lfCharSet;
    out[24] = font.lfOutPrecision;
    out[25] = font.lfClipPrecision;
    out[26] = font.lfQuality;
    out[27] = font.lfPitchAndFamily;
    std::memcpy(out + 28, font.lfFaceName, sizeof font.lfFaceName);
}

std::size_t PutFontHeader(unsigned char* out, int font_id, const FontMetrics& m, const KLogFont& used, int dpi) {
    const std::size_t n = PutCommandPair(out, static_cast<unsigned long long>(font_id), 'D', ')', kFontHeaderSize);

    unsigned char* h = out + n;
    // Bytes that are not assigned below, such as 4, 5 and 20 to 22, go out as 0.
    std::memset(h, 0, kFontHeaderSize);
    Put16(h + 0, 26);  // descriptor size
    h[2] = 0;          // header format: bitmap
    h[3] = 1;          // font type
    Put16(h + 6, m.baseline());
    Put16(h + 8, m.average_width);
    Put16(h + 10, m.height);
    h[12] = 0;  // orientation
    h[13] = m.pitch_and_family == 1 ? 0 : 1;  // spacing
    Put16(h + 14, 21);  // symbol set
    // Width and height are repeated here in quarter dots: an average width of 12 is written as 48.
    Put16(h + 16, static_cast<long long>(m.average_width) * 4);
    Put16(h + 18, static_cast<long long>(m.height) * 4);
    h[23] = used.lfItalic;
    h[24] = WeightCode(used.lfWeight);
    // The record fills bytes 26 to 85, directly before the resolution.
    PutLogFont(used, h + 26);
    h[86] = static_cast<unsigned char>(dpi & 0xFF);  // the resolution, little-endian
    h[87] = static_cast<unsigned char>((dpi >> 8) & 0xFF);
    h[88] = '0';
    h[89] = '0';
    return n + kFontHeaderSize;
}

std::size_t PutCharacterHead(unsigned char* out, int code, uint32_t bitmap_bytes, const Descriptor& d) {
    // The count covers the descriptor and the bitmap, so a 30-byte bitmap announces 46. The sum is
    // made in 64 bits and cannot wrap.
    const std::size_t n = PutCommandPair(out, static_cast<unsigned long long>(code), 'E', '(',
                                         static_cast<unsigned long long>(bitmap_bytes) + kDescriptorSize);

    unsigned char* c = out + n;
    c[0] = 4;   // format
    c[1] = 0;   // continuation
    c[2] = 14;  // descriptor size
    c[3] = 1;   // class: bitmap
    c[4] = 0;   // orientation
    c[5] = 0;   // reserved
    Put16(c + 6, d.left);
    Put16(c + 8, d.top);
    Put16(c + 10, d.width);
    Put16(c + 12, d.height);
    Put16(c + 14, static_cast<long long>(d.advance) * 4);
    return n + kDescriptorSize;
}

InkBox FindInk(const unsigned char* cell, std::size_t stride, int width, int rows) {
    InkBox box;
    if (width <= 0 || rows <= 0) return box;
    const std::size_t full = static_cast<std::size_t>(width) / 8;
    const int rest = width % 8;
    // Keeps the leftmost `rest` bits of a partly used last byte: a rest of 3 gives 0xE0. With a
    // rest of 0 the mask is not applied.
    const unsigned char last_mask = static_cast<unsigned char>(0xFF00 >> rest);
    for (int y = 0; y < rows; ++y) {
        const unsigned char* row = cell + static_cast<std::size_t>(y) * stride;
        // The leftmost and rightmost ink bytes of the row, then their bits.
        std::size_t first = SIZE_MAX, last = 0;
        for (std::size_t i = 0; i < full; ++i)
            if (row[i]) {
                if (first == SIZE_MAX) first = i;
                last = i;
            }
        unsigned char tail = rest ? static_cast<unsigned char>(row[full] & last_mask) : 0;
        if (tail) {
            if (first == SIZE_MAX) first = full;
            last = full;
        }
        // A blank row leaves the box alone, and the bit scans below are undefined for a zero byte.
        if (first == SIZE_MAX) continue;
        const unsigned char fb = first == full ? tail : row[first];
        const unsigned char lb = last == full ? tail : row[last];
        // The byte is scanned as a 32-bit value, hence the 24 taken off. For 0x20 in byte 1, 26
        // leading zeros give column 8 + 26 - 24 = 10, and 5 trailing zeros give the same column
        // from the right.
        const int l = static_cast<int>(first * 8) + __builtin_clz(static_cast<unsigned>(fb)) - 24;
        const int r = static_cast<int>(last * 8) + 7 - __builtin_ctz(static_cast<unsigned>(lb));
        if (!box.ink) {
            box = {true, l, r, y, y};
        } else {
            if (l < box.left) box.left = l;
            if (r > box.right) box.right = r;
            // Rows are visited downward, so the latest inked row is the bottom, and top stays at
            // the first one.
            box.bottom = y;
        }
    }
    return box;
}

// For columns 10 to 20 the width is 11, so each row yields 2 bytes, starting at source byte 1 and
// shifted by 2, with tail mask 0xE0. The second output byte would borrow from source byte 3, but
// column 20 lies in byte 2, so that read is skipped; it could pass the end of the row.
void PackInk(const unsigned char* cell, std::size_t stride, const InkBox& box, unsigned char* out) {
    if (!box.ink) return;
    const int w = box.width();
    const std::size_t out_bytes = static_cast<std::size_t>((w + 7) / 8);
    const std::size_t byte_shift = static_cast<std::size_t>(box.left / 8);
    const int bit_shift = box.left % 8;
    // The source bytes a row may take bits from: the box never passes the
    // cell, so the last one read is the one that holds column right.
    const std::size_t last_source = static_cast<std::size_t>(box.right / 8);
    const unsigned char tail_mask = static_cast<unsigned char>(w % 8 ? 0xFF00 >> (w % 8) : 0xFF);
    for (int y = box.top; y <= box.bottom; ++y) {
        const unsigned char* row = cell + static_cast<std::size_t>(y) * stride;
        for (std::size_t i = 0; i < out_bytes; ++i) {
            const std::size_t s = byte_shift + i;
            unsigned v = static_cast<unsigned>(row[s]) << bit_shift;
            if (bit_shift && s + 1 <= last_source) v |= static_cast<unsigned>(row[s + 1]) >> (8 - bit_shift);
            *out++ = static_cast<unsigned char>(v & 0xFF);
        }
        // The pointer already stands behind the row's last byte. An inked box is at least one
        // column wide, so that byte exists.
        out[-1] &= tail_mask;
    }
}

// An advance of 10 with A -2 and C -3 gives origin 2 and width 15. The width is 64-bit so that
// large overhangs cannot overflow; the caller checks it before using it as an int.
CellPlacement PlaceCell(unsigned char code, int advance, int a, int c) {
    CellPlacement p;
    p.width = advance;
    if (code >= 0x81 && code != 0xFF) return p;
    if (a < 0) {
        const long long left = -static_cast<long long>(a);
        p.x0 = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        p.width += left;
    }
    if (c < 0) p.width -= c;
    return p;
}

// With baseline 24 and the first ink in row 6, top is 18; it turns negative when all ink lies
// below the baseline. A character without ink, such as a space, still gets a descriptor with its
// advance, but with zero width and height.
Descriptor DescribeCell(const InkBox& box, int baseline, int advance) {
    Descriptor d;
    d.advance = advance;
    if (!box.ink) {
        d.top = baseline;
        return d;
    }
    d.left = box.left;
    d.top = baseline - box.top;
    d.width = box.width();
    d.height = box.height();
    return d;
}

// Code 32 is not in the default range, so a space is selected only when the text contains one.
// Repeated bytes just set the same flag again, and null text leaves the default range. Reading
// bytes as unsigned keeps codes from 0x80 up from becoming negative indexes.
Selection SelectCharacters(const char* data) {
    Selection s;
    for (int c = 33; c <= 126; ++c) s.selected[c] = true;
    if (data)
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(data); *p; ++p) s.selected[*p] = true;
    return s;
}

}  // namespace lqrx::softfont
