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

// No image of the printer holds more pixels than this; a larger one is made
// empty (the callers check sizes first and say what they left out).
inline constexpr std::size_t kMaxBitmapPixels = std::size_t(1) << 28;

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> px;

    Bitmap() = default;
    Bitmap(int w, int h) {
        if (w > 0 && h > 0 && std::size_t(w) * std::size_t(h) <= kMaxBitmapPixels) {
            width = w;
            height = h;
            px.assign(std::size_t(w) * std::size_t(h), 0);
        }
    }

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
// Each pixel becomes fx by fy pixels (factors below 1 count as 1).
Bitmap Magnify(const Bitmap& src, int fx, int fy);
// Whether a w by h image stays within `limit` pixels.
inline bool Fits(long long w, long long h, std::size_t limit) {
    return w >= 0 && h >= 0 && (w == 0 || h == 0 || (w <= (1LL << 31) && h <= (1LL << 31) &&
                                                      std::size_t(w) * std::size_t(h) <= limit));
}
// Draws src with its top left corner at (x, y), clipped to dst.
void Blit(Bitmap& dst, const Bitmap& src, int x, int y, Logic logic);

}  // namespace lqrxemu
