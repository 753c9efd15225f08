#include "platform/port_library.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace lqrx::port {

namespace {

// The table and the first handle function the library lacks, written only
// under g_load_mutex while g_current is null; g_current is set (release)
// once they are complete, so that a reader that sees it (acquire) sees them
// whole, without a lock.
Api g_api;
const char* g_missing_handle = nullptr;
std::atomic<const Api*> g_current{nullptr};
std::mutex g_load_mutex;

template <typename F>
bool Resolve(void* library, const char* name, F& slot) {
    slot = reinterpret_cast<F>(platform::FindSymbol(library, name));
    return slot != nullptr;
}

bool ResolveRequired(void* library, Api& api) {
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

// Calls visit(name, slot) for each handle function's entry of api.
template <typename A, typename Visit>
void ForEachHandleEntry(A& api, Visit visit) {
    visit("PortNewHandle", api.NewHandle);
    visit("PortFreeHandle", api.FreeHandle);
    visit("PortOpenHandle", api.OpenHandle);
    visit("PortOpenNumberHandle", api.OpenNumberHandle);
    visit("PortCloseHandle", api.CloseHandle);
    visit("PortWriteHandle", api.WriteHandle);
    visit("PortReadHandle", api.ReadHandle);
    visit("PortSetTimeoutsHandle", api.SetTimeoutsHandle);
    visit("PortSetSerialHandle", api.SetSerialHandle);
    visit("PortSetDialogsHandle", api.SetDialogsHandle);
}

// The first handle function the table lacks; null when it has them all.
const char* FirstMissingHandle(const Api& api) {
    const char* missing = nullptr;
    ForEachHandleEntry(api, [&](const char* name, const auto& slot) {
        if (!missing && !slot) missing = name;
    });
    return missing;
}

// The handle functions are all there or all null.
void KeepHandlesWhole(Api& api) {
    if (FirstMissingHandle(api)) ForEachHandleEntry(api, [](const char*, auto& slot) { slot = nullptr; });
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
    if (const Api* api = g_current.load(std::memory_order_acquire)) return api;
    std::lock_guard<std::mutex> lock(g_load_mutex);
    if (const Api* api = g_current.load(std::memory_order_acquire)) return api;  // another thread loaded it
    void* library = LoadByRules();
    if (!library) return nullptr;
    Api api{};
    if (!ResolveRequired(library, api)) return nullptr;
    ForEachHandleEntry(api, [library](const char* name, auto& slot) { Resolve(library, name, slot); });
    g_missing_handle = FirstMissingHandle(api);
    KeepHandlesWhole(api);
    g_api = api;
    g_current.store(&g_api, std::memory_order_release);
    return &g_api;
}

const Api* IfLoaded() { return g_current.load(std::memory_order_acquire); }

const char* MissingHandleFunction() { return IfLoaded() ? g_missing_handle : nullptr; }

namespace testing {
void Forget() {
    std::lock_guard<std::mutex> lock(g_load_mutex);
    g_current.store(nullptr, std::memory_order_release);
}
void Install(const Api& api) {
    std::lock_guard<std::mutex> lock(g_load_mutex);
    g_current.store(nullptr, std::memory_order_release);
    g_api = api;
    g_missing_handle = FirstMissingHandle(g_api);
    KeepHandlesWhole(g_api);
    g_current.store(&g_api, std::memory_order_release);
}
}  // namespace testing

}  // namespace lqrx::port
