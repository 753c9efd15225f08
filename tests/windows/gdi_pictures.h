// Pictures for the GDI drawing tests: a white 32-bit canvas, its ink, and a
// text drawing of it for readable failures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_layer.h"

namespace gditest {

inline constexpr uint32_t kWhite = 0xFFFFFF;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    Picture(int w, int h, uint32_t fill = kWhite)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
    lqrx::text::Canvas canvas() { return {pixels.data(), width, height, static_cast<std::size_t>(width)}; }
    uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool ink(int x, int y) const { return at(x, y) != kWhite; }
};

// The bounding box of the pixels that are not white; empty when none.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
    bool empty() const { return right < left; }
};
inline Box InkBox(const Picture& p) {
    Box b{p.width, p.height, -1, -1};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.ink(x, y)) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    if (b.right < 0) return {};
    return b;
}

// '#' ink, '.' white, one text row a pixel row.
inline std::string Drawing(const Picture& p) {
    std::string s;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) s += p.ink(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

// Equal pixel for pixel; on a difference both pictures are shown.
inline ::testing::AssertionResult SamePicture(const Picture& expected, const Picture& actual) {
    if (expected.width == actual.width && expected.height == actual.height && expected.pixels == actual.pixels)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected.width << "x" << expected.height << ":\n"
                                         << Drawing(expected) << "actual " << actual.width << "x" << actual.height
                                         << ":\n"
                                         << Drawing(actual);
}

// The picture turned by a quarter turn counter-clockwise, `quarters` times.
inline Picture TurnedLeft(const Picture& p, int quarters) {
    Picture out = p;
    for (int q = 0; q < quarters; ++q) {
        Picture t(out.height, out.width);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) t.pixels[static_cast<std::size_t>(out.width - 1 - x) * t.width + y] = out.at(x, y);
        out = t;
    }
    return out;
}

inline lqrx::text::Font* Open(const char* face, int height, int weight = 400, bool italic = false) {
    lqrx::text::FontSpec request;
    request.face = face;
    request.height = height;
    request.weight = weight;
    request.italic = italic;
    return lqrx::text::OpenFont(request);
}

inline std::size_t Length(const char16_t* text) { return std::char_traits<char16_t>::length(text); }

}  // namespace gditest
