/*
 * Does the pixel work on one-bit images: filling, counting ink, turning, mirroring, enlarging and
 * drawing one image into another. Rotate, Mirror and Magnify leave their source alone and return
 * an image of their own, while Fill and Blit change pixels in place and clip to the target
 * themselves. These functions write 0 and 1 only, which lets Ink count ones and lets Blit combine
 * pixels with plain bit operations.
 */
#include "emulator/bitmap.h"

#include <algorithm>

namespace lqrxemu {

void Bitmap::Fill(int x, int y, int w, int h) {
    const long x0 = std::max<long>(0, x), y0 = std::max<long>(0, y);
    const long x1 = std::min<long>(width, long(x) + std::max(0, w));
    const long y1 = std::min<long>(height, long(y) + std::max(0, h));
    // A rectangle wholly left of the image gives an x1 below x0; std::max(x0, x1) then makes the
    // range empty instead of backward.
    for (long row = y0; row < y1; ++row)
        std::fill(px.begin() + row * width + x0, px.begin() + row * width + std::max(x0, x1), uint8_t(1));
}

std::size_t Bitmap::Ink() const { return std::size_t(std::count(px.begin(), px.end(), uint8_t(1))); }

Bitmap Rotate(const Bitmap& src, int rotation) {
    const int w = src.width, h = src.height;
    switch (rotation) {
    case 2: {
        Bitmap out(h, w);
        // In a 3 by 2 image the top left pixel (0, 0) goes to (0, 2), the bottom left of the 2 by
        // 3 result.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.at(y, w - 1 - x) = src.at(x, y);
        return out;
    }
    case 3: {
        Bitmap out(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.at(w - 1 - x, h - 1 - y) = src.at(x, y);
        return out;
    }
    case 4: {
        Bitmap out(h, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.at(h - 1 - y, x) = src.at(x, y);
        return out;
    }
    default:
        return src;
    }
}

Bitmap Mirror(const Bitmap& src) {
    Bitmap out(src.width, src.height);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) out.at(src.width - 1 - x, y) = src.at(x, y);
    return out;
}

Bitmap Magnify(const Bitmap& src, int fx, int fy) {
    fx = std::max(1, fx);
    fy = std::max(1, fy);
    // If the result would be too large, the source comes back at its own size. The test works in
    // long long, ahead of the int products below.
    if ((fx == 1 && fy == 1) || !Fits(static_cast<long long>(src.width) * fx, static_cast<long long>(src.height) * fy,
                                      kMaxBitmapPixels))
        return src;
    Bitmap out(src.width * fx, src.height * fy);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.at(x, y) = src.at(x / fx, y / fy);
    return out;
}

void Blit(Bitmap& dst, const Bitmap& src, int x, int y, Logic logic) {
    // With x = -3, a source 10 wide and a target 5 wide, sx runs from 3 to 7 and lands on columns
    // 0 to 4.
    const long sx0 = std::max<long>(0, -long(x)), sy0 = std::max<long>(0, -long(y));
    const long sx1 = std::min<long>(src.width, long(dst.width) - x);
    const long sy1 = std::min<long>(src.height, long(dst.height) - y);
    if (sx0 >= sx1 || sy0 >= sy1) return;
    for (long sy = sy0; sy < sy1; ++sy) {
        // Both rows from their first pixel: a source left of the image
        // (x < 0) must not point before the destination's row.
        const uint8_t* s = &src.px[std::size_t(sy) * src.width];
        uint8_t* d = &dst.px[std::size_t(sy + y) * dst.width];
        if (logic == Logic::Or) {
            for (long sx = sx0; sx < sx1; ++sx) d[sx + x] |= s[sx];
        } else {
            for (long sx = sx0; sx < sx1; ++sx) d[sx + x] ^= s[sx];
        }
    }
}

}  // namespace lqrxemu
