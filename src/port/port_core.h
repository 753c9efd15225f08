// The default port library: one open port at a time behind the C interface
// of lqrx_port.h. Each kind of port is a Port of its own file. What is
// declared here is the same on every host; port.h (POSIX) and
// win32/win_port.h add each host's own helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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

// The time a write has left: until its deadline, and no longer than the
// stall limit after its last progress.
class WriteBudget {
public:
    WriteBudget(const Deadline& deadline, const Timeouts& t)
        : deadline_(deadline), stall_(StallLimitMs(t)), last_progress_(NowMs()) {}
    void Progressed() { last_progress_ = NowMs(); }
    // Milliseconds left; -1 without a bound, 0 when the write must give up.
    int64_t LeftMs() const;

private:
    Deadline deadline_;
    int64_t stall_;
    int64_t last_progress_;
};

// ---- feedback -------------------------------------------------------------

// With the error dialog on: one line on standard error, "lqrxport: <port>:
// <what>[: <detail>]" (no detail when it is null). Each host has its own
// ReportFailure that gives the text of its error codes as the detail.
void ReportLine(const Settings& settings, const std::string& port, const char* what, const char* detail);

// Whether standard error is a terminal (a console), where the progress bar
// is shown.
bool StderrIsTerminal();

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

// ---- the ports ------------------------------------------------------------

// Each returns null with *error set (an LqrxPortResult) when it cannot open.
std::unique_ptr<Port> OpenFilePort(const char* path, const Settings& settings, int* error);
std::unique_ptr<Port> OpenDevicePort(const char* path, const char* kind, const Settings& settings, int* error);
std::unique_ptr<Port> OpenSerialPort(const char* path, const Settings& settings, int* error);
std::unique_ptr<Port> OpenUsbPort(const char* name, const Settings& settings, int* error);
std::unique_ptr<Port> OpenNetworkPort(const char* name, const Settings& settings, int* error);
std::unique_ptr<Port> OpenPrintQueuePort(const char* queue, const Settings& settings, int* error);

// The baud rates of PortSetSerial's baud index (see lqrx_port.h).
inline constexpr unsigned kBaudRateValues[] = {300,     600,     1200,    2400,    4800,    9600,    19200,   38400,
                                               57600,   115200,  230400,  460800,  500000,  576000,  921600,  1000000,
                                               1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000, 50,
                                               75,      110,     134,     150,     200};
inline constexpr int kBaudIndexes = static_cast<int>(sizeof kBaudRateValues / sizeof kBaudRateValues[0]);

// Checks serial settings; 0 or LQRX_PORT_BAD_SETTING.
int CheckSerial(const SerialSettings& s);

// What selections 1 to 3 and 4 to 6 open when no name is given: parallel
// port `number` and serial port `number` (1 first) of this host.
std::string ParallelPortPath(int number);
std::string SerialPortPath(int number);

// The "host[:port]" that selection 13 opens for `name`: the name itself, or
// for "#N" the address of printer N of the network printer list. False
// (with the failure reported and *error set) when there is no printer N.
bool NetworkAddress(const char* name, const Settings& settings, std::string* address, int* error);

// For selection 11: whether `name` is a device number of the USB list
// (digits only) and, when it is, the printer it names (empty when the list
// has no such printer; then the failure is reported and *error set).
bool UsbListNumber(const char* name, const Settings& settings, std::optional<Device>* device, int* error);

// ---- device lists ---------------------------------------------------------

// The USB printers of the host (on Linux those of sysfs, LQRX_SYSFS_ROOT,
// default /sys, with their nodes, LQRX_DEV_ROOT, default /dev).
std::vector<Device> ScanUsbPrinters();
// The network printers of LQRX_NET_PRINTERS, the printers files (and on
// Linux DNS-SD).
std::vector<Device> FindNetPrinters();

// The last lists found, scanned on first use (rescan: scanned now), each
// caller given a copy of its own. Safe to call from several threads.
using DeviceList = std::vector<Device>;
DeviceList UsbPrinters(bool rescan);
DeviceList NetPrinters(bool rescan);

}  // namespace lqrxport
