// Pictures made in the tests: black-and-white patterns written as BMP files
// of every depth, the one-bit image they must give, and a PCX decoder that
// reads back what the library encoded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pictures {

// Black at (x, y)? y counted from the top.
using Pattern = std::function<bool(int x, int y)>;

struct BmpOptions {
    bool file_header = true;     // false: a packed picture (information header first)
    bool white_first = false;    // 1-bit: colour table white, black (else black, white)
    uint32_t pixel_offset = ~0u; // ~0: right behind the colour table
    uint32_t colours_used = 0;
};

// A BMP of `bits` per pixel (1, 4, 8, 16, 24 or 32) showing the pattern in
// pure black and white.
std::string MakeBmp(int bits, int width, int height, const Pattern& black, BmpOptions options = {});

// Little-endian fields.
void Put16(std::string& bytes, std::size_t at, uint32_t value);
void Put32(std::string& bytes, std::size_t at, uint32_t value);
// A copy of `bytes` with the field at `at` set to `value`.
std::string With16(std::string bytes, std::size_t at, uint32_t value);
std::string With32(std::string bytes, std::size_t at, uint32_t value);
uint32_t Get16(const std::string& bytes, std::size_t at);
uint32_t Get32(const std::string& bytes, std::size_t at);

// The one-bit rows (bottom row first, S-byte stride, padding white) the
// pattern must become.
std::string OneBitRows(int width, int height, const Pattern& black);
uint32_t StrideFor(int width);

struct Pcx {
    int width = 0;   // maximum x + 1
    int height = 0;  // maximum y + 1
    int bytes_per_line = 0;
    std::string header;              // the 128 header bytes
    std::vector<std::string> rows;   // top row first, bytes_per_line each
};
// Decodes a PCX image; nullopt when it is malformed, when a run crosses the
// end of a row, or when bytes are left over.
std::optional<Pcx> DecodePcx(const std::string& bytes);
// Decodes one encoded row of exactly n bytes starting at `pos` (advanced).
std::optional<std::string> DecodePcxRow(const std::string& bytes, std::size_t& pos, std::size_t n);

// The rows of a decoded PCX in one-bit order (bottom row first).
std::string BottomUp(const Pcx& pcx);

}  // namespace pictures
