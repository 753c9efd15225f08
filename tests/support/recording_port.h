// A port library for the tests: records every call, the exact bytes and label
// numbers handed to PortWrite, and can fail an open or shorten a write.
// liblqrx loads it through LQRX_PORT_LIBRARY; the tests link it too and so
// reach this control interface of the same instance.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#if defined(RECPORT_BUILDING)
#define RECPORT_API __declspec(dllexport)
#else
#define RECPORT_API __declspec(dllimport)
#endif
#else
#define RECPORT_API __attribute__((visibility("default")))
#endif

namespace recport {

struct Write {
    unsigned short label;
    std::string bytes;
    int mode;
};

struct Open {
    bool by_number;       // PortOpenNumber
    int selection;        // or the port number
    bool name_null;
    std::string name;
    std::array<int, 8> rest;  // the seven reserved values and the last
};

struct Device {
    std::string name;
    std::string path;
};

RECPORT_API void Reset();

// Every call in order, e.g. "PortOpen", "PortSetTimeouts(0,0,0,1000,30000)",
// "PortProcessDialogOn", "PortWrite", "PortRead(16)".
RECPORT_API const std::vector<std::string>& Calls();
RECPORT_API std::string CallList();  // the calls joined with " "
RECPORT_API const std::vector<Write>& Writes();
RECPORT_API const std::vector<Open>& Opens();
RECPORT_API bool IsOpen();

// Result of the next opens (0 opens).
RECPORT_API void SetOpenResult(int result);
// The next write takes at most `bytes` bytes; -1 takes everything again.
RECPORT_API void LimitNextWrite(long bytes);
// The next write returns `result` whatever it took (a port that says
// something else than it did).
RECPORT_API void LieOnNextWrite(int result);
// What PortRead hands out, at most `per_read` bytes a call.
RECPORT_API void QueueRead(const std::string& bytes, unsigned per_read);
RECPORT_API int ReadCalls();

RECPORT_API void SetSerialResult(int result);
RECPORT_API std::array<int, 7> LastSerial();

// Device lists for the USB and network exports.
RECPORT_API void SetUsbDevices(std::vector<Device> devices);
RECPORT_API void SetNetPrinters(std::vector<Device> printers);

}  // namespace recport
