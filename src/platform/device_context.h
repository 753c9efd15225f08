// The reference device of host-side drawing. On this platform every surface
// is a raster surface of the platform layer with one pixel per printer dot,
// so the library's own device context only marks that a device exists; a
// device context that the application hands in is kept by pointer and never
// looked into.
#pragma once

#include "lqrx.h"

struct KDeviceContext {
    unsigned magic;
    int dots_per_pixel;  // always 1: one surface pixel is one printer dot
};

namespace lqrx::platform {

inline constexpr unsigned kDeviceContextMagic = 0x4C515244;  // "LQRD"

// The screen-like reference device; null when no memory is left.
KDeviceContext* CreateReferenceDevice();
// Releases a device made by CreateReferenceDevice (the job's release hook).
void ReleaseReferenceDevice(void* dc);

}  // namespace lqrx::platform
