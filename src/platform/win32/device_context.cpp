// The reference device on Windows: a memory device context compatible with
// the screen. An application's device context is a class-library CDC
// object, of which only the output device handle is read.
#include "platform/device_context.h"

#include <windows.h>

#include <cstring>

#include "platform/allocation.h"

namespace lqrx::platform {

KDeviceContext* CreateReferenceDevice() {
    auto* dc = static_cast<KDeviceContext*>(Allocate(sizeof(KDeviceContext)));
    if (!dc) return nullptr;
    HDC screen_compatible = CreateCompatibleDC(nullptr);
    if (!screen_compatible) {
        Deallocate(dc);
        return nullptr;
    }
    dc->magic = kDeviceContextMagic;
    dc->dots_per_pixel = 1;
    dc->output = screen_compatible;
    return dc;
}

void ReleaseReferenceDevice(void* dc) {
    auto* device = static_cast<KDeviceContext*>(dc);
    if (!device) return;
    if (device->output) DeleteDC(static_cast<HDC>(device->output));
    device->magic = 0;
    device->output = nullptr;
    Deallocate(device);
}

void* OutputDevice(const void* dc, bool supplied) {
    if (!dc) return nullptr;
    if (!supplied) return static_cast<const KDeviceContext*>(dc)->output;
    // A CDC: the pointer to its table of virtual functions, then m_hDC. The
    // field is copied out as bytes; the object is neither written nor
    // called.
    HDC output = nullptr;
    std::memcpy(&output, static_cast<const unsigned char*>(dc) + sizeof(void*), sizeof output);
    return output;
}

}  // namespace lqrx::platform
