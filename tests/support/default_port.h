// The default port library, loaded by its path (LQRXPORT_PATH) for tests
// and benchmarks that drive it directly.
#pragma once

#include <dlfcn.h>

#include "platform/port_library.h"

namespace lqrxtest {

// The function table of liblqrxport.so; null when it cannot be loaded or
// lacks one of today's functions (a handle function it lacks stays null).
inline const lqrx::port::Api* DefaultPort() {
    static lqrx::port::Api api{};
    static const bool loaded = [] {
        void* library = dlopen(LQRXPORT_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        auto find = [library](const char* name, auto& slot) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
            return slot != nullptr;
        };
        // The handle functions, which the default port library has too.
        find("PortNewHandle", api.NewHandle);
        find("PortFreeHandle", api.FreeHandle);
        find("PortOpenHandle", api.OpenHandle);
        find("PortOpenNumberHandle", api.OpenNumberHandle);
        find("PortCloseHandle", api.CloseHandle);
        find("PortWriteHandle", api.WriteHandle);
        find("PortReadHandle", api.ReadHandle);
        find("PortSetTimeoutsHandle", api.SetTimeoutsHandle);
        find("PortSetSerialHandle", api.SetSerialHandle);
        find("PortSetDialogsHandle", api.SetDialogsHandle);
        return find("PortOpen", api.Open) && find("PortClose", api.Close) && find("PortWrite", api.Write) &&
               find("PortRead", api.Read) && find("PortSetTimeouts", api.SetTimeouts) &&
               find("PortErrorDialogOn", api.ErrorDialogOn) && find("PortErrorDialogOff", api.ErrorDialogOff) &&
               find("PortProcessDialogOn", api.ProcessDialogOn) &&
               find("PortProcessDialogOff", api.ProcessDialogOff) && find("PortSetSerial", api.SetSerial) &&
               find("PortOpenNumber", api.OpenNumber) && find("PortUsbCount", api.UsbCount) &&
               find("PortUsbName", api.UsbName) && find("PortUsbPath", api.UsbPath) &&
               find("PortNetCount", api.NetCount) && find("PortNetName", api.NetName) &&
               find("PortNetList", api.NetList);
    }();
    return loaded ? &api : nullptr;
}

}  // namespace lqrxtest
