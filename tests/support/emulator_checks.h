// Checks of what the virtual printer drew: every copy of a stream's labels
// rendered, a part of a picture as text for readable diffs, and the data a
// barcode reader finds in a picture.
#pragma once

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "emulator/printer.h"
#include "emulator/render.h"
#include "emulator_streams.h"

namespace emutest {

// Every copy of every label of the stream, drawn.
inline std::vector<lqrxemu::RenderedLabel> Draw(const std::string& stream, lqrxemu::RenderOptions options = {}) {
    lqrxemu::Printer printer;
    lqrxemu::Renderer renderer(options);
    std::vector<lqrxemu::RenderedLabel> out;
    for (const auto& label : Interpret(printer, stream))
        for (int copy = 0; copy < label->quantity; ++copy) out.push_back(renderer.Render(*label, copy));
    return out;
}

inline lqrxemu::RenderedLabel DrawOne(const std::string& stream, lqrxemu::RenderOptions options = {}) {
    auto labels = Draw(stream, options);
    EXPECT_EQ(labels.size(), 1u);
    return labels.empty() ? lqrxemu::RenderedLabel{} : labels[0];
}

// A part of the picture as rows of '#' (black) and '.' (white).
inline std::string Picture(const lqrxemu::Bitmap& b, int x, int y, int w, int h) {
    std::string out;
    for (int row = y; row < y + h; ++row) {
        for (int col = x; col < x + w; ++col)
            out += col >= 0 && row >= 0 && col < b.width && row < b.height && b.at(col, row) ? '#' : '.';
        out += '\n';
    }
    return out;
}

inline std::string Rows(std::initializer_list<const char*> rows) {
    std::string out;
    for (const char* r : rows) out += std::string(r) + "\n";
    return out;
}

inline std::string Joined(const std::vector<std::string>& notes) {
    std::string out;
    for (const auto& n : notes) out += n + "\n";
    return out;
}

inline std::string Joined(const std::vector<lqrxemu::Note>& notes) {
    std::string out;
    for (const auto& n : notes) out += "offset " + std::to_string(n.offset) + ": " + n.text + "\n";
    return out;
}

// The smallest rectangle holding all the ink: {x, y, w, h}, all 0 without ink.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "{" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << "}";
}
inline Box InkBox(const lqrxemu::Bitmap& image) {
    int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    return x1 < 0 ? Box{} : Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The text a barcode reader finds in the picture, "" when it finds none.
inline std::string Read(const lqrxemu::Bitmap& image, ZXing::BarcodeFormat format) {
    // What has ink, in the middle of a quiet zone (the reader looks for some
    // symbols from the middle of the picture outwards), black as 0.
    const Box ink = InkBox(image);
    if (ink.w == 0) return "";
    const int margin = 40, w = ink.w + 2 * margin, h = ink.h + 2 * margin;
    std::vector<uint8_t> lum(std::size_t(w) * h, 255);
    for (int y = ink.y; y < ink.y + ink.h; ++y)
        for (int x = ink.x; x < ink.x + ink.w; ++x)
            if (image.at(x, y)) lum[std::size_t(y - ink.y + margin) * w + x - ink.x + margin] = 0;
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode({lum.data(), w, h, ZXing::ImageFormat::Lum}, hints);
    return result.isValid() ? result.text() : "";
}

}  // namespace emutest
