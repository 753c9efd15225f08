// BMP files: reading a file into a packed picture, the in-memory check and
// the normalisation of two-colour pictures.
#include "graphics/bmp.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "frame/export.h"
#include "graphics/mono.h"
#include "platform/little_endian.h"
#include "platform/picture_files.h"

namespace lqrx {

namespace {

constexpr Export kReadBmp{"On_ReadBMPFile()"};


// The 14-byte file header: "BM", both reserved fields 0.
inline bool FileHeaderOk(const unsigned char* h) {
    return h[0] == 'B' && h[1] == 'M' && Le16(h + 6) == 0 && Le16(h + 8) == 0;
}

class OwnedBlock {
public:
    ~OwnedBlock() { Deallocate(p_); }
    unsigned char* get() const { return p_; }
    bool Resize(std::size_t size) {
        auto* grown = static_cast<unsigned char*>(Reallocate(p_, size));
        if (!grown) return false;
        p_ = grown;
        return true;
    }

private:
    unsigned char* p_ = nullptr;
};

// A refusal of a BMP's headers: its code and message; code 0 for none.
struct BmpFault {
    int code = 0;
    int message = 0;
    const char* why = "";  // the detail behind the file's name
};

// What the headers of a BMP file promise, behind a file header that passed
// FileHeaderOk: the picture in `dib` and where its pixel rows start. Checked
// against the file's `length` when it is known (-1 when not), so that
// nothing is believed that is not there. A top-down picture (negative
// height) passes only when `top_down` allows it; it is then described at
// its positive height.
BmpFault CheckLayout(const unsigned char* file_header, const unsigned char* info, int64_t length, bool top_down,
                     raster::PackedDib* dib, uint64_t* pixels_at) {
    if (Le32(info) != 40) return {LQRX_BMP_OS2, LQRX_MSG_OS2_BMP, "its info header is not the 40-byte Windows one"};
    unsigned char upright[40];
    const int32_t height = static_cast<int32_t>(Le32(info + 8));
    if (top_down && height < 0 && height != INT32_MIN) {
        std::memcpy(upright, info, sizeof upright);
        const uint32_t positive = static_cast<uint32_t>(-height);
        for (int i = 0; i < 4; ++i) upright[8 + i] = static_cast<unsigned char>(positive >> (8 * i));
        info = upright;
    }
    // Compressed pictures, impossible sizes and depths are not read: their
    // pixel data is not stride x height bytes as stored.
    if (!raster::DescribePackedDib(info, dib))
        return {LQRX_BMP_NOT_BMP, LQRX_MSG_NOT_BMP, "compressed, or a size or depth that cannot be drawn"};
    const uint64_t offset = Le32(file_header + 10);
    const uint64_t table_end = 54 + uint64_t{dib->table_size};
    *pixels_at = offset ? offset : table_end;
    if (length >= 0) {
        const uint64_t size = static_cast<uint64_t>(length);
        if (table_end > size)
            return {LQRX_BMP_COLOUR_TABLE, LQRX_MSG_READING_FILE, "the file ends inside its colour table"};
        if (*pixels_at > size || dib->data_size > size - *pixels_at)
            return {LQRX_BMP_PIXELS, LQRX_MSG_READING_FILE, "the file ends before its pixel rows do"};
    }
    return {};
}

}  // namespace

int On_ReadBMPFile(const char* filename, int width, int height, int rotation) {
    platform::InputFile file;
    if (!filename) return kReadBmp.Refuse(LQRX_BMP_OPEN, LQRX_MSG_OPENING_FILE, "%s", "the file name is null");
    errno = 0;
    if (!file.Open(filename)) {
        const int error = errno;
        return kReadBmp.Refuse(LQRX_BMP_OPEN, LQRX_MSG_OPENING_FILE, "\"%s\": %s", filename, OpenReason(error));
    }
    // The file's name and why it was refused.
    auto refuse = [filename](int code, int message, const char* why) {
        return kReadBmp.Refuse(code, message, "\"%s\": %s", filename, why);
    };
    unsigned char head[14];
    if (file.Read(head, sizeof head) != sizeof head)
        return refuse(LQRX_BMP_FILE_HEADER, LQRX_MSG_READING_FILE, "the file ends inside its 14-byte header");
    if (!FileHeaderOk(head)) return refuse(LQRX_BMP_NOT_BMP, LQRX_MSG_NOT_BMP, "no BMP file header (\"BM\")");
    OwnedBlock block;
    if (!block.Resize(40)) return refuse(LQRX_BMP_HEADER_MEMORY, LQRX_MSG_MEMORY, "no memory for its info header");
    if (file.Read(block.get(), 40) != 40)
        return refuse(LQRX_BMP_INFO_HEADER, LQRX_MSG_READING_FILE, "the file ends inside its 40-byte info header");
    // What the headers promise must be in the file before memory is taken
    // for it; top-down pictures are not converted.
    raster::PackedDib dib;
    uint64_t pixels_at = 0;
    const BmpFault fault = CheckLayout(head, block.get(), file.Length(), false, &dib, &pixels_at);
    if (fault.code) return refuse(fault.code, fault.message, fault.why);

    // A file of unknown length (a pipe, a device) gets memory for its pixels
    // only as they arrive; a regular file, checked above, in one piece.
    const uint64_t offset = Le32(head + 10);
    const bool known = file.Length() >= 0;
    const std::size_t pixels_start = 40 + std::size_t{dib.table_size};
    if (!block.Resize(known ? dib.total() : pixels_start))
        return refuse(LQRX_BMP_PIXEL_MEMORY, LQRX_MSG_MEMORY, "no memory for its pixels");
    if (dib.table_size && file.Read(block.get() + 40, dib.table_size) != dib.table_size)
        return refuse(LQRX_BMP_COLOUR_TABLE, LQRX_MSG_READING_FILE, "the file ends inside its colour table");
    if (offset && !file.Seek(offset))
        return refuse(LQRX_BMP_SEEK, LQRX_MSG_READING_FILE, "its pixel offset cannot be reached");
    std::size_t have = 0;
    while (have < dib.data_size) {
        constexpr std::size_t kFirstStep = std::size_t{1} << 16;
        std::size_t step = dib.data_size - have;
        if (!known) {
            step = std::min(step, std::max(kFirstStep, have));
            if (!block.Resize(pixels_start + have + step))
                return refuse(LQRX_BMP_PIXEL_MEMORY, LQRX_MSG_MEMORY, "no memory for its pixels");
        }
        const std::size_t got = file.Read(block.get() + pixels_start + have, step);
        have += got;
        if (got != step) return refuse(LQRX_BMP_PIXELS, LQRX_MSG_READING_FILE, "the file ends before its pixel rows do");
    }
    file.Close();
    return On_ConvertToMonoBmp(block.get(), width, height, rotation);
}

int CheckBmpLayout(const unsigned char* image, std::size_t length) {
    if (!image || length < 14) return LQRX_BMP_FILE_HEADER;
    if (!FileHeaderOk(image)) return LQRX_BMP_NOT_BMP;
    if (length < 54) return LQRX_BMP_INFO_HEADER;
    raster::PackedDib dib;
    uint64_t pixels_at = 0;
    const int64_t known = static_cast<int64_t>(std::min<uint64_t>(length, INT64_MAX));
    return CheckLayout(image, image + 14, known, true, &dib, &pixels_at).code;
}

uint32_t CheckBmpImage(const unsigned char* image, std::size_t length) {
    if (!image || length < 14) return 0;
    if (!FileHeaderOk(image)) return 0;
    if (Le32(image + 2) != length) return 0;
    // The information header must be there to be read.
    if (length < 54 || Le32(image + 14) != 40) return 0;
    const uint32_t used = Le32(image + 46);
    if (used) return used;
    switch (Le16(image + 28)) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

int NormalizeMonoBmp(unsigned char* image, std::size_t length) {
    if (CheckBmpImage(image, length) != 2) return 0;
    // Only a picture of one bit per pixel has its colours in the bits; the
    // two table entries must be in the image.
    if (Le16(image + 28) != 1 || length < 62) return 0;
    if (image[54] == 0 && image[55] == 0 && image[56] == 0) return 1;
    // The bits are inverted only when entry 0 is the lighter colour: a table
    // of near black and near white keeps its bits, or the picture would go
    // out as its own negative.
    const int lighter_first = image[54] + image[55] + image[56] > image[58] + image[59] + image[60];
    static const unsigned char kBlackWhite[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    std::memcpy(image + 54, kBlackWhite, sizeof kBlackWhite);
    if (!lighter_first) return 1;
    const uint64_t start = Le32(image + 10);
    uint64_t size = Le32(image + 34);
    if (size == 0) {
        const int32_t width = static_cast<int32_t>(Le32(image + 18));
        const int32_t height = static_cast<int32_t>(Le32(image + 22));
        const uint64_t w = width < 0 ? 0 : static_cast<uint64_t>(width);
        const uint64_t h = height < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(height))
                                      : static_cast<uint64_t>(height);
        const uint64_t planes = Le16(image + 26);
        const uint64_t stride = (planes * w + 31) / 8 & ~uint64_t{3};
        size = stride && h > UINT64_MAX / stride ? UINT64_MAX : stride * h;
    }
    if (start >= length) return 1;
    const uint64_t end = size > length - start ? length : start + size;
    for (uint64_t i = start; i < end; ++i) image[i] = static_cast<unsigned char>(~image[i]);
    return 1;
}

}  // namespace lqrx
