// One-bit images as the virtual printer draws them: one byte a pixel (1 is
// black), rows top first, x to the right and y downwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lqrxemu {

// How a field meets what is already drawn: Or draws black over it (logic 2),
// Xor inverts where the field has ink (logic 1).
enum class Logic { Or, Xor };

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> px;

    Bitmap() = default;
    Bitmap(int w, int h) : width(w > 0 ? w : 0), height(h > 0 ? h : 0), px(std::size_t(width) * height, 0) {}

    bool empty() const { return width == 0 || height == 0; }
    uint8_t at(int x, int y) const { return px[std::size_t(y) * width + x]; }
    uint8_t& at(int x, int y) { return px[std::size_t(y) * width + x]; }
    // Fills the rectangle (clipped to the image) with black.
    void Fill(int x, int y, int w, int h);
    std::size_t Ink() const;
};

// Turns a field image by its rotation digit: 1 upright, 2 a quarter turn
// counter-clockwise, 3 a half turn, 4 a quarter turn clockwise.
Bitmap Rotate(const Bitmap& src, int rotation);
// Mirrors left and right.
Bitmap Mirror(const Bitmap& src);
// Each pixel becomes fx by fy pixels.
Bitmap Magnify(const Bitmap& src, int fx, int fy);
// Draws src with its top left corner at (x, y), clipped to dst.
void Blit(Bitmap& dst, const Bitmap& src, int x, int y, Logic logic);

}  // namespace lqrxemu
