// The port library: loaded when a call first needs it, its functions
// resolved by name.
#pragma once

namespace lqrx::port {

struct Api {
    int (*Open)(int, const char*, int, int, int, int, int, int, int, int);
    void (*Close)();
    int (*Write)(unsigned short, unsigned int, const unsigned char*, int);
    int (*Read)(unsigned char*, unsigned int);
    void (*SetTimeouts)(int, int, int, int, int);
    void (*ErrorDialogOn)();
    void (*ErrorDialogOff)();
    void (*ProcessDialogOn)();
    void (*ProcessDialogOff)();
    int (*SetSerial)(int, int, int, int, int, int, int);
    int (*OpenNumber)(int, int, int, int, int, int, int, int, int);
    int (*UsbCount)();
    int (*UsbName)(int, char*, int);
    int (*UsbPath)(int, char*, int);
    int (*NetCount)();
    void (*NetName)(int, char*, int);
    int (*NetList)(int, char*, int);
};

// The loaded port library, loading it on first use: LQRX_PORT_LIBRARY when
// set, else liblqrxport.so beside this library, else through the dynamic
// linker's search path. Null when none can be loaded or one lacks a
// function; a later call tries again.
const Api* Get();

// The port library when it is already loaded, without loading it.
const Api* IfLoaded();

namespace testing {
// Forgets the loaded library (it stays mapped), so that the next call loads
// again by the rules above.
void Forget();
// Uses `api` as the loaded port library (benchmarks and fuzz targets run
// without a shared library of their own). The table must outlive its use.
void Install(const Api& api);
}  // namespace testing

}  // namespace lqrx::port
