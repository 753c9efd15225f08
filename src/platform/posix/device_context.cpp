/*
 * Creates reference devices on the heap, marked by a magic number that is cleared before release,
 * and reads a context's output.
 */
#include "platform/device_context.h"

#include "platform/allocation.h"

namespace lqrx::platform {

KDeviceContext* CreateReferenceDevice() {
    auto* dc = static_cast<KDeviceContext*>(Allocate(sizeof(KDeviceContext)));
    if (!dc) return nullptr;
    dc->magic = kDeviceContextMagic;
    dc->dots_per_pixel = 1;
    dc->output = nullptr;
    return dc;
}

void ReleaseReferenceDevice(void* dc) {
    auto* device = static_cast<KDeviceContext*>(dc);
    if (device) device->magic = 0;
    Deallocate(device);
}

void* OutputDevice(const void* dc, bool supplied) {
    // A supplied dc is not dereferenced; any other non-null one must point to a KDeviceContext,
    // since the cast checks nothing.
    if (!dc || supplied) return nullptr;
    return static_cast<const KDeviceContext*>(dc)->output;
}

}  // namespace lqrx::platform
