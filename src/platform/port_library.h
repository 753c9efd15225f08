// The port library: loaded when a call first needs it, its functions
// resolved by name.
#pragma once

#include "lqrx_port.h"

namespace lqrx::port {

// The functions of the port library, typed by their declarations in
// lqrx_port.h, so that the table and the interface cannot differ.
struct Api {
    decltype(&PortOpen) Open;
    decltype(&PortClose) Close;
    decltype(&PortWrite) Write;
    decltype(&PortRead) Read;
    decltype(&PortSetTimeouts) SetTimeouts;
    decltype(&PortErrorDialogOn) ErrorDialogOn;
    decltype(&PortErrorDialogOff) ErrorDialogOff;
    decltype(&PortProcessDialogOn) ProcessDialogOn;
    decltype(&PortProcessDialogOff) ProcessDialogOff;
    decltype(&PortSetSerial) SetSerial;
    decltype(&PortOpenNumber) OpenNumber;
    decltype(&PortUsbCount) UsbCount;
    decltype(&PortUsbName) UsbName;
    decltype(&PortUsbPath) UsbPath;
    decltype(&PortNetCount) NetCount;
    decltype(&PortNetName) NetName;
    decltype(&PortNetList) NetList;

    // Optional: the handle functions, all of them or none (every one null
    // when the library lacks any of them).
    decltype(&PortNewHandle) NewHandle = nullptr;
    decltype(&PortFreeHandle) FreeHandle = nullptr;
    decltype(&PortOpenHandle) OpenHandle = nullptr;
    decltype(&PortOpenNumberHandle) OpenNumberHandle = nullptr;
    decltype(&PortCloseHandle) CloseHandle = nullptr;
    decltype(&PortWriteHandle) WriteHandle = nullptr;
    decltype(&PortReadHandle) ReadHandle = nullptr;
    decltype(&PortSetTimeoutsHandle) SetTimeoutsHandle = nullptr;
    decltype(&PortSetSerialHandle) SetSerialHandle = nullptr;
    decltype(&PortSetDialogsHandle) SetDialogsHandle = nullptr;

    bool HasHandles() const { return NewHandle != nullptr; }
};

// The loaded port library, loading it on first use: LQRX_PORT_LIBRARY when
// set, else platform::kPortLibraryName (liblqrxport.so, lqrxport.dll)
// beside this library, else through the host's search path. Null when none
// can be loaded or one lacks a required function; a later call tries again.
// Safe to call from several threads: one of them loads, the others wait
// for it; once loaded, the table is read without a lock and never changes
// (until testing::Forget or testing::Install).
const Api* Get();

// The port library when it is already loaded, without loading it.
const Api* IfLoaded();

// The first handle function the loaded library lacks (null when it has
// them all or when none is loaded), for the detail of a refusal.
const char* MissingHandleFunction();

namespace testing {
// Forgets the loaded library (it stays mapped), so that the next call loads
// again by the rules above.
void Forget();
// Uses `api` as the loaded port library (benchmarks and fuzz targets run
// without a shared library of their own). The table must outlive its use.
// Neither may run while another thread uses the port library.
void Install(const Api& api);
}  // namespace testing

}  // namespace lqrx::port
