// The soft-font builder with arbitrary text: every code 32..255 is selected,
// the download parses back into 224 characters whose bitmaps have the size
// their descriptors announce.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/job_state.h"
#include "lqrx.h"
#include "memory_port.h"
#include "pcl_soft_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool ready = [] {
        memport::SetUpQuietProcess();
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    // Needs four entries, one for each value of the two-bit index below. The longest name takes 17
    // bytes with its NUL, so the strcpy fits lfFaceName's 32.
    static const char* const kFaces[] = {"Liberation Sans", "Liberation Serif", "", "No Such Face"};
    KLogFont face{};
    face.lfHeight = (data[0] & 31) - 4;  // -4..27, 0 the default size
    face.lfWeight = (data[1] & 7) * 150;
    face.lfItalic = data[1] >> 7;
    face.lfUnderline = (data[1] >> 6) & 1;
    std::strcpy(face.lfFaceName, kFaces[(data[1] >> 3) & 3]);
    const int dpi = data[0] & 32 ? 300 : 203;

    std::string text;
    for (int c = 32; c <= 255; ++c) text.push_back(static_cast<char>(c));
    text.append(reinterpret_cast<const char*>(data + 2), size - 2);
    // Cuts the text at the first zero byte of the input, so that text.size() is the length the
    // library sees through c_str(). The 224 codes in front hold no zero and always stay.
    text.resize(std::strlen(text.c_str()));

    K_CreatePrn(0, "fuzz");
    const int rc = K_Make_SoftFont(0, 0, 1, 500, 2, 3, dpi, &face, text.c_str(), 1 + (data[0] >> 7));
    // The longest text that fits is 2030 bytes: the 224 fixed codes and 1806 from the input. One
    // byte more must give the argument error; any other result aborts, a failed font build
    // included.
    const bool fits = 17 + text.size() <= 2047;
    if (rc != (fits ? 0 : LQRX_SOFT_FONT_ARGUMENT)) std::abort();
    if (rc == 0) {
        const lqrx::GrowBuffer& job = lqrx::Job().JobBuffer;
        const pcl::SoftFont font =
            pcl::ReadSoftFont(std::string_view(reinterpret_cast<const char*>(job.block), job.length));
        if (!font.error.empty() || font.header.size() != 90 || font.characters.size() != 224) std::abort();
        for (const pcl::Character& c : font.characters) {
            if (c.width < 0 || c.height < 0 || (c.width == 0) != (c.height == 0)) std::abort();
            if (c.bitmap.size() != static_cast<std::size_t>(c.height) * static_cast<std::size_t>((c.width + 7) / 8))
                std::abort();
            // The last byte of every row has no bits past the width.
            const std::size_t row = static_cast<std::size_t>((c.width + 7) / 8);
            // Selects the padding bits: a width of 10 gives 0xFF >> 2 = 0x3F, the low six bits of
            // the second byte. A multiple of 8 has no padding.
            const unsigned mask = c.width % 8 ? 0xFFu >> (c.width % 8) : 0;
            // A width of 0 has passed the check above only with height 0, so row - 1 is never
            // computed for an empty row.
            for (std::size_t r = 0; r < static_cast<std::size_t>(c.height); ++r)
                if (static_cast<unsigned char>(c.bitmap[r * row + row - 1]) & mask) std::abort();
        }
        if (K_Print_Out(1, 1, 1, 1) != 0) std::abort();
    }
    K_ClosePrn();
    return 0;
}
