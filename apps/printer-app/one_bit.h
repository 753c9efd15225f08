// Raster lines of a page reduced to one bit per pixel: packed rows, a set
// bit black, the leftmost pixel in the most significant bit, as the
// printer's graphics take them.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lqrxapp {

// Threshold for line art and text (grey below 128 is black), ordered
// dithering (a 4 x 4 Bayer matrix) for photographs.
enum class Reduction { kThreshold, kDither };

// Every byte with its bits in the opposite order.
inline constexpr auto kReversed = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned r = 0;
        for (unsigned k = 0; k < 8; ++k) r |= ((v >> k) & 1) << (7 - k);
        table[v] = static_cast<unsigned char>(r);
    }
    return table;
}();

inline constexpr unsigned char kBayer[4][4] = {
    {8, 136, 40, 168}, {200, 72, 232, 104}, {56, 184, 24, 152}, {248, 120, 216, 88}};

inline bool IsBlack(unsigned grey, unsigned x, unsigned y, Reduction reduction) {
    return grey < (reduction == Reduction::kThreshold ? 128u : kBayer[y % 4][x % 4]);
}

class OneBitPage {
public:
    // A white page; false when its size is none or too large (more than
    // max_pixels pixels, or a side longer than a graphic of the printer's).
    bool Reset(unsigned width, unsigned height, std::size_t max_pixels) {
        width_ = height_ = 0;
        row_bytes_ = 0;
        bits_.clear();
        if (width == 0 || height == 0 || width > 32767 || height > 32767) return false;
        if (std::size_t(width) * height > max_pixels) return false;
        row_bytes_ = (std::size_t(width) + 7) / 8;
        bits_.assign(row_bytes_ * height, 0);
        width_ = width;
        height_ = height;
        return true;
    }
    // Row y from a line of 1-bit black (a set bit is black, most
    // significant bit first) or 8-bit grey (0 black, 255 white, reduced as
    // asked). Other depths and rows outside the page are refused.
    bool SetRow(unsigned y, const unsigned char* line, unsigned bits_per_pixel, Reduction reduction) {
        if (y >= height_ || line == nullptr) return false;
        unsigned char* out = bits_.data() + std::size_t(y) * row_bytes_;
        if (bits_per_pixel == 1) {
            std::memcpy(out, line, row_bytes_);
            if (width_ % 8 != 0) out[row_bytes_ - 1] &= static_cast<unsigned char>(0xFF00u >> (width_ % 8));
            return true;
        }
        if (bits_per_pixel != 8) return false;
        unsigned x = 0;
        std::size_t b = 0;
        if (reduction == Reduction::kThreshold) {
            // A grey below 128 has its top bit clear: the top bits of the
            // pixels, gathered and inverted, are the packed row.
#if defined(__SSE2__)
            for (; x + 16 <= width_; x += 16, b += 2) {
                const __m128i grey = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
                const unsigned white = unsigned(_mm_movemask_epi8(grey));  // bit k: pixel k
                out[b] = kReversed[~white & 0xFF];
                out[b + 1] = kReversed[(~white >> 8) & 0xFF];
            }
#endif
            // Eight at once: the top bits gathered by one multiplication.
            for (; x + 8 <= width_; x += 8, ++b) {
                std::uint64_t grey = 0;
                for (unsigned k = 0; k < 8; ++k) grey |= std::uint64_t(line[x + k]) << (8 * k);
                const std::uint64_t black = (~grey >> 7) & 0x0101010101010101ull;
                out[b] = static_cast<unsigned char>((black * 0x8040201008040201ull) >> 56);
            }
        }
        // Eight pixels a byte; the threshold, or the dither's row of four
        // thresholds, without a branch per pixel.
        unsigned char limit[8];
        for (unsigned k = 0; k < 8; ++k) limit[k] = reduction == Reduction::kThreshold ? 128 : kBayer[y % 4][k % 4];
        for (; b < row_bytes_; ++b) {
            unsigned byte = 0;
            const unsigned end = x + 8 <= width_ ? 8 : width_ - x;
            for (unsigned k = 0; k < end; ++k) byte |= unsigned(line[x + k] < limit[k]) << (7 - k);
            out[b] = static_cast<unsigned char>(byte);
            x += 8;
        }
        return true;
    }
    unsigned width() const { return width_; }
    unsigned height() const { return height_; }
    std::size_t row_bytes() const { return row_bytes_; }
    const unsigned char* row(unsigned y) const { return bits_.data() + std::size_t(y) * row_bytes_; }
    bool black(unsigned x, unsigned y) const { return (row(y)[x / 8] >> (7 - x % 8)) & 1; }

private:
    unsigned width_ = 0, height_ = 0;
    std::size_t row_bytes_ = 0;
    std::vector<unsigned char> bits_;
};

}  // namespace lqrxapp
