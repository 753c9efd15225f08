// The Windows side of the default port library: handles, Win32 error texts
// and the conversions of the narrow names callers pass (the ANSI code page).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "port/port_core.h"

namespace lqrxport {

// With the error dialog on: one line on standard error naming the port,
// what failed and the system's text of the Win32 or Winsock error code
// (none when err is 0).
void ReportFailure(const Settings& settings, const std::string& port, const char* what, unsigned long err);

// Narrow text of the ANSI code page to UTF-16 and back; empty when it does
// not convert.
std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);

// A port on a handle of a device opened for overlapped I/O: parallel ports,
// raw devices, USB printers, and the base of serial ports. Writes go in
// pieces, each waited for within the write time-out and the stall limit and
// cancelled when either passes; reads wait at most the read time-outs.
class HandlePort : public Port {
public:
    HandlePort(HANDLE handle, std::string description, const Settings& settings)
        : handle_(handle), description_(std::move(description)), settings_(settings) {}
    ~HandlePort() override;
    HandlePort(const HandlePort&) = delete;
    HandlePort& operator=(const HandlePort&) = delete;
    unsigned Write(const unsigned char* bytes, unsigned length, unsigned short label) override;
    unsigned Read(unsigned char* buffer, unsigned room) override;

protected:
    // Waits for an overlapped operation until the time has passed (`wait_ms`,
    // INFINITE for none); cancels it then. Bytes moved, with *err the error
    // (ERROR_TIMEOUT when cancelled with nothing moved, 0 when done).
    DWORD Finish(OVERLAPPED* ov, DWORD wait_ms, DWORD* err);

    HANDLE handle_;
    std::string description_;
    const Settings& settings_;
    unsigned long long offset_ = 0;  // where a device that is a file goes on
};

// Opens a device path ("\\.\LPT1", "\\.\COM5", a USB device interface, a
// file) for overlapped reading and writing (writing only where reading is
// refused), others reading it meanwhile where `share` allows (a serial line
// is opened for this process alone). INVALID_HANDLE_VALUE with *err.
HANDLE OpenDeviceHandle(const std::string& path, DWORD* err, DWORD share = FILE_SHARE_READ);

}  // namespace lqrxport
