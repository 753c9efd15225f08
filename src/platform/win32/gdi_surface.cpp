/*
 * Keeps a memory device context and a 32-bit DIB section selected into it as one unit, so that GDI
 * and plain code can work on the same pixels. Create builds the pair or leaves nothing held;
 * CopyIn then brings in a block of the caller's picture, and after GDI has drawn through dc(),
 * CopyOut carries the block back. Both copies clip the block against the picture with the same
 * arithmetic.
 */
#include "platform/win32/gdi_surface.h"

#include <algorithm>

namespace lqrx::gdi {

namespace {

// The columns i of a block `width` wide at x that fall on 0..columns-1.
struct Span {
    // Half-open: with x = -3, width 10 and columns 5 it is 3 to 8, so i = 3..7 meet columns 0..4.
    // A block wholly outside gives to <= from, and the copy loops do nothing.
    long long from, to;
};
Span Overlap(int x, int width, int columns) {
    return {std::max(0LL, -static_cast<long long>(x)),
            std::min(static_cast<long long>(width), static_cast<long long>(columns) - x)};
}

}  // namespace

bool DibSurface::Create(int width, int height) {
    Release();
    if (width < 1 || height < 1) return false;
    dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_ || !bits) {
        Release();
        return false;
    }
    previous_ = SelectObject(dc_, bitmap_);
    if (!previous_ || previous_ == HGDI_ERROR) {
        // Cleared so that Release does not select the failed result back into the context.
        previous_ = nullptr;
        Release();
        return false;
    }
    bits_ = static_cast<uint32_t*>(bits);
    width_ = width;
    height_ = height;
    return true;
}

void DibSurface::Release() {
    // The bitmap has to leave the context first: GDI does not delete one that is still selected.
    if (dc_ && previous_) SelectObject(dc_, previous_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    previous_ = nullptr;
    bits_ = nullptr;
    width_ = height_ = 0;
}

void DibSurface::CopyIn(const uint32_t* pixels, std::size_t stride, int columns, int rows, int x, int y) {
    // Drawing still batched by GDI must land before the pixels are written directly, or it could
    // come out on top of them.
    GdiFlush();
    for (int j = 0; j < height_; ++j) {
        uint32_t* row = Row(j);
        std::fill(row, row + width_, 0x00FFFFFFu);
        // Widened before adding, so that a y near the limits of int cannot overflow.
        const long long sy = static_cast<long long>(y) + j;
        if (sy < 0 || sy >= rows) continue;
        const Span span = Overlap(x, width_, columns);
        const uint32_t* source = pixels + static_cast<std::size_t>(sy) * stride;
        for (long long i = span.from; i < span.to; ++i) row[i] = source[x + i] & 0xFFFFFF;
    }
}

void DibSurface::CopyOut(uint32_t* pixels, std::size_t stride, int columns, int rows, int x, int y) {
    GdiFlush();  // GDI may batch its drawing
    for (int j = 0; j < height_; ++j) {
        const long long sy = static_cast<long long>(y) + j;
        if (sy < 0 || sy >= rows) continue;
        const uint32_t* row = Row(j);
        const Span span = Overlap(x, width_, columns);
        uint32_t* target = pixels + static_cast<std::size_t>(sy) * stride;
        for (long long i = span.from; i < span.to; ++i) target[x + i] = row[i] & 0xFFFFFF;
    }
}

}  // namespace lqrx::gdi
