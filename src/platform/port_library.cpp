#include "platform/port_library.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace lqrx::port {

namespace {

Api g_api;
bool g_loaded = false;

template <typename F>
bool Resolve(void* library, const char* name, F& slot) {
    slot = reinterpret_cast<F>(platform::FindSymbol(library, name));
    return slot != nullptr;
}

bool ResolveAll(void* library, Api& api) {
    return Resolve(library, "PortOpen", api.Open) && Resolve(library, "PortClose", api.Close) &&
           Resolve(library, "PortWrite", api.Write) && Resolve(library, "PortRead", api.Read) &&
           Resolve(library, "PortSetTimeouts", api.SetTimeouts) &&
           Resolve(library, "PortErrorDialogOn", api.ErrorDialogOn) &&
           Resolve(library, "PortErrorDialogOff", api.ErrorDialogOff) &&
           Resolve(library, "PortProcessDialogOn", api.ProcessDialogOn) &&
           Resolve(library, "PortProcessDialogOff", api.ProcessDialogOff) &&
           Resolve(library, "PortSetSerial", api.SetSerial) &&
           Resolve(library, "PortOpenNumber", api.OpenNumber) &&
           Resolve(library, "PortUsbCount", api.UsbCount) && Resolve(library, "PortUsbName", api.UsbName) &&
           Resolve(library, "PortUsbPath", api.UsbPath) && Resolve(library, "PortNetCount", api.NetCount) &&
           Resolve(library, "PortNetName", api.NetName) && Resolve(library, "PortNetList", api.NetList);
}

void* LoadByRules() {
    const char* chosen = std::getenv("LQRX_PORT_LIBRARY");
    if (chosen && *chosen) return platform::LoadSharedLibrary(chosen);  // never replaced by another
    if (void* library =
            platform::LoadSharedLibraryBeside(reinterpret_cast<const void*>(&Get), platform::kPortLibraryName))
        return library;
    return platform::LoadSharedLibrary(platform::kPortLibraryName);
}

}  // namespace

const Api* Get() {
    if (g_loaded) return &g_api;
    void* library = LoadByRules();
    if (!library) return nullptr;
    Api api{};
    if (!ResolveAll(library, api)) return nullptr;
    g_api = api;
    g_loaded = true;
    return &g_api;
}

const Api* IfLoaded() { return g_loaded ? &g_api : nullptr; }

namespace testing {
void Forget() { g_loaded = false; }
void Install(const Api& api) {
    g_api = api;
    g_loaded = true;
}
}  // namespace testing

}  // namespace lqrx::port
