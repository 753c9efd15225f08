// lqrx-printer-app's JPEG pages: any bytes read as a picture, placed on a
// small label and reduced to one bit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jpeg_page.h"
#include "one_bit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqrxapp::GreyPicture picture;
    bool too_large = false;
    if (!lqrxapp::ReadJpegGrey(data, size, picture, std::size_t(1) << 20, too_large)) return 0;
    if (picture.pixels.size() != std::size_t(picture.width) * picture.height) __builtin_trap();
    const lqrxapp::Placement placement(picture, 64, 48);
    lqrxapp::OneBitPage page;
    if (!page.Reset(64, 48, std::size_t(1) << 20)) __builtin_trap();
    std::vector<unsigned char> line(64);
    for (unsigned y = 0; y < 48; ++y) {
        placement.Row(y, line.data());
        if (!page.SetRow(y, line.data(), 8, lqrxapp::Reduction::kDither)) __builtin_trap();
    }
    return 0;
}
