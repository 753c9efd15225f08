// lqrx-printer-app's PNG pages: any bytes read as a picture, placed on a
// small label, reduced to one bit both ways and written as an IMG picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "img_page.h"
#include "one_bit.h"
#include "png_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    lqrxapp::GreyPicture picture;
    bool too_large = false;
    if (!png_image_begin_read_from_memory(&image, data, size)) return 0;
    if (!lqrxapp::FinishGrey(image, picture, std::size_t(1) << 20, too_large)) return 0;
    for (const auto& [width, height] : {std::pair{64u, 48u}, std::pair{7u, 300u}, std::pair{1u, 1u}}) {
        const lqrxapp::Placement placement(picture, width, height);
        lqrxapp::OneBitPage page;
        if (!page.Reset(width, height, std::size_t(1) << 20)) __builtin_trap();
        std::vector<unsigned char> line(width);
        for (unsigned y = 0; y < height; ++y) {
            placement.Row(y, line.data());
            if (!page.SetRow(y, line.data(), 8, y % 2 ? lqrxapp::Reduction::kDither : lqrxapp::Reduction::kThreshold))
                __builtin_trap();
        }
        // The page as the printer's IMG picture: at least its header.
        if (lqrxapp::EncodeImg(page, 203).size() < 16) __builtin_trap();
    }
    return 0;
}
