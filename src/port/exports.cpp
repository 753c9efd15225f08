// The C interface of the default port library.
#include <cstring>
#include <memory>

#include "lqrx_port.h"
#include "port/port.h"

using namespace lqrxport;

namespace {

Settings g_settings;
std::unique_ptr<Port> g_port;

struct SerialSettings {
    int baud_index = 0, byte_size = 8, parity = 0, stop_bits = 0, dsr = 0, cts = 0, xon_xoff = 0;
} g_serial;

int Opened(std::unique_ptr<Port> port, int error) {
    if (!port) return error ? error : LQRX_PORT_CANNOT_OPEN;
    g_port = std::move(port);
    return LQRX_PORT_OK;
}

// Copies text into buffer (size bytes with the NUL) and returns its length.
int CopyText(const char* text, char* buffer, int size) {
    int length = static_cast<int>(std::strlen(text));
    if (buffer && size > 0) {
        int n = length < size - 1 ? length : size - 1;
        std::memcpy(buffer, text, static_cast<std::size_t>(n));
        buffer[n] = '\0';
    }
    return length;
}

}  // namespace

extern "C" {

LQRX_PORT_API int PortOpen(int selection, const char* name, int, int, int, int, int, int, int, int) {
    g_port.reset();
    int error = 0;
    switch (selection) {
    case 0: {
        std::unique_ptr<Port> port = OpenFilePort(name, g_settings, &error);
        return Opened(std::move(port), error);
    }
    case 1: case 2: case 3:
    case 4: case 5: case 6:
    case 10: case 11: case 12: case 13: return LQRX_PORT_NOT_AVAILABLE;
    default: return LQRX_PORT_BAD_SELECTION;
    }
}

LQRX_PORT_API int PortOpenNumber(int number, int, int, int, int, int, int, int, int) {
    g_port.reset();
    return number < 1 ? LQRX_PORT_BAD_SELECTION : LQRX_PORT_NOT_AVAILABLE;
}

LQRX_PORT_API void PortClose(void) { g_port.reset(); }

LQRX_PORT_API int PortWrite(unsigned short, unsigned int length, const unsigned char* bytes, int) {
    if (!g_port || (!bytes && length)) return 0;
    return static_cast<int>(g_port->Write(bytes, length));
}

LQRX_PORT_API int PortRead(unsigned char* buffer, unsigned int room) {
    if (!g_port || !buffer || room == 0) return 0;
    return static_cast<int>(g_port->Read(buffer, room));
}

LQRX_PORT_API void PortSetTimeouts(int read_interval, int read_multiplier, int read_constant, int write_multiplier,
                                   int write_constant) {
    g_settings.timeouts = {read_interval, read_multiplier, read_constant, write_multiplier, write_constant};
}

LQRX_PORT_API void PortErrorDialogOn(void) { g_settings.error_dialog = true; }
LQRX_PORT_API void PortErrorDialogOff(void) { g_settings.error_dialog = false; }
LQRX_PORT_API void PortProcessDialogOn(void) { g_settings.process_dialog = true; }
LQRX_PORT_API void PortProcessDialogOff(void) { g_settings.process_dialog = false; }

LQRX_PORT_API int PortSetSerial(int baud_index, int byte_size, int parity, int stop_bits, int dsr, int cts,
                                int xon_xoff) {
    g_serial = {baud_index, byte_size, parity, stop_bits, dsr, cts, xon_xoff};
    return 0;
}

LQRX_PORT_API int PortUsbCount(void) { return 0; }
LQRX_PORT_API int PortUsbName(int, char* buffer, int size) { return CopyText("", buffer, size); }
LQRX_PORT_API int PortUsbPath(int, char* buffer, int size) { return CopyText("", buffer, size); }
LQRX_PORT_API int PortNetCount(void) { return 0; }
LQRX_PORT_API void PortNetName(int, char* buffer, int size) { CopyText("", buffer, size); }
LQRX_PORT_API int PortNetList(int, char* buffer, int size) { return CopyText("", buffer, size); }

}  // extern "C"
