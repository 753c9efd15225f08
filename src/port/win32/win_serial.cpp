// Selections 4 to 6 and PortOpenNumber: serial ports ("\\.\COMn").
//
// PortSetSerial's settings become the line's DCB: baud rate, byte size,
// parity, stop bits, DSR 1: output waits while DSR is off (fOutxDsrFlow),
// CTS 1: RTS/CTS handshake, XON/XOFF 1: software flow control both ways.
// The settings are read back after they are set: a line that does not hold
// them refuses them and keeps its old ones.
//
// The write time-outs become the line's COMMTIMEOUTS: the write total per
// byte and constant, as the driver applies them to each piece, within the
// write time-out and the stall limit of the whole write. Reads take what
// the driver holds (COMMTIMEOUTS "return at once") and wait for the rest as
// the POSIX port does (see SerialPort::Read): drivers differ in how they
// keep read intervals, Wine's overlapped reads keep none.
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

    // Reads what has come, and waits for more within the read time-outs as
    // the POSIX port does: the read total for the first byte, then the
    // interval for each next one (none: it returns with what came).
    unsigned Read(unsigned char* buffer, unsigned room) override {
        const Timeouts& t = settings_.timeouts;
        const Deadline deadline = Deadline::In(ReadTotalMs(t, room));
        const int64_t interval = t.read_interval > 0 ? t.read_interval : 0;
        unsigned got = 0;
        int64_t last_byte = 0;
        while (got < room) {
            DWORD errors = 0;
            COMSTAT status{};
            if (!ClearCommError(handle_, &errors, &status)) break;
            if (status.cbInQue > 0) {
                const unsigned want = status.cbInQue < room - got ? status.cbInQue : room - got;
                const unsigned n = TakeWaiting(buffer + got, want);
                if (n == 0) break;
                got += n;
                last_byte = NowMs();
                continue;
            }
            int64_t wait = deadline.PollMs();
            if (got > 0) {
                if (interval == 0) break;
                const int64_t quiet = last_byte + interval - NowMs();
                if (quiet < wait) wait = quiet;
            }
            if (wait <= 0) break;
            Sleep(static_cast<DWORD>(wait < kPollMs ? wait : kPollMs));
        }
        return got;
    }

private:
    static constexpr int64_t kPollMs = 2;

    // Reads `want` bytes the driver holds already: the line's read time-outs
    // say "return at once", and the wait is bounded besides.
    unsigned TakeWaiting(unsigned char* buffer, unsigned want) {
        COMMTIMEOUTS c{};
        GetCommTimeouts(handle_, &c);
        c.ReadIntervalTimeout = MAXDWORD;
        c.ReadTotalTimeoutMultiplier = c.ReadTotalTimeoutConstant = 0;
        SetCommTimeouts(handle_, &c);
        OVERLAPPED ov{};
        ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!ov.hEvent) return 0;
        DWORD n = 0, err = 0;
        if (ReadFile(handle_, buffer, want, nullptr, &ov) || GetLastError() == ERROR_IO_PENDING)
            n = Finish(&ov, 1000, &err);
        CloseHandle(ov.hEvent);
        return n;
    }
};

}  // namespace

std::string SerialPortPath(int number) { return "\\\\.\\COM" + Decimal(static_cast<unsigned long>(number)); }

std::unique_ptr<Port> OpenSerialPort(const char* path, const Settings& settings, int* error) {
    std::string description = std::string("serial port ") + path;
    DWORD err = 0;
    HANDLE h = OpenDeviceHandle(path, &err, 0);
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
