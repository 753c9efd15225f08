// The reference device of host-side drawing, and the output device of a
// device context the application hands in.
//
// On POSIX hosts every surface is a raster surface of the platform layer
// with one pixel per printer dot, so the library's own device context only
// marks that a device exists and has no output device; a device context
// that the application hands in is kept by pointer and never looked into.
// On Windows the library's own device is a memory device context compatible
// with the screen, and the application's is a class-library CDC object of
// which only the output device handle (m_hDC) is read.
#pragma once

#include "lqrx.h"

struct KDeviceContext {
    unsigned magic;
    int dots_per_pixel;  // always 1: one surface pixel is one printer dot
    void* output;        // the host's device handle (an HDC on Windows); null on POSIX hosts
};

namespace lqrx::platform {

inline constexpr unsigned kDeviceContextMagic = 0x4C515244;  // "LQRD"

// The screen-like reference device; null when no memory (or no device
// context) is left.
KDeviceContext* CreateReferenceDevice();
// Releases a device made by CreateReferenceDevice (the job's release hook).
void ReleaseReferenceDevice(void* dc);

// The output device handle of a device context: the library's own one
// (made by CreateReferenceDevice) when `supplied` is false, the
// application's when it is true. Null for a null `dc`, and on POSIX hosts
// for an application's device (never looked into there). On Windows the
// application's device is a CDC object: its handle is the pointer-sized
// field right after the object's table of virtual functions; no method of
// the object is called.
void* OutputDevice(const void* dc, bool supplied);

}  // namespace lqrx::platform
