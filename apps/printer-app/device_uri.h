// The device URIs of printers on the library's own ports, and what the port
// library opens for each:
//   lqrx-tcp://HOST[:PORT]        a network printer, raw TCP (port 9100 when
//                                 none; "[v6 address]:PORT" for IPv6)
//   lqrx-usb:/dev/usb/lpN         a USB printer, by its device path
//   lqrx-serial:/dev/ttyUSB0[?baud=9600&bits=8&parity=none&stop=1&flow=none]
//                                 a serial line and its settings (flow none,
//                                 rtscts, xonxoff or dsr)
//   lqrx-parallel:/dev/lp0        a parallel port
//   lqrx-file:/PATH               a file, created or emptied whenever the
//                                 device opens (for a job, or for jobs that
//                                 follow one another)
// A URI of these schemes that does not say one port exactly is refused.
#pragma once

#include <cstdlib>
#include <string>

namespace lqrxapp {

enum class PortKind { kNetwork, kUsb, kSerial, kParallel, kFile };

// A serial line's settings, as the port library takes them.
struct SerialSettings {
    int baud_index = 5;  // 9600
    int byte_size = 8;
    int parity = 0;     // none, even, odd
    int stop_bits = 0;  // 0 one, 2 two
    int dsr = 0, cts = 0, xon_xoff = 0;
};

struct DeviceTarget {
    PortKind kind = PortKind::kNetwork;
    int selection = 13;  // of the port library's open
    std::string name;    // what the port library opens
    SerialSettings serial;
};

inline constexpr const char* kTcpScheme = "lqrx-tcp";
inline constexpr const char* kUsbScheme = "lqrx-usb";
inline constexpr const char* kSerialScheme = "lqrx-serial";
inline constexpr const char* kParallelScheme = "lqrx-parallel";
inline constexpr const char* kFileScheme = "lqrx-file";

// The baud rates of the port library's index table (index = position).
inline constexpr long kBaudRates[] = {300,    600,     1200,    2400,    4800,    9600,    19200,  38400,
                                      57600,  115200,  230400,  460800,  500000,  576000,  921600, 1000000,
                                      1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000, 50,
                                      75,     110,     134,     150,     200};

namespace uri_detail {

inline bool TakePrefix(std::string& text, const std::string& prefix) {
    if (text.compare(0, prefix.size(), prefix) != 0) return false;
    text.erase(0, prefix.size());
    return true;
}

// A decimal number of at most nine digits, nothing else.
inline bool Number(const std::string& text, long& value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

// An absolute path without a query, a fragment, a "." or ".." part, or bytes
// below the space.
inline bool PlainPath(const std::string& path) {
    if (path.size() < 2 || path[0] != '/' || path.size() > 1024) return false;
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f || c == '?' || c == '#' || c == '%') return false;
    const auto ends_with = [&path](const std::string& end) {
        return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
    };
    return path.find("/./") == std::string::npos && path.find("/../") == std::string::npos && !ends_with("/.") &&
           !ends_with("/..") && path.back() != '/';
}

inline bool SerialOption(const std::string& key, const std::string& value, SerialSettings& s, std::string& why) {
    long n = 0;
    if (key == "baud") {
        if (Number(value, n))
            for (int i = 0; i < int(sizeof kBaudRates / sizeof kBaudRates[0]); ++i)
                if (kBaudRates[i] == n) {
                    s.baud_index = i;
                    return true;
                }
        why = "baud rate \"" + value + "\" is not one of the port library's";
        return false;
    }
    if (key == "bits" && (value == "7" || value == "8")) {
        s.byte_size = value[0] - '0';
        return true;
    }
    if (key == "parity" && (value == "none" || value == "even" || value == "odd")) {
        s.parity = value == "none" ? 0 : value == "even" ? 1 : 2;
        return true;
    }
    if (key == "stop" && (value == "1" || value == "2")) {
        s.stop_bits = value == "1" ? 0 : 2;
        return true;
    }
    if (key == "flow" && (value == "none" || value == "rtscts" || value == "xonxoff" || value == "dsr")) {
        s.cts = value == "rtscts";
        s.xon_xoff = value == "xonxoff";
        s.dsr = value == "dsr";
        return true;
    }
    why = "serial setting \"" + key + "=" + value + "\" is not known (baud, bits 7|8, parity none|even|odd, "
          "stop 1|2, flow none|rtscts|xonxoff|dsr)";
    return false;
}

}  // namespace uri_detail

// The port a device URI names; false (and why) for a URI that names none.
inline bool ParseDeviceUri(const std::string& uri, DeviceTarget& target, std::string& why) {
    using namespace uri_detail;
    target = DeviceTarget{};
    std::string rest = uri;
    if (TakePrefix(rest, std::string(kTcpScheme) + "://")) {
        // HOST, HOST:PORT or [V6]:PORT, and at most a closing "/".
        if (!rest.empty() && rest.back() == '/') rest.pop_back();
        std::string host = rest, port;
        if (!rest.empty() && rest[0] == '[') {
            const std::size_t close = rest.find(']');
            if (close == std::string::npos || close == 1) {
                why = "an IPv6 address is written [address]:port";
                return false;
            }
            host = rest.substr(0, close + 1);
            if (close + 1 < rest.size()) {
                if (rest[close + 1] != ':') {
                    why = "only a port may follow the address";
                    return false;
                }
                port = rest.substr(close + 2);
                if (port.empty()) port = "-";
            }
        } else if (const std::size_t colon = rest.find(':'); colon != std::string::npos) {
            host = rest.substr(0, colon);
            port = rest.substr(colon + 1);
            if (port.empty()) port = "-";
        }
        bool plain = !host.empty() && host.find_first_of("/?#@%") == std::string::npos;
        for (unsigned char c : host) plain = plain && c > 0x20 && c != 0x7f;
        if (!plain) {
            why = "no printer host in \"" + uri + "\"";
            return false;
        }
        long n = 9100;
        if (!port.empty() && (!Number(port, n) || n < 1 || n > 65535)) {
            why = "port \"" + port + "\" is not 1 to 65535";
            return false;
        }
        target.kind = PortKind::kNetwork;
        target.selection = 13;
        target.name = host + ":" + std::to_string(n);
        return true;
    }
    struct Local {
        const char* scheme;
        PortKind kind;
        int selection;
    };
    for (const Local& l : {Local{kUsbScheme, PortKind::kUsb, 11}, Local{kSerialScheme, PortKind::kSerial, 4},
                           Local{kParallelScheme, PortKind::kParallel, 1}, Local{kFileScheme, PortKind::kFile, 0}}) {
        if (!TakePrefix(rest, std::string(l.scheme) + ":")) continue;
        std::string query;
        if (const std::size_t q = rest.find('?'); q != std::string::npos) {
            query = rest.substr(q + 1);
            rest.erase(q);
            if (l.kind != PortKind::kSerial) {
                why = std::string(l.scheme) + " takes no settings";
                return false;
            }
        }
        if (!PlainPath(rest)) {
            why = "\"" + rest + "\" is not an absolute path";
            return false;
        }
        target.kind = l.kind;
        target.selection = l.selection;
        target.name = rest;
        while (!query.empty()) {
            const std::size_t amp = query.find('&');
            const std::string item = query.substr(0, amp);
            query = amp == std::string::npos ? "" : query.substr(amp + 1);
            const std::size_t eq = item.find('=');
            if (eq == std::string::npos) {
                why = "serial setting \"" + item + "\" has no value";
                return false;
            }
            if (!SerialOption(item.substr(0, eq), item.substr(eq + 1), target.serial, why)) return false;
        }
        return true;
    }
    why = "\"" + uri + "\" is not a device URI of the library's ports";
    return false;
}

}  // namespace lqrxapp
