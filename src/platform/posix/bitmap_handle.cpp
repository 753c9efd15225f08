// On POSIX hosts the caller's bitmap is a KBitmap already: it is checked
// and used in place, without a copy.
#include "platform/bitmap_handle.h"

#include "platform/raster.h"

namespace lqrx::platform {

BitmapPixels::Result BitmapPixels::Read(KBitmapHandle handle) {
    if (!raster::ValidBitmap(handle)) return Result::Unreadable;
    bitmap_ = *handle;
    return Result::Ok;
}

}  // namespace lqrx::platform
