// Raster lines of a page reduced to one bit per pixel, as the picture the
// library downloads: 32-bit pixels (blue, green, red, unused), black or
// white only, so that the library's own reduction keeps every pixel as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lqrxapp {

// Threshold for line art and text (grey below 128 is black), ordered
// dithering (a 4 x 4 Bayer matrix) for photographs.
enum class Reduction { kThreshold, kDither };

inline bool IsBlack(unsigned grey, unsigned x, unsigned y, Reduction reduction) {
    static constexpr unsigned char kBayer[4][4] = {
        {8, 136, 40, 168}, {200, 72, 232, 104}, {56, 184, 24, 152}, {248, 120, 216, 88}};
    return grey < (reduction == Reduction::kThreshold ? 128u : kBayer[y % 4][x % 4]);
}

class OneBitPage {
public:
    // A white page; false when its size is none or too large (more than
    // max_pixels pixels, or a row that the library's picture cannot hold).
    bool Reset(unsigned width, unsigned height, std::size_t max_pixels) {
        width_ = height_ = 0;
        pixels_.clear();
        if (width == 0 || height == 0 || width > 32767 || height > 32767) return false;
        if (std::size_t(width) * height > max_pixels) return false;
        pixels_.assign(std::size_t(width) * height * 4, 0xFF);
        width_ = width;
        height_ = height;
        return true;
    }
    // Row y from a line of 1-bit black (a set bit is black, most
    // significant bit first) or 8-bit grey (0 black, 255 white, reduced as
    // asked). Other depths and rows outside the page are refused.
    bool SetRow(unsigned y, const unsigned char* line, unsigned bits_per_pixel, Reduction reduction) {
        if (y >= height_ || line == nullptr) return false;
        unsigned char* out = pixels_.data() + std::size_t(y) * width_ * 4;
        for (unsigned x = 0; x < width_; ++x) {
            bool black;
            if (bits_per_pixel == 1) black = (line[x / 8] >> (7 - x % 8)) & 1;
            else if (bits_per_pixel == 8) black = IsBlack(line[x], x, y, reduction);
            else return false;
            const unsigned char v = black ? 0x00 : 0xFF;
            out[x * 4] = out[x * 4 + 1] = out[x * 4 + 2] = v;
        }
        return true;
    }
    unsigned width() const { return width_; }
    unsigned height() const { return height_; }
    int stride() const { return int(width_ * 4); }
    const unsigned char* pixels() const { return pixels_.data(); }

private:
    unsigned width_ = 0, height_ = 0;
    std::vector<unsigned char> pixels_;
};

}  // namespace lqrxapp
