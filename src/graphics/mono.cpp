// Conversion to one bit per pixel.
//
// Nearest-neighbour stretching and quarter turns move pixels without
// changing them, and the one-bit read-back decides black or white for each
// pixel alone, so the order of the steps can be changed without changing a
// single output bit: the conversions below decide black or white once per
// source pixel (ThresholdDibRow), stretch the decided bits, and turn them
// eight rows at a time, instead of stretching and turning 32-bit pixels.
// ConvertBySurfaces does it the literal way; the tests hold the two equal.
#include "graphics/mono.h"

#include <cstring>

#include "frame/export.h"
#include "graphics/one_bit.h"
#include "platform/bitmap_handle.h"

namespace lqrx {

namespace {

constexpr Export kConvert{"On_ConvertToMonoBmp()"};
constexpr Export kConvertBitmap{"On_ConvertHBitmapToMonoBmp()"};

// A block of the library's allocator, released with its owner.
class Block {
public:
    explicit Block(std::size_t size) : p_(static_cast<unsigned char*>(Allocate(size))) {}
    ~Block() { Deallocate(p_); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    unsigned char* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    unsigned char* p_;
};

// The picture being converted, read one thresholded row at a time.
struct Source {
    const raster::PackedDib* dib = nullptr;
    const KBitmap* bitmap = nullptr;
    int width() const { return dib ? dib->width : bitmap->width; }
    int height() const { return dib ? dib->height : bitmap->height; }
    void Threshold(int y, unsigned char* out) const {
        if (dib)
            raster::ThresholdDibRow(*dib, y, out);
        else
            raster::ThresholdBitmapRow(*bitmap, y, out);
    }
    void ThresholdBits(int y, unsigned char* bits) const {
        if (dib)
            raster::ThresholdDibRowBits(*dib, y, bits);
        else
            raster::ThresholdBitmapRowBits(*bitmap, y, bits);
    }
};

// Packed one-bit rows, top row first, most significant bit leftmost, bit 1
// white; the row count is rounded up to a multiple of 8 (the extra rows are
// white) so that it can be turned in blocks of 8 x 8.
class BitPlane {
public:
    bool Create(int width, int height) {
        width_ = width;
        height_ = height;
        row_bytes_ = (static_cast<uint32_t>(width) + 7) / 8;
        const std::size_t rows = (static_cast<std::size_t>(height) + 7) & ~std::size_t{7};
        bits_ = static_cast<unsigned char*>(Allocate(rows * row_bytes_));
        if (!bits_) return false;
        std::memset(bits_ + static_cast<std::size_t>(height) * row_bytes_, 0xFF,
                    (rows - static_cast<std::size_t>(height)) * row_bytes_);
        return true;
    }
    ~BitPlane() { Deallocate(bits_); }
    unsigned char* Row(int y) { return bits_ + static_cast<std::size_t>(y) * row_bytes_; }
    const unsigned char* Row(int y) const { return bits_ + static_cast<std::size_t>(y) * row_bytes_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t row_bytes() const { return row_bytes_; }

private:
    int width_ = 0;
    int height_ = 0;
    uint32_t row_bytes_ = 0;
    unsigned char* bits_ = nullptr;
};

// Stage 1 and 2: decides every source pixel that is used once, and stretches
// the decided bits onto w x h (nearest neighbour, the same SourceIndex as
// the raster layer), mirrored left to right and/or top to bottom. Row r of
// the result (from the top) is written to row(r). False without memory.
template <typename RowAt>
bool StretchDecided(const Source& source, int w, int h, bool flip_x, bool flip_y, RowAt row) {
    const int sw = source.width();
    const int sh = source.height();
    Block decided(static_cast<std::size_t>(sw));
    Block map(static_cast<std::size_t>(w) * sizeof(uint32_t));
    if (!decided || !map) return false;
    auto* xmap = reinterpret_cast<uint32_t*>(map.get());
    const bool identity = !flip_x && w == sw;
    for (int x = 0; x < w; ++x) {
        const int wx = flip_x ? w - 1 - x : x;
        xmap[x] = raster::SourceIndex(static_cast<uint32_t>(wx), static_cast<uint32_t>(w), static_cast<uint32_t>(sw));
    }
    const uint32_t bytes = (static_cast<uint32_t>(w) + 7) / 8;
    const unsigned char* t = decided.get();
    int last_sy = -1;
    const unsigned char* last_row = nullptr;
    for (int r = 0; r < h; ++r) {
        const int wy = flip_y ? h - 1 - r : r;
        const int sy = static_cast<int>(
            raster::SourceIndex(static_cast<uint32_t>(wy), static_cast<uint32_t>(h), static_cast<uint32_t>(sh)));
        unsigned char* out = row(r);
        if (sy == last_sy) {  // the same source row again: the same bits
            std::memcpy(out, last_row, bytes);
            continue;
        }
        last_sy = sy;
        last_row = out;
        if (identity) {  // no stretching: the decisions are the bits
            source.ThresholdBits(sy, out);
            continue;
        }
        source.Threshold(sy, decided.get());
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            const uint32_t* m = xmap + x;
            out[x >> 3] = static_cast<unsigned char>(t[m[0]] << 7 | t[m[1]] << 6 | t[m[2]] << 5 | t[m[3]] << 4 |
                                                     t[m[4]] << 3 | t[m[5]] << 2 | t[m[6]] << 1 | t[m[7]]);
        }
        if (x < w) {
            unsigned bits = 0xFFu >> (w - x);  // past the width: white
            for (int i = 0; x + i < w; ++i) bits |= static_cast<unsigned>(t[xmap[x + i]]) << (7 - i);
            out[x >> 3] = static_cast<unsigned char>(bits);
        }
    }
    return true;
}

// Transposes an 8 x 8 block of bits: bit (7 - k) of out[j] is bit (7 - j) of in[k].
inline void Transpose8(const unsigned char in[8], unsigned char out[8]) {
    uint64_t x = 0;
    for (int k = 0; k < 8; ++k) x = x << 8 | in[k];
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x = x ^ t ^ (t << 28);
    for (int j = 7; j >= 0; --j) {
        out[j] = static_cast<unsigned char>(x);
        x >>= 8;
    }
}

// Stage 3: output pixel (x, y) := plane pixel (y, x), eight output rows at a
// time. The output is plane height wide and plane width high.
void TransposeBits(const BitPlane& plane, OneBitImage& image) {
    const int out_height = plane.width();
    for (int y0 = 0; y0 < plane.height(); y0 += 8) {
        const uint32_t out_byte = static_cast<uint32_t>(y0) / 8;
        for (uint32_t bx = 0; bx < plane.row_bytes(); ++bx) {
            unsigned char in[8], out[8];
            for (int k = 0; k < 8; ++k) in[k] = plane.Row(y0 + k)[bx];
            Transpose8(in, out);
            const int r0 = static_cast<int>(bx * 8);
            const int n = out_height - r0 < 8 ? out_height - r0 : 8;
            for (int j = 0; j < n; ++j) image.Row(out_height - 1 - (r0 + j))[out_byte] = out[j];
        }
    }
}

int RefuseNoMemory(const Export& ex, int w, int h) {
    return ex.Refuse(LQRX_BMP_DC, LQRX_MSG_DC, "no memory to draw a picture of %d x %d pixels", w, h);
}

bool WithinWorkLimits(int w, int h) {
    return w >= 1 && h >= 1 && w <= raster::kMaxDimension && h <= raster::kMaxDimension &&
           static_cast<uint64_t>(w) * static_cast<uint64_t>(h) <= raster::kMaxPixels;
}

// Scales `source` to w x h, turns it, and emits the one-bit image.
int Convert(const Export& ex, const Source& source, int width, int height, int rotation) {
    const int w = width ? width : source.width();
    const int h = height ? height : source.height();
    if (!WithinWorkLimits(w, h))
        return ex.Refuse(LQRX_BMP_DC, LQRX_MSG_DC, "a picture of %d x %d pixels is outside 1..%d each and %llu in all", w,
                         h, raster::kMaxDimension, static_cast<unsigned long long>(raster::kMaxPixels));
    const bool quarter = rotation == 1 || rotation == 3;
    OneBitImage image;
    if (!image.Create(quarter ? h : w, quarter ? w : h)) return RefuseNoMemory(ex, w, h);
    if (!quarter) {
        // Rotation 2 is a mirror image in both directions; the image is
        // stored bottom row first.
        const bool half = rotation == 2;
        if (!StretchDecided(source, w, h, half, half, [&](int r) { return image.Row(h - 1 - r); }))
            return RefuseNoMemory(ex, w, h);
    } else {
        // A quarter turn clockwise is the transpose of the picture mirrored
        // top to bottom; counter-clockwise, of the picture mirrored left to right.
        BitPlane plane;
        if (!plane.Create(w, h)) return RefuseNoMemory(ex, w, h);
        if (!StretchDecided(source, w, h, rotation == 3, rotation == 1, [&](int r) { return plane.Row(r); }))
            return RefuseNoMemory(ex, w, h);
        TransposeBits(plane, image);
    }
    return EmitOneBitImage(image);
}

}  // namespace

int On_ConvertToMonoBmp(const unsigned char* dib, int width, int height, int rotation) {
    raster::PackedDib picture;
    if (!raster::DescribePackedDib(dib, &picture))
        return kConvert.Refuse(LQRX_BMP_NOT_BMP, LQRX_MSG_NOT_BMP, "%s",
                               "the picture is compressed, or has a size or depth that cannot be drawn");
    Source source;
    source.dib = &picture;
    return Convert(kConvert, source, width, height, rotation);
}

int On_ConvertHBitmapToMonoBmp(KBitmapHandle bitmap, int width, int height, int rotation) {
    platform::BitmapPixels pixels;
    switch (pixels.Read(bitmap)) {
        case platform::BitmapPixels::Result::Ok: break;
        case platform::BitmapPixels::Result::NoMemory:
            return kConvertBitmap.Refuse(LQRX_BMP_DC, LQRX_MSG_DC, "%s", "no memory to read the bitmap's pixels");
        case platform::BitmapPixels::Result::Unreadable:
        default:
            return kConvertBitmap.Refuse(LQRX_BMP_NOT_BMP, LQRX_MSG_NOT_BMP, "%s",
                                         "the bitmap is null or its size, depth or row length do not agree");
    }
    Source source;
    source.bitmap = &pixels.bitmap();
    return Convert(kConvertBitmap, source, width, height, rotation);
}

void RotatePixels(const raster::Surface& source, int width, int height, raster::Surface& destination,
                  int rotation) {
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const raster::Colour c = source.Pixel(x, y);
            switch (rotation) {
                case 1: destination.SetPixel(height - 1 - y, x, c); break;
                case 2: destination.SetPixel(width - 1 - x, height - 1 - y, c); break;
                case 3: destination.SetPixel(y, width - 1 - x, c); break;
                default: destination.SetPixel(x, y, c); break;
            }
        }
    }
}

int ConvertBySurfaces(const raster::PackedDib* dib, const KBitmap* bitmap, int width, int height, int rotation) {
    const Export& ex = dib ? kConvert : kConvertBitmap;
    const int w = width ? width : dib ? dib->width : bitmap->width;
    const int h = height ? height : dib ? dib->height : bitmap->height;
    raster::Surface work;
    if (!work.Create(w, h)) return RefuseNoMemory(ex, w, h);
    if (dib)
        raster::StretchPackedDib(work, *dib);
    else
        raster::StretchBitmap(work, *bitmap);
    if (rotation == 0) return CaptureOneBitImage(work);
    raster::Surface turned;
    const bool quarter = rotation == 1 || rotation == 3;
    if (!turned.Create(quarter ? h : w, quarter ? w : h)) return RefuseNoMemory(ex, w, h);
    RotatePixels(work, w, h, turned, rotation);
    return CaptureOneBitImage(turned);
}

}  // namespace lqrx
