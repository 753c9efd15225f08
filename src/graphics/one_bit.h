// One-bit images: the last step of every host-side picture.
//
//   OneBitImage             W x H pixels, one bit each, most significant bit
//                           leftmost, bit 1 white, rows of S = (W + 7) / 8
//                           rounded up to a multiple of 4 bytes, bottom row
//                           first (as in a BMP). Padding bits and pad bytes
//                           are white once PadOneBitRows has run.
//     bool Create(w, h)     allocates the rows (all white); false when w or h
//                           is outside 1..32767, the rows would pass 256 MiB,
//                           or memory runs out.
//     Row(i)                row i in memory (row 0 is the bottom row)
//
//   int CaptureOneBitImage(const raster::Surface& surface)
//                           reads the surface back at one bit per pixel,
//                           pads the rows white, writes the BMP save file
//                           when saving is on, and leaves the PCX image in
//                           the ScratchBuffer. 0; 3070 (message 102 under
//                           "On_WriteToBuffer()") when there is no memory
//                           for the one-bit image or the PCX image.
//   int EmitOneBitImage(OneBitImage& image)
//                           the same three steps for an image that a
//                           conversion built itself.
//   int EncodePcxImage(const OneBitImage& image)
//                           ScratchBuffer := PCX header + encoded rows, top
//                           row first. 0 or 3070.
//   size_t EncodePcxRow(row, n, out)
//                           one row of n bytes, run-length encoded into out
//                           (room for 2 x n bytes); returns the encoded length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/raster.h"

namespace lqrx {

class OneBitImage {
public:
    OneBitImage() = default;
    ~OneBitImage();
    OneBitImage(const OneBitImage&) = delete;
    OneBitImage& operator=(const OneBitImage&) = delete;

    [[nodiscard]] bool Create(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t stride() const { return stride_; }
    uint32_t size() const { return stride_ * static_cast<uint32_t>(height_); }
    unsigned char* data() { return rows_; }
    const unsigned char* data() const { return rows_; }
    unsigned char* Row(int i) { return rows_ + static_cast<std::size_t>(i) * stride_; }
    const unsigned char* Row(int i) const { return rows_ + static_cast<std::size_t>(i) * stride_; }

    // S for a width: (W + 7) / 8 rounded up to a multiple of 4.
    static uint32_t StrideFor(int width) { return ((static_cast<uint32_t>(width) + 7) / 8 + 3) & ~3u; }

private:
    int width_ = 0;
    int height_ = 0;
    uint32_t stride_ = 0;
    unsigned char* rows_ = nullptr;
};

// Sets the bits past the width and the pad bytes of every row to white.
void PadOneBitRows(OneBitImage& image);

// The BMP file of a one-bit image: 62 header bytes and the rows.
void BuildOneBitBmpHeader(const OneBitImage& image, unsigned char header[62]);
// Writes the BMP save file when saving is switched on (failures to create or
// write it are ignored: the save file is for inspection only).
void SaveOneBitImage(const OneBitImage& image);

int CaptureOneBitImage(const raster::Surface& surface);
int EmitOneBitImage(OneBitImage& image);
int EncodePcxImage(const OneBitImage& image);
std::size_t EncodePcxRow(const unsigned char* row, std::size_t n, unsigned char* out);

// The 128-byte PCX header of a one-bit image.
void BuildPcxHeader(const OneBitImage& image, unsigned char header[128]);

}  // namespace lqrx
