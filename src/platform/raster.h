// The raster layer: the drawing operations that the picture conversions and
// the host-side renderers (shapes, TrueType and bitmap-font text) take from
// the platform. One interface, one implementation (raster.cpp); nothing else
// in the library reads or writes pixels of a work surface except through it
// or through the plain memory it hands out.
//
//   raster::Colour          0x00RRGGBB; kBlack, kWhite.
//   raster::IsWhite(c)      the nearest-colour rule of the one-bit read-back:
//                           white when R + G + B >= 383 (nearer to white than
//                           to black), black otherwise. Stated here only.
//
//   raster::Surface         a 32-bit work surface, width x height pixels, top
//                           row first; each pixel one uint32_t Colour (bytes
//                           B, G, R, unused in memory on little-endian hosts:
//                           the layout of KBitmap and of cairo's RGB24).
//     bool Create(w, h)     allocates a white surface; false (and empty) when
//                           w or h is outside 1..kMaxDimension, w * h passes
//                           kMaxPixels, or memory runs out.
//     width(), height(), stride() (bytes between rows), empty()
//     Row(y), data()        plain memory for renderers that draw themselves
//     Pixel(x, y), SetPixel(x, y, c)   single pixels (RotatePixels)
//     Fill(c)               every pixel c (the white background)
//
//   raster::PackedDib       a packed device-independent bitmap (40-byte
//                           information header, colour table, pixel rows
//                           bottom row first), described from its header by
//                           DescribePackedDib, which refuses what it cannot
//                           draw (see there).
//   StretchPackedDib(surface, dib)    the whole picture onto the whole surface
//   StretchBitmap(surface, bitmap)    the same for a KBitmap
//                           Both are plain copies, nearest neighbour: each
//                           destination pixel takes the source pixel under
//                           its centre (SourceIndex).
//   ReadOneBit(surface, rows, stride) the surface at one bit per pixel with
//                           the colour table black, white: bottom row first,
//                           most significant bit leftmost, bit 1 white. Bits
//                           past the width are left as they were.
//
//   Row readers for conversions that decide black or white once per source
//   pixel (they give exactly what the stretch and the read-back would give):
//   ThresholdDibRow, ThresholdBitmapRow (a byte per pixel) and
//   ThresholdDibRowBits, ThresholdBitmapRowBits (packed bits).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lqrx.h"

namespace lqrx::raster {

using Colour = uint32_t;
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kWhite = 0xFFFFFF;

inline constexpr int Red(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }
inline constexpr int Green(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
inline constexpr int Blue(Colour c) { return static_cast<int>(c & 0xFF); }
inline constexpr Colour Rgb(int r, int g, int b) {
    return (static_cast<Colour>(r & 0xFF) << 16) | (static_cast<Colour>(g & 0xFF) << 8) |
           static_cast<Colour>(b & 0xFF);
}

// The nearest-colour rule: a colour is white when it is nearer to white than
// to black in RGB, that is when R + G + B >= 383.
inline constexpr int kWhiteSum = 383;
inline constexpr bool IsWhiteSum(int sum) { return sum >= kWhiteSum; }
inline constexpr bool IsWhite(Colour c) { return IsWhiteSum(Red(c) + Green(c) + Blue(c)); }

// Sizes of work surfaces and pictures.
inline constexpr int kMaxDimension = 32767;
inline constexpr uint64_t kMaxPixels = uint64_t{1} << 26;  // 256 MiB at 32 bits

// Nearest neighbour: the source index under the centre of destination index
// d when `source` pixels are stretched over `destination` pixels.
inline uint32_t SourceIndex(uint32_t d, uint32_t destination, uint32_t source) {
    return static_cast<uint32_t>((uint64_t{2} * d + 1) * source / (uint64_t{2} * destination));
}

class Surface {
public:
    Surface() = default;
    ~Surface();
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    [[nodiscard]] bool Create(int width, int height);
    void Release();

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * 4; }
    bool empty() const { return pixels_ == nullptr; }

    uint32_t* Row(int y) { return pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
    const uint32_t* Row(int y) const {
        return pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }
    unsigned char* data() { return reinterpret_cast<unsigned char*>(pixels_); }
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(pixels_); }

    // Out-of-range coordinates read as white and are not written.
    Colour Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return kWhite;
        return Row(y)[x] & 0xFFFFFF;
    }
    void SetPixel(int x, int y, Colour c) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        Row(y)[x] = c & 0xFFFFFF;
    }
    void Fill(Colour c);

private:
    int width_ = 0;
    int height_ = 0;
    uint32_t* pixels_ = nullptr;
};

// What the 40-byte information header of a packed picture says, checked.
struct PackedDib {
    const unsigned char* header = nullptr;  // the information header
    const unsigned char* table = nullptr;   // colour table (colours x 4 bytes)
    const unsigned char* pixels = nullptr;  // pixel rows, bottom row first
    int width = 0;
    int height = 0;
    int bits = 0;           // 1, 4, 8, 16 (5-5-5), 24 or 32
    uint32_t colours = 0;   // entries of the colour table
    uint32_t table_size = 0;
    uint32_t stride = 0;    // bytes per pixel row
    uint32_t data_size = 0; // stride x height
    std::size_t total() const { return 40u + table_size + data_size; }
};

// Largest pixel data a picture may have.
inline constexpr uint32_t kMaxPixelData = LQRX_MAX_PIXEL_DATA;

// Reads the information header at `header` (40 bytes) and fills `out` (the
// table and pixel pointers right behind the header). False when the header
// size is not 40, planes is not 1, width or height is outside
// 1..kMaxDimension (a negative height: a top-down picture), the depth is
// not 1, 4, 8, 16, 24 or 32, the compression is not 0 (none), colours-used
// passes 256, or the pixel data would pass kMaxPixelData.
bool DescribePackedDib(const unsigned char* header, PackedDib* out);

// The colour of the table entry `index`; black for an index past the table.
Colour TableColour(const PackedDib& dib, uint32_t index);
// The colour of pixel (x, y) of the picture, y counted from the top.
Colour DibPixel(const PackedDib& dib, int x, int y);
// The colour of pixel (x, y) of a KBitmap (top row first).
inline Colour BitmapPixel(const KBitmap& bitmap, int x, int y) {
    const unsigned char* p = bitmap.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.stride) +
                             static_cast<std::size_t>(x) * 4;
    return Rgb(p[2], p[1], p[0]);
}
// A KBitmap that can be read: width and height 1..kMaxDimension, pixels
// given and stride at least width x 4.
bool ValidBitmap(const KBitmap* bitmap);

bool StretchPackedDib(Surface& surface, const PackedDib& dib);
bool StretchBitmap(Surface& surface, const KBitmap& bitmap);

// Rows of `stride` bytes, bottom row first; (width + 7) / 8 <= stride.
void ReadOneBit(const Surface& surface, unsigned char* rows, std::size_t stride);

// Source row `y` (from the top) at one byte per pixel: 1 white, 0 black,
// decided by IsWhite exactly as the read-back would decide the pixel.
void ThresholdDibRow(const PackedDib& dib, int y, unsigned char* out);
void ThresholdBitmapRow(const KBitmap& bitmap, int y, unsigned char* out);
// The same packed eight pixels a byte, most significant bit leftmost, bit 1
// white; the bits past the width are white. (width + 7) / 8 bytes.
void ThresholdDibRowBits(const PackedDib& dib, int y, unsigned char* bits);
void ThresholdBitmapRowBits(const KBitmap& bitmap, int y, unsigned char* bits);

}  // namespace lqrx::raster
