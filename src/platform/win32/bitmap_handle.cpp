// The caller's bitmap on Windows is a GDI bitmap handle: its size comes from
// GetObject, its pixels from GetDIBits as a top-down 32-bit DIB (bytes blue,
// green, red, unused: the layout of a KBitmap), whatever its own depth.
#include "platform/bitmap_handle.h"

#include <windows.h>

#include <cstdint>

#include "platform/raster.h"

namespace lqrx::platform {

BitmapPixels::Result BitmapPixels::Read(KBitmapHandle handle) {
    if (!handle) return Result::Unreadable;
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(handle);
    if (GetObjectType(bitmap) != OBJ_BITMAP) return Result::Unreadable;
    BITMAP described{};
    if (GetObjectW(bitmap, sizeof described, &described) != static_cast<int>(sizeof described))
        return Result::Unreadable;
    const int width = described.bmWidth;
    const int height = described.bmHeight < 0 ? -described.bmHeight : described.bmHeight;
    if (width < 1 || height < 1 || width > raster::kMaxDimension || height > raster::kMaxDimension)
        return Result::Unreadable;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t size = stride * static_cast<std::size_t>(height);  // at most 2^32 - 2^18: fits
    auto* pixels = static_cast<unsigned char*>(Allocate(size));
    if (!pixels) return Result::NoMemory;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        Deallocate(pixels);
        return Result::NoMemory;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (rows != height) {
        Deallocate(pixels);
        return Result::Unreadable;
    }
    Deallocate(owned_);
    owned_ = pixels;
    bitmap_ = KBitmap{width, height, static_cast<int>(stride), pixels};
    return Result::Ok;
}

}  // namespace lqrx::platform
