// The C interface of the default port library: the plain functions act on
// the built-in default port, the handle functions on the caller's.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lqrx_port.h"
#include "port/port_core.h"
#include "port/printer_text.h"

using namespace lqrxport;

// A port of its own: its settings and the port open on it. The open port
// refers to the settings, so they go after it (members are destroyed in
// reverse order).
struct LqrxPort {
    // Lasts as long as the context: opening and closing replace only the port, so timeouts, dialog
    // flags and serial settings carry over to the next open.
    Settings settings;
    std::unique_ptr<Port> port;
};

namespace {

// The port of the plain functions.
LqrxPort g_default;

// Keeps the port that an open made, or gives the reason it made none. The
// open runs before this is called, in a statement of its own, so that the
// error it sets is the one read here (argument evaluation order is not
// fixed).
int Opened(LqrxPort& context, std::unique_ptr<Port> port, int error) {
    // An open that made no port but left error at 0 still counts as failed and gets the general
    // code.
    if (!port) return error ? error : LQRX_PORT_CANNOT_OPEN;
    context.port = std::move(port);
    return LQRX_PORT_OK;
}

// Copies text into buffer (size bytes with the NUL) and returns its length.
int CopyText(const std::string& text, char* buffer, int size) {
    // Text too long for the buffer is cut, yet the full length is returned, so the caller can
    // notice the cut, or pass a null buffer first to learn the length. With "ABCDEF" and size 4,
    // room is 3, the buffer gets "ABC" and its NUL, and the result is 6.
    if (buffer && size > 0) {
        std::size_t room = static_cast<std::size_t>(size) - 1;
        std::size_t n = text.size() < room ? text.size() : room;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    // Capped at the largest int, so a huge length cannot come out negative.
    return text.size() > 0x7fffffff ? 0x7fffffff : static_cast<int>(text.size());
}

// The names (or paths) of a list, one a line.
std::string Joined(const std::vector<Device>& list, bool paths) {
    std::string all;
    for (const Device& d : list) {
        // The newline goes in front of an entry once there is text, so the result never gains one
        // after the last entry: A and B give "A\nB".
        if (!all.empty()) all += '\n';
        all += paths ? d.path : d.name;
    }
    return all;
}

// Index -1 asks for the whole list, so it is tested before the range check that turns other
// negative indexes away. An index outside the list gives empty text and length 0, not an error
// code.
int ListText(const DeviceList& list, int index, bool paths, char* buffer, int size) {
    if (index == -1) return CopyText(Joined(list, paths), buffer, size);
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return CopyText("", buffer, size);
    const Device& d = list[static_cast<std::size_t>(index)];
    return CopyText(paths ? d.path : d.name, buffer, size);
}

std::unique_ptr<Port> OpenSerial(const Settings& settings, int number, const char* name, int* error) {
    // A name that is given wins over the number. The path is held in a local string because the
    // open takes a pointer into it.
    std::string path = name && *name ? std::string(name) : SerialPortPath(number);
    return OpenSerialPort(path.c_str(), settings, error);
}

int Open(LqrxPort& context, int selection, const char* name) {
    // The old port is closed before the selection is looked at, so a bad selection or a failed
    // open leaves the context with no port rather than the previous one.
    context.port.reset();
    const Settings& settings = context.settings;
    int error = 0;
    // Callers come in through the C interface, which no exception may cross, so whatever is thrown
    // while opening becomes a result code.
    try {
        std::unique_ptr<Port> port;
        switch (selection) {
        case 0: port = OpenFilePort(name, settings, &error); break;
        case 1: case 2: case 3: {
            // Without a name the selection picks the node: selection 2 becomes lp1, under /dev
            // unless LQRX_DEV_ROOT names another root.
            std::string path = name && *name ? std::string(name) : ParallelPortPath(selection);
            port = OpenDevicePort(path.c_str(), "parallel port", settings, &error);
            break;
        }
        // Selections 4, 5 and 6 are serial ports 1, 2 and 3, unless a name is given.
        case 4: case 5: case 6: port = OpenSerial(settings, selection - 3, name, &error); break;
        // There is no default node here: a null or empty name ends in LQRX_PORT_NO_NAME.
        case 10: port = OpenDevicePort(name, "device", settings, &error); break;
        case 11: port = OpenUsbPort(name, settings, &error); break;
        case 12: port = OpenPrintQueuePort(name, settings, &error); break;
        case 13: port = OpenNetworkPort(name, settings, &error); break;
        default: return LQRX_PORT_BAD_SELECTION;
        }
        return Opened(context, std::move(port), error);
    } catch (...) {
        return LQRX_PORT_CANNOT_OPEN;  // no memory
    }
}

// Takes serial ports by number, beyond the three that Open reaches without a name; number 1 is the
// port of selection 4. As in Open, the old port is closed even when the number is then refused.
int OpenNumber(LqrxPort& context, int number) {
    context.port.reset();
    if (number < 1 || number > 1000) return LQRX_PORT_BAD_SELECTION;
    int error = 0;
    try {
        std::unique_ptr<Port> port = OpenSerial(context.settings, number, nullptr, &error);
        return Opened(context, std::move(port), error);
    } catch (...) {
        return LQRX_PORT_CANNOT_OPEN;
    }
}

int Write(LqrxPort& context, unsigned short label_number, unsigned int length, const unsigned char* bytes) {
    // Null bytes are accepted only with length 0, and that call still goes through to the port.
    if (!context.port || (!bytes && length)) return 0;
    // A longer request is shortened to 2147483647 bytes, so the caller must go by the returned
    // count to know what is left.
    if (length > 0x7fffffffu) length = 0x7fffffffu;  // the count must fit the result
    try {
        return static_cast<int>(context.port->Write(bytes, length, label_number));
    } catch (...) {
        return 0;
    }
}

// A result of 0 covers a missing port, a null buffer, no room and an exception alike; the caller
// cannot tell them apart.
int Read(LqrxPort& context, unsigned char* buffer, unsigned int room) {
    if (!context.port || !buffer || room == 0) return 0;
    if (room > 0x7fffffffu) room = 0x7fffffffu;
    try {
        return static_cast<int>(context.port->Read(buffer, room));
    } catch (...) {
        return 0;
    }
}

int SetSerial(LqrxPort& context, int baud_index, int byte_size, int parity, int stop_bits, int dsr, int cts,
              int xon_xoff) {
    // The values are matched to the fields by position, so their order must follow SerialSettings.
    // A byte size of 0 stands for 8 and is replaced before the check sees it.
    SerialSettings s{baud_index, byte_size == 0 ? 8 : byte_size, parity, stop_bits, dsr, cts, xon_xoff};
    // Checked before the port is touched, so values that fail here reach neither the open port nor
    // the stored settings.
    if (int rc = CheckSerial(s)) return rc;
    // Settings the open port refuses are not kept for the next one either:
    // a refused call changes nothing.
    if (context.port)
        if (int rc = context.port->ApplySerial(s)) return rc;
    // With no port open the values are simply stored, and the next open receives them with the
    // rest of the settings.
    context.settings.serial = s;
    return LQRX_PORT_OK;
}

}  // namespace

extern "C" {

// The unnamed arguments are ignored. Serial settings and timeouts come from what PortSetSerial and
// PortSetTimeouts stored, so a caller who wants other values must use those calls.
LQRX_PORT_API int LQRX_PORT_CALL PortOpen(int selection, const char* name, int, int, int, int, int, int, int, int) {
    return Open(g_default, selection, name);
}

LQRX_PORT_API int LQRX_PORT_CALL PortOpenNumber(int number, int, int, int, int, int, int, int, int) {
    return OpenNumber(g_default, number);
}

// Closing when nothing is open does nothing, and the settings stay for the next open.
LQRX_PORT_API void LQRX_PORT_CALL PortClose(void) { g_default.port.reset(); }

// The last argument is ignored. The result is the count the port reports, or 0 when nothing could
// be passed on.
LQRX_PORT_API int LQRX_PORT_CALL PortWrite(unsigned short label_number, unsigned int length, const unsigned char* bytes, int) {
    return Write(g_default, label_number, length, bytes);
}

LQRX_PORT_API int LQRX_PORT_CALL PortRead(unsigned char* buffer, unsigned int room) {
    return Read(g_default, buffer, room);
}

LQRX_PORT_API void LQRX_PORT_CALL PortSetTimeouts(int read_interval, int read_multiplier, int read_constant, int write_multiplier,
                                   int write_constant) {
    // Written straight into the settings that the open port refers to, with no range check and no
    // call on the port, unlike PortSetSerial. The order must match the fields of the timeouts.
    g_default.settings.timeouts = {read_interval, read_multiplier, read_constant, write_multiplier, write_constant};
}

// These four switches change the default port only; a handle has its own flags, set through
// PortSetDialogsHandle.
LQRX_PORT_API void LQRX_PORT_CALL PortErrorDialogOn(void) { g_default.settings.error_dialog = true; }
LQRX_PORT_API void LQRX_PORT_CALL PortErrorDialogOff(void) { g_default.settings.error_dialog = false; }
LQRX_PORT_API void LQRX_PORT_CALL PortProcessDialogOn(void) { g_default.settings.process_dialog = true; }
LQRX_PORT_API void LQRX_PORT_CALL PortProcessDialogOff(void) { g_default.settings.process_dialog = false; }

LQRX_PORT_API int LQRX_PORT_CALL PortSetSerial(int baud_index, int byte_size, int parity, int stop_bits, int dsr, int cts,
                                int xon_xoff) {
    return SetSerial(g_default, baud_index, byte_size, parity, stop_bits, dsr, cts, xon_xoff);
}

// ---- handles ------------------------------------------------------------

LQRX_PORT_API LqrxPort* LQRX_PORT_CALL PortNewHandle(void) { return new (std::nothrow) LqrxPort; }

// Closes the handle's port if one is open. Null is allowed, but a freed handle must not be used
// again.
LQRX_PORT_API void LQRX_PORT_CALL PortFreeHandle(LqrxPort* port) { delete port; }

LQRX_PORT_API int LQRX_PORT_CALL PortOpenHandle(LqrxPort* port, int selection, const char* name, int, int, int, int,
                                                int, int, int, int) {
    // A null handle gets the same code as a failed open, so callers need only one check after
    // PortNewHandle and this call.
    return port ? Open(*port, selection, name) : LQRX_PORT_CANNOT_OPEN;
}

LQRX_PORT_API int LQRX_PORT_CALL PortOpenNumberHandle(LqrxPort* port, int number, int, int, int, int, int, int, int,
                                                      int) {
    return port ? OpenNumber(*port, number) : LQRX_PORT_CANNOT_OPEN;
}

LQRX_PORT_API void LQRX_PORT_CALL PortCloseHandle(LqrxPort* port) {
    if (port) port->port.reset();
}

LQRX_PORT_API int LQRX_PORT_CALL PortWriteHandle(LqrxPort* port, unsigned short label_number, unsigned int length,
                                                 const unsigned char* bytes, int) {
    return port ? Write(*port, label_number, length, bytes) : 0;
}

LQRX_PORT_API int LQRX_PORT_CALL PortReadHandle(LqrxPort* port, unsigned char* buffer, unsigned int room) {
    return port ? Read(*port, buffer, room) : 0;
}

LQRX_PORT_API void LQRX_PORT_CALL PortSetTimeoutsHandle(LqrxPort* port, int read_interval, int read_multiplier,
                                                        int read_constant, int write_multiplier, int write_constant) {
    if (port)
        port->settings.timeouts = {read_interval, read_multiplier, read_constant, write_multiplier, write_constant};
}

LQRX_PORT_API int LQRX_PORT_CALL PortSetSerialHandle(LqrxPort* port, int baud_index, int byte_size, int parity,
                                                     int stop_bits, int dsr, int cts, int xon_xoff) {
    // A null handle is answered with a setting error here, not with the cannot-open code of the
    // open calls.
    return port ? SetSerial(*port, baud_index, byte_size, parity, stop_bits, dsr, cts, xon_xoff)
                : LQRX_PORT_BAD_SETTING;
}

// Sets both flags in one call, so a caller who wants to change one must pass the current value of
// the other. Nonzero means on.
LQRX_PORT_API void LQRX_PORT_CALL PortSetDialogsHandle(LqrxPort* port, int error_dialog, int process_dialog) {
    if (!port) return;
    port->settings.error_dialog = error_dialog != 0;
    port->settings.process_dialog = process_dialog != 0;
}

// ---- device lists ---------------------------------------------------------

LQRX_PORT_API int LQRX_PORT_CALL PortUsbCount(void) {
    // An exception while listing is reported as 0, the same as having no printers.
    try {
        return static_cast<int>(UsbPrinters(true).size());
    } catch (...) {
        return 0;
    }
}

LQRX_PORT_API int LQRX_PORT_CALL PortUsbName(int index, char* buffer, int size) {
    try {
        // Indexes start at 0, and -1 gives all the names, one a line. The returned length is that
        // of the full text, even when the buffer was too small.
        return ListText(UsbPrinters(false), index, false, buffer, size);
    } catch (...) {
        // Writing empty text still puts a NUL in the buffer, so after a failure the caller does
        // not read what was there before.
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
        const DeviceList list = NetPrinters(false);
        std::string text;
        // Index -1 has no special meaning here, unlike in PortNetList: it gives empty text.
        if (index >= 0 && static_cast<std::size_t>(index) < list.size()) {
            // Hands out the connection path, despite the function's name; PortNetList gives the
            // names.
            text = list[static_cast<std::size_t>(index)].path;
            // A connection text that does not fit is handed out as "#N",
            // which selection 13 opens as printer N of this list.
            if (size > 0 && text.size() >= static_cast<std::size_t>(size)) {
                // The index counts from 0 but N from 1: for index 4 and size 8, a path of 20
                // characters is replaced by "#5".
                text = "#" + Decimal(index + 1);
                // When even the short form does not fit, the text is emptied, since a cut number
                // would point to another printer: "#12" in 3 bytes would become "#1".
                if (text.size() >= static_cast<std::size_t>(size)) text.clear();
            }
        }
        CopyText(text, buffer, size);
    } catch (...) {
        CopyText("", buffer, size);
    }
}

// Unlike PortNetName it returns the full length, so a name that was cut can be noticed and asked
// for again with a larger buffer.
LQRX_PORT_API int LQRX_PORT_CALL PortNetList(int index, char* buffer, int size) {
    try {
        return ListText(NetPrinters(false), index, false, buffer, size);
    } catch (...) {
        return CopyText("", buffer, size);
    }
}

}  // extern "C"
