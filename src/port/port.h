// The default port library: one open port at a time behind the C interface
// of lqrx_port.h. Each kind of port is a Port of its own file.
#pragma once

#include <signal.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port/printer_text.h"

namespace lqrxport {

struct Timeouts {
    int read_interval = 0;
    int read_multiplier = 0;
    int read_constant = 0;
    int write_multiplier = 0;
    int write_constant = 0;
};

// Serial line settings, as PortSetSerial takes them.
struct SerialSettings {
    int baud_index = 5;  // 9600, see kBaudRates in serial_port.cpp
    int byte_size = 8;   // 0 is 8
    int parity = 0;      // 0 none, 1 even, 2 odd
    int stop_bits = 0;   // 0 one, 2 two (1, one and a half, is refused)
    int dsr = 0;         // writes wait while DSR is off
    int cts = 0;         // RTS/CTS hardware flow control
    int xon_xoff = 0;    // XON/XOFF software flow control
};

struct Settings {
    Timeouts timeouts;
    bool error_dialog = true;
    bool process_dialog = true;
    SerialSettings serial;
};

class Port {
public:
    virtual ~Port() = default;
    // Bytes the port took, at most length. label is the label number, for
    // the progress display.
    virtual unsigned Write(const unsigned char* bytes, unsigned length, unsigned short label) = 0;
    // Bytes placed in buffer, at most room; 0 when nothing came.
    virtual unsigned Read(unsigned char* buffer, unsigned room) = 0;
    // Serial ports take new line settings; 0 when taken.
    virtual int ApplySerial(const SerialSettings&) { return 0; }
};

// ---- time ---------------------------------------------------------------

int64_t NowMs();

// A point in time a wait must not pass; "none" waits as long as it takes.
class Deadline {
public:
    static Deadline None() { return Deadline(); }
    static Deadline In(int64_t ms) {
        Deadline d;
        const int64_t now = NowMs();
        d.at_ = ms <= 0 ? now : ms > INT64_MAX - now ? INT64_MAX : now + ms;
        d.bounded_ = true;
        return d;
    }
    // The earlier of the two.
    Deadline Within(const Deadline& other) const {
        if (!other.bounded_) return *this;
        if (!bounded_ || other.at_ < at_) return other;
        return *this;
    }
    bool bounded() const { return bounded_; }
    bool Passed() const { return bounded_ && NowMs() >= at_; }
    // For poll(): -1 without a bound, else the milliseconds left (0 when passed).
    int PollMs() const;

private:
    int64_t at_ = 0;
    bool bounded_ = false;
};

// What a write constant of 0 stands for where a wait needs a bound of its
// own: connecting to a network printer, and the stall limit below.
constexpr int64_t kDefaultWaitMs = 30000;

// The write time-out of `length` bytes: multiplier x length + constant
// milliseconds; none when both are 0.
Deadline WriteDeadline(const Timeouts& t, unsigned length);
// How long a write may go without progress before it fails: the write
// constant; kDefaultWaitMs when only the multiplier is set; -1 (no limit of
// its own) when both are 0.
int64_t StallLimitMs(const Timeouts& t);
// The read time-out of `room` bytes, likewise; 0 (no wait) when both are 0.
int64_t ReadTotalMs(const Timeouts& t, unsigned room);

// ---- feedback -------------------------------------------------------------

// With the error dialog on: one line on standard error naming the port,
// what failed and the errno text (none when err is 0).
void ReportFailure(const Settings& settings, const std::string& port, const char* what, int err);

// The progress display of one write: with the process dialog on and
// standard error a terminal, a write that has taken half a second shows a
// one-line bar "label N: sent of total bytes", updated as bytes go out.
class Progress {
public:
    Progress(const Settings& settings, unsigned short label, unsigned total);
    ~Progress();
    void Update(unsigned sent) {
        if (enabled_) Show(sent, false);
    }

private:
    void Show(unsigned sent, bool last);
    bool enabled_ = false;
    bool shown_ = false;
    unsigned short label_;
    unsigned total_;
    unsigned sent_ = 0;
    int64_t start_ = 0;
    int64_t last_draw_ = 0;
};

// ---- descriptors ----------------------------------------------------------

// While it lives, SIGPIPE (a write to a pipe, FIFO or socket whose other end
// went away) is held back for this thread, and one raised meanwhile is taken
// away: it never ends the application. For writes that cannot pass
// MSG_NOSIGNAL (pipes, devices, libraries that send on their own).
class SigpipeGuard {
public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t old_;
    bool was_pending_ = false;
};

// Writes to a descriptor opened non-blocking, waiting for room until the
// write time-out of `length` bytes, and no longer than the stall limit
// without taking a byte; SIGPIPE of a pipe without reader is kept from the
// process. Returns the bytes written; *err is the errno of a failure
// (ETIMEDOUT for the time-out or the stall limit), 0 when all went.
unsigned WriteFd(int fd, const unsigned char* bytes, unsigned length, const Timeouts& t, Progress& progress,
                 int* err);
// Reads what comes within the read time-outs (see lqrx_port.h).
unsigned ReadFd(int fd, unsigned char* buffer, unsigned room, const Timeouts& t);

// A port on a descriptor of a device or FIFO: raw devices, parallel ports,
// USB printers, and the base of serial ports.
class DevicePort : public Port {
public:
    DevicePort(int fd, std::string description, const Settings& settings)
        : fd_(fd), description_(std::move(description)), settings_(settings) {}
    ~DevicePort() override;
    unsigned Write(const unsigned char* bytes, unsigned length, unsigned short label) override;
    unsigned Read(unsigned char* buffer, unsigned room) override;

protected:
    int fd_;
    std::string description_;
    const Settings& settings_;
};

// Opens a device path for writing (and reading where the device allows),
// non-blocking: a FIFO needs a reader, a device must exist. -1 with *err.
int OpenDevice(const char* path, int* err);

// ---- the ports ------------------------------------------------------------

// Each returns null with *error set (an LqrxPortResult) when it cannot open.
std::unique_ptr<Port> OpenFilePort(const char* path, const Settings& settings, int* error);
std::unique_ptr<Port> OpenDevicePort(const char* path, const char* kind, const Settings& settings, int* error);
std::unique_ptr<Port> OpenSerialPort(const char* path, const Settings& settings, int* error);
std::unique_ptr<Port> OpenUsbPort(const char* name, const Settings& settings, int* error);
std::unique_ptr<Port> OpenNetworkPort(const char* name, const Settings& settings, int* error);
std::unique_ptr<Port> OpenPrintQueuePort(const char* queue, const Settings& settings, int* error);

// Checks serial settings; 0 or LQRX_PORT_BAD_SETTING.
int CheckSerial(const SerialSettings& s);

// ---- device lists ---------------------------------------------------------

// The USB printers of sysfs (LQRX_SYSFS_ROOT, default /sys) with their
// nodes (LQRX_DEV_ROOT, default /dev).
std::vector<Device> ScanUsbPrinters();
// The network printers of LQRX_NET_PRINTERS, the printers files and DNS-SD.
std::vector<Device> FindNetPrinters();

// The last lists found; scanned on first use.
const std::vector<Device>& UsbPrinters(bool rescan);
const std::vector<Device>& NetPrinters(bool rescan);

}  // namespace lqrxport
