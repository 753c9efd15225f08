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

// Finds where a picture ends without decoding it, a piece at a time: a
// picture that arrives in many pieces is looked through once, and a picture
// refused for its size is still skipped whole, its bytes given up as they
// are looked through.
class PictureScan {
public:
    enum Status { NeedMore, Complete, Bad };
    // max_pixels: larger pictures are refused (too_large()) but still scanned.
    PictureScan(char format, std::size_t max_pixels) : format_(format), max_pixels_(max_pixels) {}
    // bytes: the picture from byte `from` on; `from` is 0 until the header
    // is read, then at most position(). Complete: length() is the picture's.
    // Bad: error() says why; the picture's end is unknown.
    Status Scan(std::string_view bytes, std::size_t from);
    // Bytes before this are looked through and needed no more by the scan.
    std::size_t position() const { return in_; }
    std::size_t length() const { return in_; }
    bool too_large() const { return too_large_; }
    const std::string& error() const { return error_; }
    // Bytes looked at so far.
    std::size_t looked() const { return looked_; }

private:
    Status Header(std::string_view b);
    Status Fail(std::string error);
    char format_;
    std::size_t max_pixels_;
    bool header_done_ = false, too_large_ = false;
    std::string error_;
    std::size_t in_ = 0, looked_ = 0;
    // PCX: decoded bytes wanted and found; the palette that may follow.
    std::size_t total_ = 0, out_ = 0;
    bool palette_ = false;
    // IMG: bytes a scan line, pattern length, lines and bytes of the line
    // being filled, its repeat count.
    std::size_t scan_ = 0, pattern_ = 0, height_ = 0, lines_ = 0, fill_ = 0, repeat_ = 1;
    // BMP: the file's size.
    std::size_t file_size_ = 0;
};

}  // namespace lqrxemu
