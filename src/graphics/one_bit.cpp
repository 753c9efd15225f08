// One-bit images: padding, the BMP save file and the common last step of
// every host-side picture.
#include "graphics/one_bit.h"

#include <cstring>

#include "frame/job_state.h"
#include "platform/picture_files.h"

namespace lqrx {

namespace {
// Takes a one-bit picture from allocation to its PCX form. Rows start white and are filled from a
// surface or by a conversion; EmitOneBitImage then pads, saves and encodes them in that order,
// because the BMP file takes whole rows, pad bytes included.
inline void Put32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
}  // namespace

OneBitImage::~OneBitImage() { Deallocate(rows_); }

bool OneBitImage::Create(int width, int height) {
    // Dropping the old rows and zeroing the sizes first lets an image be created again without a
    // leak, and leaves it empty with size() 0 when this call fails.
    Deallocate(rows_);
    rows_ = nullptr;
    width_ = height_ = 0;
    stride_ = 0;
    if (width < 1 || height < 1 || width > raster::kMaxDimension || height > raster::kMaxDimension) return false;
    const uint32_t s = StrideFor(width);
    const uint64_t bytes = uint64_t{s} * static_cast<uint64_t>(height);
    if (bytes > raster::kMaxPixelData) return false;
    rows_ = static_cast<unsigned char*>(Allocate(static_cast<std::size_t>(bytes)));
    if (!rows_) return false;
    std::memset(rows_, 0xFF, static_cast<std::size_t>(bytes));
    width_ = width;
    height_ = height;
    stride_ = s;
    return true;
}

void PadOneBitRows(OneBitImage& image) {
    const uint32_t used = (static_cast<uint32_t>(image.width()) + 7) / 8;
    const unsigned rest = static_cast<unsigned>(image.width()) % 8;
    // Width 10 gives used 2, rest 2 and mask 0x3F: the low six bits of byte 1 turn white, then
    // bytes 2 and 3 of the 4-byte stride. With rest 0 the last used byte is all pixels and stays
    // untouched.
    const unsigned char mask = rest ? static_cast<unsigned char>(0xFFu >> rest) : 0;
    for (int i = 0; i < image.height(); ++i) {
        unsigned char* row = image.Row(i);
        if (mask) row[used - 1] |= mask;
        std::memset(row + used, 0xFF, image.stride() - used);
    }
}

void BuildOneBitBmpHeader(const OneBitImage& image, unsigned char header[62]) {
    std::memset(header, 0, 62);
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, 62 + image.size());
    // Pixels start after 14 bytes of file header, 40 of information header and 8 of palette.
    Put32(header + 10, 62);
    Put32(header + 14, 40);
    Put32(header + 18, static_cast<uint32_t>(image.width()));
    // A positive height declares the bottom row first, so the rows can be written just as they lie
    // in memory.
    Put32(header + 22, static_cast<uint32_t>(image.height()));
    header[26] = 1;  // planes
    header[28] = 1;  // bits per pixel
    Put32(header + 34, image.size());
    Put32(header + 38, 120);
    Put32(header + 42, 120);
    Put32(header + 46, 2);
    Put32(header + 50, 2);
    // Entry 0 black (already zero), entry 1 white.
    header[58] = header[59] = header[60] = 0xFF;
}

void SaveOneBitImage(const OneBitImage& image) {
    const JobState& job = Job();
    if (job.BmpSaveSwitch != 1 || !job.BmpSaveName || !*job.BmpSaveName) return;
    unsigned char header[62];
    BuildOneBitBmpHeader(image, header);
    (void)platform::WriteFileParts(job.BmpSaveName, header, sizeof header, image.data(), image.size());
}

int EmitOneBitImage(OneBitImage& image) {
    PadOneBitRows(image);
    SaveOneBitImage(image);
    return EncodePcxImage(image);
}

int CaptureOneBitImage(const raster::Surface& surface) {
    OneBitImage image;
    if (!image.Create(surface.width(), surface.height())) {
        // Encoding, which empties the buffer itself, is not reached on this path; without this an
        // earlier picture's length would remain.
        Job().ScratchBuffer.length = 0;
        return ReportNoBufferMemory();
    }
    raster::ReadOneBit(surface, image.data(), image.stride());
    return EmitOneBitImage(image);
}

}  // namespace lqrx
