// A PNG picture read whole as 8-bit grey, and placed on a label as PAPPL
// places pictures: at its own size, centred when smaller than the label,
// scaled down (nearest neighbour) to fit when larger.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace lqrxapp {

struct GreyPicture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> pixels;  // 0 black .. 255 white, row after row
};

// Finishes reading an image begun with png_image_begin_read_*: false (the
// reason in image.message, or a size refused) when it is empty, larger than
// max_pixels or not readable whole. The image is freed either way.
inline bool FinishGrey(png_image& image, GreyPicture& out, std::size_t max_pixels, bool& too_large) {
    too_large = image.width == 0 || image.height == 0 || std::size_t(image.width) * image.height > max_pixels;
    if (too_large) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_GRAY;
    out.width = image.width;
    out.height = image.height;
    out.pixels.assign(PNG_IMAGE_SIZE(image), 0);
    const bool ok = png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

class Placement {
public:
    Placement(const GreyPicture& picture, unsigned label_width, unsigned label_height)
        : picture_(picture), label_width_(label_width) {
        const unsigned long long pw = picture.width, ph = picture.height;
        // The scale num / den, no larger than 1, that fits the label.
        if (pw > label_width || ph > label_height) {
            if ((unsigned long long)label_width * ph <= (unsigned long long)label_height * pw) num_ = label_width, den_ = pw;
            else num_ = label_height, den_ = ph;
        }
        width_ = unsigned(pw * num_ / den_);
        height_ = unsigned(ph * num_ / den_);
        left_ = (label_width - width_) / 2;
        top_ = (label_height - height_) / 2;
        // The picture's column of every column of the placed picture, found
        // once rather than with a division per pixel.
        if (num_ != den_) {
            columns_.resize(width_);
            for (unsigned x = 0; x < width_; ++x) columns_[x] = unsigned(x * den_ / num_);
        }
    }
    // Row y of the label (label_width pixels), white around the picture.
    void Row(unsigned y, unsigned char* line) const {
        if (y < top_ || y >= top_ + height_) {
            std::fill(line, line + label_width_, 255);
            return;
        }
        std::fill(line, line + left_, 255);
        std::fill(line + left_ + width_, line + label_width_, 255);
        const unsigned long long sy = (y - top_) * den_ / num_;
        const unsigned char* row = picture_.pixels.data() + sy * picture_.width;
        if (columns_.empty()) std::copy(row, row + width_, line + left_);
        else
            for (unsigned x = 0; x < width_; ++x) line[left_ + x] = row[columns_[x]];
    }

private:
    const GreyPicture& picture_;
    unsigned label_width_;
    unsigned long long num_ = 1, den_ = 1;
    unsigned width_ = 0, height_ = 0, left_ = 0, top_ = 0;
    std::vector<unsigned> columns_;
};

}  // namespace lqrxapp
