// Selections 4 to 6 and PortOpenNumber: serial ports ("\\.\COMn").
//
// PortSetSerial's settings become the line's DCB: baud rate, byte size,
// parity, stop bits, DSR 1: output waits while DSR is off (fOutxDsrFlow),
// CTS 1: RTS/CTS handshake, XON/XOFF 1: software flow control both ways.
// The settings are read back after they are set: a line that does not hold
// them refuses them and keeps its old ones.
//
// The time-outs become the line's COMMTIMEOUTS. Writes: the write total per
// byte and constant, as the driver applies them to each piece, within the
// write time-out and the stall limit of the whole write. Reads, set anew
// for each read: all three 0 returns at once what has come; a read interval
// of 0 with a total returns as soon as a byte came, waiting at most the
// total for the first; a read interval with a total is the driver's own
// interval and total.
#include <cstring>
#include <string>

#include "lqrx_port.h"
#include "port/win32/win_port.h"

namespace lqrxport {

namespace {

DWORD Ms(int64_t v) { return v <= 0 ? 0 : v >= MAXDWORD ? MAXDWORD - 1 : static_cast<DWORD>(v); }

// The line with settings s; 0 when it holds them, else it keeps the old.
int Apply(HANDLE h, const SerialSettings& s) {
    DCB old{};
    old.DCBlength = sizeof old;
    if (!GetCommState(h, &old)) return LQRX_PORT_CANNOT_OPEN;
    DCB dcb = old;
    dcb.BaudRate = kBaudRateValues[s.baud_index];
    dcb.fBinary = TRUE;
    dcb.ByteSize = static_cast<BYTE>(s.byte_size == 7 ? 7 : 8);
    dcb.fParity = s.parity != 0;
    dcb.Parity = static_cast<BYTE>(s.parity == 1 ? EVENPARITY : s.parity == 2 ? ODDPARITY : NOPARITY);
    dcb.StopBits = static_cast<BYTE>(s.stop_bits == 2 ? TWOSTOPBITS : ONESTOPBIT);
    dcb.fOutxDsrFlow = s.dsr != 0;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fOutxCtsFlow = s.cts != 0;
    dcb.fRtsControl = s.cts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutX = dcb.fInX = s.xon_xoff != 0;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.fErrorChar = dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    DCB got{};
    got.DCBlength = sizeof got;
    bool taken = SetCommState(h, &dcb) && GetCommState(h, &got) && got.BaudRate == dcb.BaudRate &&
                 got.ByteSize == dcb.ByteSize && got.Parity == dcb.Parity && got.StopBits == dcb.StopBits &&
                 got.fOutxCtsFlow == dcb.fOutxCtsFlow && got.fOutX == dcb.fOutX && got.fInX == dcb.fInX;
    if (taken) return LQRX_PORT_OK;
    SetCommState(h, &old);
    return LQRX_PORT_BAD_SETTING;
}

class SerialPort final : public HandlePort {
public:
    using HandlePort::HandlePort;

    int ApplySerial(const SerialSettings& s) override {
        int rc = Apply(handle_, s);
        if (rc) ReportFailure(settings_, description_, "the line does not take these settings", 0ul);
        return rc;
    }

    unsigned Write(const unsigned char* bytes, unsigned length, unsigned short label) override {
        const Timeouts& t = settings_.timeouts;
        COMMTIMEOUTS c{};
        GetCommTimeouts(handle_, &c);
        c.WriteTotalTimeoutMultiplier = Ms(t.write_multiplier);
        c.WriteTotalTimeoutConstant = Ms(t.write_constant);
        SetCommTimeouts(handle_, &c);
        return HandlePort::Write(bytes, length, label);
    }

protected:
    DWORD ReadWaitMs(unsigned room) override {
        const Timeouts& t = settings_.timeouts;
        const int64_t total = ReadTotalMs(t, room);
        COMMTIMEOUTS c{};
        GetCommTimeouts(handle_, &c);
        if (total == 0) {
            c.ReadIntervalTimeout = MAXDWORD;  // what has come, at once
            c.ReadTotalTimeoutMultiplier = c.ReadTotalTimeoutConstant = 0;
        } else if (t.read_interval <= 0) {
            c.ReadIntervalTimeout = MAXDWORD;  // the first byte ends the wait
            c.ReadTotalTimeoutMultiplier = MAXDWORD;
            c.ReadTotalTimeoutConstant = Ms(total);
        } else {
            c.ReadIntervalTimeout = Ms(t.read_interval);
            c.ReadTotalTimeoutMultiplier = Ms(t.read_multiplier);
            c.ReadTotalTimeoutConstant = Ms(t.read_constant);
        }
        SetCommTimeouts(handle_, &c);
        // The driver ends the read; this bound only guards against one
        // that does not.
        return Ms(total + (t.read_interval > 0 ? t.read_interval : 0) + 1000);
    }
};

}  // namespace

std::string SerialPortPath(int number) { return "\\\\.\\COM" + Decimal(static_cast<unsigned long>(number)); }

std::unique_ptr<Port> OpenSerialPort(const char* path, const Settings& settings, int* error) {
    std::string description = std::string("serial port ") + path;
    DWORD err = 0;
    HANDLE h = OpenDeviceHandle(path, &err);
    if (h == INVALID_HANDLE_VALUE) {
        ReportFailure(settings, description, "cannot open", err);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    DCB probe{};
    probe.DCBlength = sizeof probe;
    if (!GetCommState(h, &probe)) {
        ReportFailure(settings, description, "not a serial line", GetLastError());
        CloseHandle(h);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    if (Apply(h, settings.serial) != 0) {
        ReportFailure(settings, description, "the line does not take the serial settings", 0ul);
        CloseHandle(h);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    return std::make_unique<SerialPort>(h, std::move(description), settings);
}

}  // namespace lqrxport
