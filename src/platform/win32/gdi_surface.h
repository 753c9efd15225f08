// What the GDI drawing of the Windows layer shares: a memory device context
// compatible with the screen (the reference device: one pixel is one
// printer dot) with a 32-bit top-down DIB section selected into it, so that
// GDI draws into memory the library can read and write as plain pixels
// (0x00RRGGBB, the layout of raster::Surface and text::Canvas).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The text layer has a DrawText of its own; USER's macro would rename it.
#undef DrawText

#include <cstddef>
#include <cstdint>

namespace lqrx::gdi {

// A GDI object selected into a device context for the life of this object;
// the previous one is put back on every way out.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
    ~Selection() {
        if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    bool ok() const { return previous_ && previous_ != HGDI_ERROR; }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A GDI object owned: deleted (DeleteObject) when this goes. It must not be
// selected anywhere by then; a Selection made after it ends first.
class Owned {
public:
    explicit Owned(HGDIOBJ object) : object_(object) {}
    ~Owned() {
        if (object_) DeleteObject(object_);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    HGDIOBJ get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    HGDIOBJ object_;
};

// A memory DC compatible with the screen holding a width x height DIB
// section of 32 bits per pixel, top row first.
class DibSurface {
public:
    DibSurface() = default;
    ~DibSurface() { Release(); }
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    // False (and nothing held) when a size is below 1 or GDI refuses the
    // context or the memory.
    [[nodiscard]] bool Create(int width, int height);
    void Release();

    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t* Row(int y) { return bits_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }

    // Copies the width() x height() block whose top-left is (x, y) in
    // `pixels` (`stride` pixels a row, `columns` x `rows` in all) in or out;
    // the part outside `pixels` is white here and not written back.
    void CopyIn(const uint32_t* pixels, std::size_t stride, int columns, int rows, int x, int y);
    void CopyOut(uint32_t* pixels, std::size_t stride, int columns, int rows, int x, int y);

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// A COLORREF (0x00BBGGRR) from a pixel colour (0x00RRGGBB).
inline COLORREF ColourRef(uint32_t colour) {
    return RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

}  // namespace lqrx::gdi
