// PNG output through libpng: one bit a pixel, grey, with the resolution.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "emulator/render.h"

namespace lqrxemu {
namespace {

// Turns a bitmap into a PNG file in memory and, if asked, writes it to disk. EncodePng sets up
// libpng, which hands its output piece by piece to this callback; the callback appends it to the
// vector passed as the io pointer. An empty vector stands for failure, and WritePng relies on that
// to create no file.
void Collect(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Output goes to memory, so there is nothing to flush. A null pointer instead would select
// libpng's default, which takes the io pointer for a FILE.
void NoFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> EncodePng(const Bitmap& image, int dpi, const std::vector<std::string>& notes) {
    std::vector<uint8_t> out;
    if (image.empty()) return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> row((std::size_t(image.width) + 7) / 8);
    // libpng reports errors by jumping back to this setjmp, so a failure in any later call ends
    // here and the partial output is dropped.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, Collect, NoFlush);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // pHYs counts pixels a metre: 203 dpi becomes 7992, 300 dpi 11811.
    const png_uint_32 per_metre = png_uint_32(std::lround(dpi / 0.0254));
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    // Text chunks hold printable characters: anything else in a note (it
    // may quote the stream) becomes "?".
    std::vector<std::string> comments;
    for (const std::string& n : notes) {
        std::string c = n;
        for (char& ch : c)
            if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F) ch = '?';
        comments.push_back(std::move(c));
    }
    // These entries point into comments, which therefore must be complete first and stay alive
    // until the file is written.
    std::vector<png_text> texts;
    static char software_key[] = "Software", software[] = "lqrx-render, a virtual LQRX printer";
    static char comment_key[] = "Comment";
    texts.push_back({PNG_TEXT_COMPRESSION_NONE, software_key, software, sizeof software - 1, 0, nullptr, nullptr});
    for (std::string& c : comments)
        texts.push_back({PNG_TEXT_COMPRESSION_NONE, comment_key, c.data(), c.size(), 0, nullptr, nullptr});
    png_set_text(png, info, texts.data(), int(texts.size()));
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* p = &image.px[std::size_t(y) * image.width];
        // Starts all white, as 1 is white in grey; the padding bits stay set too. A black pixel
        // clears its bit, high bit first: x = 10 clears 0x20 in byte 1.
        std::fill(row.begin(), row.end(), uint8_t(0xFF));
        for (int x = 0; x < image.width; ++x)
            if (p[x]) row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool WritePng(const Bitmap& image, int dpi, const std::string& path, const std::vector<std::string>& notes) {
    const std::vector<uint8_t> bytes = EncodePng(image, dpi, notes);
    if (bytes.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failing close counts as failure.
    return std::fclose(f) == 0 && ok;
}

}  // namespace lqrxemu
