// The C interface of the default port library.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "lqrx_port.h"
#include "port/port_core.h"
#include "port/printer_text.h"

using namespace lqrxport;

namespace {

Settings g_settings;
std::unique_ptr<Port> g_port;

// Keeps the port that an open made, or gives the reason it made none. The
// open runs before this is called, in a statement of its own, so that the
// error it sets is the one read here (argument evaluation order is not
// fixed).
int Opened(std::unique_ptr<Port> port, int error) {
    if (!port) return error ? error : LQRX_PORT_CANNOT_OPEN;
    g_port = std::move(port);
    return LQRX_PORT_OK;
}

// Copies text into buffer (size bytes with the NUL) and returns its length.
int CopyText(const std::string& text, char* buffer, int size) {
    if (buffer && size > 0) {
        std::size_t room = static_cast<std::size_t>(size) - 1;
        std::size_t n = text.size() < room ? text.size() : room;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return text.size() > 0x7fffffff ? 0x7fffffff : static_cast<int>(text.size());
}

// The names (or paths) of a list, one a line.
std::string Joined(const std::vector<Device>& list, bool paths) {
    std::string all;
    for (const Device& d : list) {
        if (!all.empty()) all += '\n';
        all += paths ? d.path : d.name;
    }
    return all;
}

int ListText(const std::vector<Device>& list, int index, bool paths, char* buffer, int size) {
    if (index == -1) return CopyText(Joined(list, paths), buffer, size);
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return CopyText("", buffer, size);
    const Device& d = list[static_cast<std::size_t>(index)];
    return CopyText(paths ? d.path : d.name, buffer, size);
}

std::unique_ptr<Port> OpenSerial(int number, const char* name, int* error) {
    std::string path = name && *name ? std::string(name) : SerialPortPath(number);
    return OpenSerialPort(path.c_str(), g_settings, error);
}

}  // namespace

extern "C" {

LQRX_PORT_API int LQRX_PORT_CALL PortOpen(int selection, const char* name, int, int, int, int, int, int, int, int) {
    g_port.reset();
    int error = 0;
    try {
        std::unique_ptr<Port> port;
        switch (selection) {
        case 0: port = OpenFilePort(name, g_settings, &error); break;
        case 1: case 2: case 3: {
            std::string path = name && *name ? std::string(name) : ParallelPortPath(selection);
            port = OpenDevicePort(path.c_str(), "parallel port", g_settings, &error);
            break;
        }
        case 4: case 5: case 6: port = OpenSerial(selection - 3, name, &error); break;
        case 10: port = OpenDevicePort(name, "device", g_settings, &error); break;
        case 11: port = OpenUsbPort(name, g_settings, &error); break;
        case 12: port = OpenPrintQueuePort(name, g_settings, &error); break;
        case 13: port = OpenNetworkPort(name, g_settings, &error); break;
        default: return LQRX_PORT_BAD_SELECTION;
        }
        return Opened(std::move(port), error);
    } catch (...) {
        return LQRX_PORT_CANNOT_OPEN;  // no memory
    }
}

LQRX_PORT_API int LQRX_PORT_CALL PortOpenNumber(int number, int, int, int, int, int, int, int, int) {
    g_port.reset();
    if (number < 1 || number > 1000) return LQRX_PORT_BAD_SELECTION;
    int error = 0;
    try {
        std::unique_ptr<Port> port = OpenSerial(number, nullptr, &error);
        return Opened(std::move(port), error);
    } catch (...) {
        return LQRX_PORT_CANNOT_OPEN;
    }
}

LQRX_PORT_API void LQRX_PORT_CALL PortClose(void) { g_port.reset(); }

LQRX_PORT_API int LQRX_PORT_CALL PortWrite(unsigned short label_number, unsigned int length, const unsigned char* bytes, int) {
    if (!g_port || (!bytes && length)) return 0;
    if (length > 0x7fffffffu) length = 0x7fffffffu;  // the count must fit the result
    try {
        return static_cast<int>(g_port->Write(bytes, length, label_number));
    } catch (...) {
        return 0;
    }
}

LQRX_PORT_API int LQRX_PORT_CALL PortRead(unsigned char* buffer, unsigned int room) {
    if (!g_port || !buffer || room == 0) return 0;
    if (room > 0x7fffffffu) room = 0x7fffffffu;
    try {
        return static_cast<int>(g_port->Read(buffer, room));
    } catch (...) {
        return 0;
    }
}

LQRX_PORT_API void LQRX_PORT_CALL PortSetTimeouts(int read_interval, int read_multiplier, int read_constant, int write_multiplier,
                                   int write_constant) {
    g_settings.timeouts = {read_interval, read_multiplier, read_constant, write_multiplier, write_constant};
}

LQRX_PORT_API void LQRX_PORT_CALL PortErrorDialogOn(void) { g_settings.error_dialog = true; }
LQRX_PORT_API void LQRX_PORT_CALL PortErrorDialogOff(void) { g_settings.error_dialog = false; }
LQRX_PORT_API void LQRX_PORT_CALL PortProcessDialogOn(void) { g_settings.process_dialog = true; }
LQRX_PORT_API void LQRX_PORT_CALL PortProcessDialogOff(void) { g_settings.process_dialog = false; }

LQRX_PORT_API int LQRX_PORT_CALL PortSetSerial(int baud_index, int byte_size, int parity, int stop_bits, int dsr, int cts,
                                int xon_xoff) {
    SerialSettings s{baud_index, byte_size == 0 ? 8 : byte_size, parity, stop_bits, dsr, cts, xon_xoff};
    if (int rc = CheckSerial(s)) return rc;
    // Settings the open port refuses are not kept for the next one either:
    // a refused call changes nothing.
    if (g_port)
        if (int rc = g_port->ApplySerial(s)) return rc;
    g_settings.serial = s;
    return LQRX_PORT_OK;
}

LQRX_PORT_API int LQRX_PORT_CALL PortUsbCount(void) {
    try {
        return static_cast<int>(UsbPrinters(true).size());
    } catch (...) {
        return 0;
    }
}

LQRX_PORT_API int LQRX_PORT_CALL PortUsbName(int index, char* buffer, int size) {
    try {
        return ListText(UsbPrinters(false), index, false, buffer, size);
    } catch (...) {
        return CopyText("", buffer, size);
    }
}

LQRX_PORT_API int LQRX_PORT_CALL PortUsbPath(int index, char* buffer, int size) {
    try {
        return ListText(UsbPrinters(false), index, true, buffer, size);
    } catch (...) {
        return CopyText("", buffer, size);
    }
}

LQRX_PORT_API int LQRX_PORT_CALL PortNetCount(void) {
    try {
        return static_cast<int>(NetPrinters(true).size());
    } catch (...) {
        return 0;
    }
}

LQRX_PORT_API void LQRX_PORT_CALL PortNetName(int index, char* buffer, int size) {
    try {
        const std::vector<Device>& list = NetPrinters(false);
        std::string text;
        if (index >= 0 && static_cast<std::size_t>(index) < list.size()) {
            text = list[static_cast<std::size_t>(index)].path;
            // A connection text that does not fit is handed out as "#N",
            // which selection 13 opens as printer N of this list.
            if (size > 0 && text.size() >= static_cast<std::size_t>(size)) {
                text = "#" + Decimal(index + 1);
                if (text.size() >= static_cast<std::size_t>(size)) text.clear();
            }
        }
        CopyText(text, buffer, size);
    } catch (...) {
        CopyText("", buffer, size);
    }
}

LQRX_PORT_API int LQRX_PORT_CALL PortNetList(int index, char* buffer, int size) {
    try {
        return ListText(NetPrinters(false), index, false, buffer, size);
    } catch (...) {
        return CopyText("", buffer, size);
    }
}

}  // extern "C"
