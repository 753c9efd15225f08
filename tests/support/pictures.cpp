/*
 * Builds BMP files in memory from a pattern, works out the one-bit rows that pattern should
 * become, and decodes PCX data back into rows. MakeBmp and OneBitRows ask the same pattern with y
 * counted from the top and both store the bottom row first, while DecodePcx keeps the top row
 * first until BottomUp turns it round for comparison. The little-endian helpers write in place, so
 * a string must already reach past the field being read or written.
 */
#include "pictures.h"

namespace pictures {

void Put16(std::string& b, std::size_t at, uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

std::string With16(std::string b, std::size_t at, uint32_t v) {
    Put16(b, at, v);
    return b;
}

std::string With32(std::string b, std::size_t at, uint32_t v) {
    Put32(b, at, v);
    return b;
}
uint32_t Get16(const std::string& b, std::size_t at) {
    // The casts keep a byte of 0x80 or more from being sign-extended where char is signed.
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t Get32(const std::string& b, std::size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }

// Rounds up to whole bytes, then to a multiple of four: width 9 needs 2 bytes and gets 4, width 33
// needs 5 and gets 8.
uint32_t StrideFor(int width) { return ((static_cast<uint32_t>(width) + 7) / 8 + 3) & ~3u; }

std::string MakeBmp(int bits, int width, int height, const Pattern& black, BmpOptions options) {
    uint32_t colours = options.colours_used;
    // Zero means a full table up to 8 bits and no table for the deeper formats.
    if (!colours) colours = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    // Same four-byte rounding, from bits: 5 pixels of 24 bits take 15 bytes and give 16.
    const uint32_t stride = ((static_cast<uint32_t>(bits) * width + 31) / 8) & ~3u;
    const std::size_t head = options.file_header ? 14 : 0;
    const std::size_t table_at = head + 40;
    // A packed picture has no field to hold an offset, so its pixels follow the table whatever the
    // option says.
    const std::size_t pixels_at = options.pixel_offset != ~0u && options.file_header
                                      ? options.pixel_offset
                                      : table_at + colours * 4;
    // The zero fill matters: the 1-bit and 4-bit cases below only OR bits in, and row padding
    // stays zero.
    std::string b(pixels_at + std::size_t{stride} * height, '\0');
    if (options.file_header) {
        b[0] = 'B';
        b[1] = 'M';
        Put32(b, 2, static_cast<uint32_t>(b.size()));
        Put32(b, 10, options.pixel_offset == ~0u ? static_cast<uint32_t>(pixels_at) : options.pixel_offset);
    }
    const std::size_t h = head;
    Put32(b, h + 0, 40);
    Put32(b, h + 4, static_cast<uint32_t>(width));
    Put32(b, h + 8, static_cast<uint32_t>(height));
    Put16(b, h + 12, 1);
    Put16(b, h + 14, static_cast<uint32_t>(bits));
    Put32(b, h + 20, stride * height);
    // Writes the option as given, so a full default table is still announced as 0.
    Put32(b, h + 32, options.colours_used);
    // The palette: index 0 a dark colour, index 1 a light one (reversed for
    // white_first), the rest grey levels that tell whether an index is wrong.
    uint32_t black_index = 0, white_index = 1;
    if (bits == 1 && options.white_first) std::swap(black_index, white_index);
    for (uint32_t i = 0; i < colours; ++i) {
        unsigned char c = static_cast<unsigned char>(i == white_index ? 255 : i == black_index ? 0 : (i % 2 ? 20 : 240));
        if (bits == 4 || bits == 8) {
            if (i == 0) c = 10;    // near black
            if (i == 1) c = 250;   // near white
        }
        b[table_at + i * 4] = static_cast<char>(c);
        b[table_at + i * 4 + 1] = static_cast<char>(c);
        b[table_at + i * 4 + 2] = static_cast<char>(c);
    }
    // 4 and 8 bits: black is index 3 (a dark grey level would be index 0 too,
    // but an index in the middle catches a wrong nibble or byte order).
    if (bits == 4 || bits == 8) {
        const uint32_t far = bits == 4 ? 14 : 200;
        // Short tables fall back to indices that exist: with 2 colours black is 0 and white is 1.
        // The loop below then overwrites both entries with pure 0 and 255.
        black_index = colours > 3 ? 3 : 0;
        white_index = colours > far ? far : colours - 1;
        for (uint32_t i : {black_index, white_index}) {
            unsigned char c = i == black_index ? 0 : 255;
            b[table_at + i * 4] = b[table_at + i * 4 + 1] = b[table_at + i * 4 + 2] = static_cast<char>(c);
        }
    }
    for (int y = 0; y < height; ++y) {
        const std::size_t row = pixels_at + std::size_t{stride} * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const bool k = black(x, y);
            switch (bits) {
                case 1:
                    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Index 0
                    // needs no write.
                    if ((k ? black_index : white_index) == 1) b[row + x / 8] = static_cast<char>(b[row + x / 8] | (0x80 >> (x % 8)));
                    break;
                case 4: {
                    const uint32_t v = k ? black_index : white_index;
                    // Even x goes in the high nibble, odd x in the low one.
                    b[row + x / 2] = static_cast<char>(b[row + x / 2] | (x % 2 ? v : v << 4));
                    break;
                }
                case 8: b[row + x] = static_cast<char>(k ? black_index : white_index); break;
                case 16: Put16(b, row + 2 * x, k ? 0 : 0x7FFF); break;
                case 24:
                    for (int i = 0; i < 3; ++i) b[row + 3 * x + i] = static_cast<char>(k ? 0 : 255);
                    break;
                case 32:
                    for (int i = 0; i < 3; ++i) b[row + 4 * x + i] = static_cast<char>(k ? 0 : 255);
                    // Set opposite to the pixel's colour, so a reader that mixes this byte in
                    // gives a visibly different result.
                    b[row + 4 * x + 3] = static_cast<char>(k ? 0xFF : 0);  // ignored
                    break;
            }
        }
    }
    return b;
}

std::string OneBitRows(int width, int height, const Pattern& black) {
    const uint32_t s = StrideFor(width);
    // Starts all white and clears a bit per black pixel, which leaves the padding bits set.
    std::string rows(std::size_t{s} * height, '\xFF');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (black(x, y)) {
                char& c = rows[std::size_t{s} * (height - 1 - y) + x / 8];
                c = static_cast<char>(c & ~(0x80 >> (x % 8)));
            }
    return rows;
}

std::optional<std::string> DecodePcxRow(const std::string& bytes, std::size_t& pos, std::size_t n) {
    std::string row;
    while (row.size() < n) {
        if (pos >= bytes.size()) return std::nullopt;
        unsigned char c = static_cast<unsigned char>(bytes[pos++]);
        std::size_t count = 1;
        // Both top bits set mark a run, its length in the low six bits: 0xC5 0xFF gives five 0xFF
        // bytes. A data byte of 0xC0 or more therefore needs a run even when single. A zero count
        // adds nothing and the loop goes on.
        if ((c & 0xC0) == 0xC0) {
            count = c & 0x3F;
            if (pos >= bytes.size()) return std::nullopt;
            c = static_cast<unsigned char>(bytes[pos++]);
        }
        if (row.size() + count > n) return std::nullopt;  // a run across the end of the row
        row.append(count, static_cast<char>(c));
    }
    return row;
}

std::optional<Pcx> DecodePcx(const std::string& bytes) {
    // The size test comes first because the fixed offsets read here and below rely on 128 bytes
    // being present.
    if (bytes.size() < 128 || bytes[0] != 0x0A || bytes[1] != 5 || bytes[2] != 1 || bytes[3] != 1) return std::nullopt;
    Pcx pcx;
    pcx.header = bytes.substr(0, 128);
    pcx.width = static_cast<int>(Get16(bytes, 8)) + 1;
    pcx.height = static_cast<int>(Get16(bytes, 10)) + 1;
    pcx.bytes_per_line = static_cast<int>(Get16(bytes, 66));
    std::size_t pos = 128;
    for (int i = 0; i < pcx.height; ++i) {
        // One pos runs through all rows, so each row starts where the previous one's encoding
        // ended.
        auto row = DecodePcxRow(bytes, pos, static_cast<std::size_t>(pcx.bytes_per_line));
        if (!row) return std::nullopt;
        pcx.rows.push_back(*row);
    }
    if (pos != bytes.size()) return std::nullopt;
    return pcx;
}

std::string BottomUp(const Pcx& pcx) {
    std::string out;
    // Rows keep their bytes_per_line, so the result lines up with OneBitRows only when that equals
    // StrideFor(width).
    for (auto it = pcx.rows.rbegin(); it != pcx.rows.rend(); ++it) out += *it;
    return out;
}

}  // namespace pictures
