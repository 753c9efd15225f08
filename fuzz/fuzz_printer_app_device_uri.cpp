// lqrx-printer-app's device URIs (a client names them in Create-Printer):
// any bytes read as a URI of the library's ports. One that is taken names
// one port: a selection the port library knows and a name it opens.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device_uri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string uri(reinterpret_cast<const char*>(data), size);
    lqrxapp::DeviceTarget target;
    std::string why;
    if (!lqrxapp::ParseDeviceUri(uri, target, why)) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    if (target.name.empty() || target.name.find('\0') != std::string::npos) __builtin_trap();
    switch (target.selection) {
    case 13: {
        const std::size_t colon = target.name.rfind(':');
        if (colon == std::string::npos || colon == 0) __builtin_trap();
        const long port = std::strtol(target.name.c_str() + colon + 1, nullptr, 10);
        if (port < 1 || port > 65535) __builtin_trap();
        break;
    }
    case 0: case 1: case 4: case 11:
        if (target.name[0] != '/') __builtin_trap();
        break;
    default: __builtin_trap();
    }
    const auto& s = target.serial;
    if (s.baud_index < 0 || s.baud_index >= int(sizeof lqrxapp::kBaudRates / sizeof lqrxapp::kBaudRates[0]))
        __builtin_trap();
    return 0;
}
