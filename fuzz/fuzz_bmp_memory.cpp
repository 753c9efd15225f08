// A BMP image in memory from anywhere through CheckBmpImage, CheckBmpLayout
// and NormalizeMonoBmp (never a byte outside the image), and a packed picture
// whose header fits the bytes through the conversion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/job_state.h"
#include "graphics/bmp.h"
#include "graphics/mono.h"
#include "lqrx.h"
#include "platform/raster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool ready = [] {
        K_Set_DebugDialog(0);
        return true;
    }();
    (void)ready;
    // Exactly the input's bytes, so that the sanitizer sees any overrun.
    std::vector<unsigned char> image(data, data + size);
    const uint32_t colours = lqrx::CheckBmpImage(image.data(), image.size());
    const int normalised = lqrx::NormalizeMonoBmp(image.data(), image.size());
    if (normalised && colours != 2) std::abort();
    if (!normalised && size && std::memcmp(image.data(), data, size) != 0) std::abort();

    // The header check of K_Get_Graphic reads only the image; a picture it
    // passes has its colour table and pixel rows inside the image.
    const std::vector<unsigned char> exact(data, data + size);
    if (lqrx::CheckBmpLayout(exact.data(), exact.size()) == 0) {
        lqrx::raster::PackedDib dib;
        const bool upright = static_cast<int32_t>(exact[22] | exact[23] << 8 | exact[24] << 16 |
                                                  static_cast<uint32_t>(exact[25]) << 24) > 0;
        if (upright && (!lqrx::raster::DescribePackedDib(exact.data() + 14, &dib) || 54 + dib.table_size > size))
            std::abort();
    }

    // Behind the file header: a packed picture, converted when its header
    // describes no more bytes than there are.
    if (size > 14) {
        std::vector<unsigned char> packed(data + 14, data + size);
        lqrx::raster::PackedDib dib;
        if (packed.size() >= 40 && lqrx::raster::DescribePackedDib(packed.data(), &dib) &&
            dib.total() <= packed.size()) {
            const int rotation = data[0] & 3;
            if (lqrx::On_ConvertToMonoBmp(packed.data(), data[1] & 63, data[2] & 63, rotation) == 0 &&
                lqrx::Job().ScratchBuffer.length < 128)
                std::abort();
        }
    }
    lqrx::Job().ScratchBuffer.release();
    return 0;
}
