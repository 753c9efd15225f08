// Decoding of the picture formats a graphic download carries. The download
// record has no length field, so each decoder also finds where its picture
// ends in the stream.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "emulator/bitmap.h"

namespace lqrxemu {

struct DecodedImage {
    enum Status { Ok, NeedMore, Bad } status = Bad;
    std::size_t length = 0;  // bytes the picture takes (Ok, and Bad when known)
    Bitmap image;            // black is 1
    std::string error;       // why a picture is Bad
};

// Largest picture the printer keeps, in pixels.
inline constexpr std::size_t kMaxImagePixels = std::size_t(1) << 26;

// PCX (run-length, 1 bit in up to 4 planes, or 8 bits with its palette).
DecodedImage DecodePcx(std::string_view bytes);
// Windows BMP with a 40-byte information header, 1 to 32 bits, uncompressed.
DecodedImage DecodeBmp(std::string_view bytes);
// GEM raster image (IMG).
DecodedImage DecodeImg(std::string_view bytes);
// By the download record's format letter: P/p, B/b, I/i.
DecodedImage DecodeByFormat(char format, std::string_view bytes);

}  // namespace lqrxemu
