// PCX encoding of one-bit images (version 5, run-length encoded).
#include <cstring>

#include "frame/job_state.h"
#include "graphics/one_bit.h"

namespace lqrx {

namespace {
inline void Put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
}  // namespace

void BuildPcxHeader(const OneBitImage& image, unsigned char header[128]) {
    std::memset(header, 0, 128);
    header[0] = 0x0A;  // manufacturer
    header[1] = 5;     // version
    header[2] = 1;     // run-length encoding
    header[3] = 1;     // bits per pixel
    Put16(header + 8, (static_cast<uint32_t>(image.width()) & 0xFFFF) - 1);
    Put16(header + 10, static_cast<uint32_t>(image.height()) - 1);
    Put16(header + 12, 3);  // resolutions
    Put16(header + 14, 3);
    header[65] = 1;  // colour planes
    Put16(header + 66, image.stride());
    Put16(header + 68, 1);  // palette information
}

// A run of r equal bytes is written as pairs (0xC0 + count, byte) of at most
// 63 each; a single byte below 0xC0 stands for itself, one from 0xC0 on
// needs the pair 0xC1, byte. Runs end at the end of the row, so that the
// encoding of one row never reaches into the next.
std::size_t EncodePcxRow(const unsigned char* row, std::size_t n, unsigned char* out) {
    std::size_t o = 0;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = row[i];
        std::size_t r = 1;
        while (i + r < n && row[i + r] == b) ++r;
        i += r;
        if (r == 1) {
            if (b >= 0xC0) out[o++] = 0xC1;
            out[o++] = b;
            continue;
        }
        for (std::size_t k = r / 63; k > 0; --k) {
            out[o++] = 0xFF;
            out[o++] = b;
        }
        if (r % 63) {
            out[o++] = static_cast<unsigned char>(0xC0 + r % 63);
            out[o++] = b;
        }
    }
    return o;
}

int EncodePcxImage(const OneBitImage& image) {
    GrowBuffer& scratch = Job().ScratchBuffer;
    scratch.length = 0;
    unsigned char header[128];
    BuildPcxHeader(image, header);
    const uint32_t s = image.stride();
    // One work block for an encoded row: 2 x S bytes hold the worst case.
    auto* work = static_cast<unsigned char*>(Allocate(std::size_t{2} * s));
    if (!work) return ReportNoBufferMemory();
    int rc = AppendToScratch(header, sizeof header);
    // The top row of the picture is the last row in memory.
    for (int i = image.height() - 1; rc == 0 && i >= 0; --i) {
        const std::size_t n = EncodePcxRow(image.Row(i), s, work);
        rc = AppendToScratch(work, static_cast<uint32_t>(n));
    }
    Deallocate(work);
    // A half-written image must not go out as a picture.
    if (rc) scratch.length = 0;
    return rc;
}

}  // namespace lqrx
