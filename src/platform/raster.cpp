// The raster layer on Linux: work surfaces in plain memory.
#include "platform/raster.h"

#include <cstring>
#include <utility>

#include "platform/allocation.h"
#include "platform/little_endian.h"

namespace lqrx::raster {

namespace {

// A 5-bit channel of a 16-bit pixel widened to 8 bits (31 becomes 255).
inline int Widen5(uint32_t v) { return static_cast<int>((v << 3) | (v >> 2)); }

// Red is in bits 10 to 14, green in 5 to 9 and blue in 0 to 4; bit 15 is ignored. 0x7C00 gives
// (255, 0, 0).
inline Colour Colour555(uint32_t w) {
    return Rgb(Widen5((w >> 10) & 31), Widen5((w >> 5) & 31), Widen5(w & 31));
}

// `y` counts from the top and must lie in 0..height - 1: in a picture 3 rows high, y = 0 gives the
// third stored row.
inline const unsigned char* DibRow(const PackedDib& dib, int y) {
    // Rows are stored bottom row first.
    return dib.pixels + static_cast<std::size_t>(dib.height - 1 - y) * dib.stride;
}

// The leftmost pixel sits in the highest bits of its byte. At 1 bit, x = 10 is bit 5 of byte 1; at
// 4 bits, x = 3 is the low half of byte 1. Callers pass only 1, 4 or 8.
inline uint32_t IndexAt(const unsigned char* row, int bits, int x) {
    switch (bits) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u;
        default: return row[x];
    }
}

}  // namespace

Surface::~Surface() { Release(); }

// The source is left 0 x 0 with a null pointer, so the pixels keep a single owner and are not
// released twice.
Surface::Surface(Surface&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      pixels_(std::exchange(other.pixels_, nullptr)) {}

Surface& Surface::operator=(Surface&& other) noexcept {
    // Without this test a self-move would release the very pixels it is about to take.
    if (this != &other) {
        Release();
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        pixels_ = std::exchange(other.pixels_, nullptr);
    }
    return *this;
}

bool Surface::Create(int width, int height) {
    // The old pixels go first, so a failed Create leaves the surface empty, not with its former
    // picture.
    Release();
    if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) return false;
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // The sides can each be in range and the area still too large: 32767 x 2048 passes, 32767 x
    // 2049 does not.
    if (count > kMaxPixels) return false;
    pixels_ = static_cast<uint32_t*>(Allocate(static_cast<std::size_t>(count) * 4));
    if (!pixels_) return false;
    // The size is set only once the memory is there, and before Fill, which counts its pixels from
    // it.
    width_ = width;
    height_ = height;
    Fill(kWhite);
    return true;
}

void Surface::Release() {
    Deallocate(pixels_);
    pixels_ = nullptr;
    width_ = 0;
    height_ = 0;
}

void Surface::Fill(Colour c) {
    // An empty surface counts 0 pixels, so the null pointer is never written through.
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    for (std::size_t i = 0; i < count; ++i) pixels_[i] = c & 0xFFFFFF;
}

// Every check comes before the first write, so `out` is unchanged on false. Only the header is
// read here; the memory behind it must hold total() bytes before the table or pixels are used.
bool DescribePackedDib(const unsigned char* header, PackedDib* out) {
    if (!header || Le32(header) != 40) return false;
    const int32_t width = static_cast<int32_t>(Le32(header + 4));
    const int32_t height = static_cast<int32_t>(Le32(header + 8));
    const uint32_t planes = Le16(header + 12);
    const uint32_t bits = Le16(header + 14);
    const uint32_t compression = Le32(header + 16);
    const uint32_t used = Le32(header + 32);
    if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) return false;
    if (planes != 1 || compression != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (used > 256) return false;
    uint32_t colours = used;
    // Zero colours used means a full table for the depth, and none from 16 bits up. A count given
    // is kept at any depth, because the table still lies before the pixels: 10 colours in a 24-bit
    // picture move them 40 bytes on.
    if (colours == 0) colours = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    // The width in bits rounded up to whole 32-bit words (no overflow: at
    // most 32 x 32767 bits).
    const uint64_t stride = ((uint64_t{bits} * static_cast<uint64_t>(width) + 31) / 8) & ~uint64_t{3};
    const uint64_t data = stride * static_cast<uint64_t>(height);
    // This bound also lets the size, and the stride that is no larger, be narrowed to 32 bits
    // without loss.
    if (data > kMaxPixelData) return false;
    out->header = header;
    out->width = width;
    out->height = height;
    out->bits = static_cast<int>(bits);
    out->colours = colours;
    out->table_size = colours * 4;
    out->stride = static_cast<uint32_t>(stride);
    out->data_size = static_cast<uint32_t>(data);
    out->table = header + 40;
    out->pixels = header + 40 + out->table_size;
    return true;
}

Colour TableColour(const PackedDib& dib, uint32_t index) {
    // A picture may hold indexes beyond a short table; without this test they would take pixel
    // bytes for colours.
    if (index >= dib.colours) return kBlack;
    const unsigned char* e = dib.table + index * 4;
    return Rgb(e[2], e[1], e[0]);
}

// Neither coordinate is checked, so callers must stay inside the picture; Stretch does, through
// SourceIndex.
Colour DibPixel(const PackedDib& dib, int x, int y) {
    const unsigned char* row = DibRow(dib, y);
    switch (dib.bits) {
        case 1:
        case 4:
        case 8: return TableColour(dib, IndexAt(row, dib.bits, x));
        case 16: return Colour555(Le16(row + static_cast<std::size_t>(x) * 2));
        case 24: {
            const unsigned char* p = row + static_cast<std::size_t>(x) * 3;
            return Rgb(p[2], p[1], p[0]);
        }
        default: {
            const unsigned char* p = row + static_cast<std::size_t>(x) * 4;
            return Rgb(p[2], p[1], p[0]);
        }
    }
}

bool ValidBitmap(const KBitmap* bitmap) {
    if (!bitmap || !bitmap->pixels) return false;
    if (bitmap->width < 1 || bitmap->height < 1 || bitmap->width > kMaxDimension || bitmap->height > kMaxDimension)
        return false;
    // Row offsets are computed with the stride cast to size_t, where a negative one would become a
    // huge step.
    return bitmap->stride >= 0 && static_cast<int64_t>(bitmap->stride) >= int64_t{4} * bitmap->width;
}

namespace {
// Nearest-neighbour copy of a w x h source read through `pixel` onto the
// whole surface.
template <typename PixelAt>
void Stretch(Surface& surface, int source_width, int source_height, PixelAt pixel) {
    const uint32_t dw = static_cast<uint32_t>(surface.width());
    const uint32_t dh = static_cast<uint32_t>(surface.height());
    for (uint32_t y = 0; y < dh; ++y) {
        // The result stays below the source size. From 3 rows to 2, y = 0 gives 1 * 3 / 4 = 0 and
        // y = 1 gives 3 * 3 / 4 = 2, so row 1 is skipped.
        const int sy = static_cast<int>(SourceIndex(y, dh, static_cast<uint32_t>(source_height)));
        uint32_t* row = surface.Row(static_cast<int>(y));
        for (uint32_t x = 0; x < dw; ++x)
            row[x] = pixel(static_cast<int>(SourceIndex(x, dw, static_cast<uint32_t>(source_width))), sy);
    }
}
}  // namespace

bool StretchPackedDib(Surface& surface, const PackedDib& dib) {
    // A null header marks a PackedDib that has not been filled in. On false the surface keeps its
    // pixels.
    if (surface.empty() || !dib.header) return false;
    Stretch(surface, dib.width, dib.height, [&](int x, int y) { return DibPixel(dib, x, y); });
    return true;
}

bool StretchBitmap(Surface& surface, const KBitmap& bitmap) {
    // BitmapPixel checks nothing itself, so the bitmap is checked once here before the copy.
    if (surface.empty() || !ValidBitmap(&bitmap)) return false;
    Stretch(surface, bitmap.width, bitmap.height, [&](int x, int y) { return BitmapPixel(bitmap, x, y); });
    return true;
}

void ReadOneBit(const Surface& surface, unsigned char* rows, std::size_t stride) {
    const int w = surface.width();
    const int h = surface.height();
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = surface.Row(y);
        unsigned char* out = rows + static_cast<std::size_t>(h - 1 - y) * stride;
        for (int x = 0; x < w; x += 8) {
            // At width 10 the second byte has n = 2: the pixels go to bits 7 and 6, and `keep` is
            // 0x3F, which preserves the lower six. Padding bytes further along the row are not
            // touched.
            const int n = w - x < 8 ? w - x : 8;
            unsigned bits = 0;
            for (int i = 0; i < n; ++i) bits |= (IsWhite(src[x + i]) ? 1u : 0u) << (7 - i);
            if (n == 8) {
                out[x >> 3] = static_cast<unsigned char>(bits);
            } else {
                const unsigned keep = 0xFFu >> n;  // bits past the width stay as they were
                out[x >> 3] = static_cast<unsigned char>((out[x >> 3] & keep) | bits);
            }
        }
    }
}

void ThresholdDibRow(const PackedDib& dib, int y, unsigned char* out) {
    const unsigned char* row = DibRow(dib, y);
    const int w = dib.width;
    switch (dib.bits) {
        case 1:
        case 4:
        case 8: {
            unsigned char white[256];
            // One entry for every index the depth can express, not just for `colours`: a 4-bit
            // picture with 3 colours gets entries 3 to 15 as black from TableColour, so no lookup
            // reads an unset entry.
            const uint32_t entries = 1u << dib.bits;
            for (uint32_t i = 0; i < entries; ++i) white[i] = IsWhite(TableColour(dib, i)) ? 1 : 0;
            if (dib.bits == 8) {
                for (int x = 0; x < w; ++x) out[x] = white[row[x]];
            } else {
                for (int x = 0; x < w; ++x) out[x] = white[IndexAt(row, dib.bits, x)];
            }
            break;
        }
        case 16:
            // The channels are widened before the sum is judged: a grey of 15 becomes 123 each,
            // 369 in all and black; 16 becomes 132, 396 and white.
            for (int x = 0; x < w; ++x) out[x] = IsWhite(Colour555(Le16(row + 2 * x))) ? 1 : 0;
            break;
        case 24:
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = row + 3 * x;
                // The byte order does not matter to a sum, and it is an int, so it does not wrap
                // at 255: 128 + 128 + 127 = 383 is white.
                out[x] = IsWhiteSum(p[0] + p[1] + p[2]) ? 1 : 0;
            }
            break;
        // This is the 32-bit case; the fourth byte of each pixel is left out of the sum.
        default:
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = row + 4 * x;
                out[x] = IsWhiteSum(p[0] + p[1] + p[2]) ? 1 : 0;
            }
            break;
    }
}

// Rows are stored top first here, so `y` is not flipped as in DibRow. The bitmap must meet
// ValidBitmap, and `out` needs `width` bytes.
void ThresholdBitmapRow(const KBitmap& bitmap, int y, unsigned char* out) {
    const unsigned char* row = bitmap.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.stride);
    for (int x = 0; x < bitmap.width; ++x) {
        const unsigned char* p = row + 4 * static_cast<std::size_t>(x);
        out[x] = IsWhiteSum(p[0] + p[1] + p[2]) ? 1 : 0;
    }
}

namespace {
// Packs the decisions of `w` pixels, eight a byte; `white(x)` decides pixel x.
template <typename White>
inline void PackRow(int w, unsigned char* bits, White white) {
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        unsigned byte = 0;
        // Each step shifts the earlier pixels up, so the first of the eight ends in bit 7.
        for (int i = 0; i < 8; ++i) byte = byte << 1 | (white(x + i) ? 1u : 0u);
        bits[x >> 3] = static_cast<unsigned char>(byte);
    }
    if (x < w) {
        // The last byte starts with the bits past the width set: with 2 pixels left it is 0x3F,
        // and they fill bits 7 and 6. Unlike ReadOneBit, this does not read the old byte, so
        // `bits` need not be initialised.
        unsigned byte = 0xFFu >> (w - x);
        for (int i = 0; x + i < w; ++i) byte |= (white(x + i) ? 1u : 0u) << (7 - i);
        bits[x >> 3] = static_cast<unsigned char>(byte);
    }
}
}  // namespace

void ThresholdDibRowBits(const PackedDib& dib, int y, unsigned char* bits) {
    const unsigned char* row = DibRow(dib, y);
    // The depth is chosen once per row, and each case hands PackRow its own test. These tests must
    // agree with ThresholdDibRow, or the two forms of a row would differ.
    switch (dib.bits) {
        case 24:
            PackRow(dib.width, bits, [row](int x) {
                const unsigned char* p = row + 3 * x;
                return IsWhiteSum(p[0] + p[1] + p[2]);
            });
            break;
        case 32:
            PackRow(dib.width, bits, [row](int x) {
                const unsigned char* p = row + 4 * x;
                return IsWhiteSum(p[0] + p[1] + p[2]);
            });
            break;
        case 16:
            PackRow(dib.width, bits, [row](int x) { return IsWhite(Colour555(Le16(row + 2 * x))); });
            break;
        // Depths 1, 4 and 8 come here, as DescribePackedDib admits no others. The table is indexed
        // by the raw pixel value, so each colour is judged once a row.
        default: {
            unsigned char white[256];
            const uint32_t entries = 1u << dib.bits;
            for (uint32_t i = 0; i < entries; ++i) white[i] = IsWhite(TableColour(dib, i)) ? 1 : 0;
            const int depth = dib.bits;
            PackRow(dib.width, bits, [&](int x) { return white[IndexAt(row, depth, x)] != 0; });
            break;
        }
    }
}

void ThresholdBitmapRowBits(const KBitmap& bitmap, int y, unsigned char* bits) {
    const unsigned char* row = bitmap.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.stride);
    // The row pointer is captured by value and `x` runs over the width only, so stride padding is
    // never read.
    PackRow(bitmap.width, bits, [row](int x) {
        const unsigned char* p = row + 4 * static_cast<std::size_t>(x);
        return IsWhiteSum(p[0] + p[1] + p[2]);
    });
}

}  // namespace lqrx::raster
