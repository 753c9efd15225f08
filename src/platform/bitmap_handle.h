// The caller's bitmap of K_Get_Graphic_ColorBMP_HBitmap as 32-bit pixels: a
// KBitmap as it is on POSIX hosts, the pixels of a GDI bitmap handle read
// into a block of the library's own on Windows. Either way the conversion
// that follows sees one KBitmap.
#pragma once

#include "lqrx.h"
#include "platform/allocation.h"

namespace lqrx::platform {

class BitmapPixels {
public:
    enum class Result {
        Ok,
        Unreadable,  // null, or the host cannot tell the size or give the pixels
        NoMemory,    // no memory (or device context) for reading the pixels
    };

    BitmapPixels() = default;
    ~BitmapPixels() { Deallocate(owned_); }
    BitmapPixels(const BitmapPixels&) = delete;
    BitmapPixels& operator=(const BitmapPixels&) = delete;

    // Reads `handle`; on Ok, bitmap() is a valid KBitmap (raster::ValidBitmap)
    // until this object goes.
    [[nodiscard]] Result Read(KBitmapHandle handle);
    const KBitmap& bitmap() const { return bitmap_; }

private:
    KBitmap bitmap_{};
    unsigned char* owned_ = nullptr;  // the pixels when they were copied
};

}  // namespace lqrx::platform
