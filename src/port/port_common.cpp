// What every port shares on every host: time-outs, the error line, the
// progress bar, the checks of serial settings and the device lists.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "lqrx_port.h"
#include "port/port_core.h"
#include "port/printer_text.h"

namespace lqrxport {

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int Deadline::PollMs() const {
    if (!bounded_) return -1;
    int64_t left = at_ - NowMs();
    if (left <= 0) return 0;
    return left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left);
}

namespace {
int64_t NonNegative(int v) { return v > 0 ? v : 0; }
}  // namespace

Deadline WriteDeadline(const Timeouts& t, unsigned length) {
    int64_t multiplier = NonNegative(t.write_multiplier), constant = NonNegative(t.write_constant);
    if (multiplier == 0 && constant == 0) return Deadline::None();
    return Deadline::In(multiplier * length + constant);
}

int64_t StallLimitMs(const Timeouts& t) {
    if (t.write_constant > 0) return t.write_constant;
    return t.write_multiplier > 0 ? kDefaultWaitMs : -1;
}

int64_t ReadTotalMs(const Timeouts& t, unsigned room) {
    return NonNegative(t.read_multiplier) * room + NonNegative(t.read_constant);
}

int64_t WriteBudget::LeftMs() const {
    int64_t left = deadline_.bounded() ? deadline_.PollMs() : -1;
    if (stall_ >= 0) {
        const int64_t quiet = last_progress_ + stall_ - NowMs();
        if (left < 0 || quiet < left) left = quiet > 0 ? quiet : 0;
    }
    return left;
}

void ReportLine(const Settings& settings, const std::string& port, const char* what, const char* detail) {
    if (!settings.error_dialog) return;
    // A name of any length (a path, a connection text) keeps the line short:
    // its first kMaxNamed bytes, "..." where the rest is left out.
    constexpr std::size_t kMaxNamed = 200;
    const int named = static_cast<int>(port.size() < kMaxNamed ? port.size() : kMaxNamed);
    const char* more = port.size() > kMaxNamed ? "..." : "";
    if (detail)
        std::fprintf(stderr, "lqrxport: %.*s%s: %s: %s\n", named, port.data(), more, what, detail);
    else
        std::fprintf(stderr, "lqrxport: %.*s%s: %s\n", named, port.data(), more, what);
}

Progress::Progress(const Settings& settings, unsigned short label, unsigned total)
    : enabled_(settings.process_dialog && StderrIsTerminal()), label_(label), total_(total) {
    if (enabled_) start_ = NowMs();
}

Progress::~Progress() {
    if (shown_) Show(sent_, true);
}

void Progress::Show(unsigned sent, bool last) {
    sent_ = sent;
    int64_t now = NowMs();
    if (!last) {
        if (now - start_ < 500) return;
        if (shown_ && now - last_draw_ < 100 && sent != total_) return;
    }
    shown_ = true;
    last_draw_ = now;
    constexpr int kWidth = 30;
    int filled = total_ ? static_cast<int>(uint64_t{sent} * kWidth / total_) : kWidth;
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\rlabel %u: %u of %u bytes [%s]%s", static_cast<unsigned>(label_), sent, total_, bar,
                 last ? "\n" : "");
    std::fflush(stderr);
}

int CheckSerial(const SerialSettings& s) {
    bool ok = s.baud_index >= 0 && s.baud_index < kBaudIndexes &&
              (s.byte_size == 0 || s.byte_size == 7 || s.byte_size == 8) &&
              s.parity >= 0 && s.parity <= 2 && (s.stop_bits == 0 || s.stop_bits == 2) && (s.dsr == 0 || s.dsr == 1) &&
              (s.cts == 0 || s.cts == 1) && (s.xon_xoff == 0 || s.xon_xoff == 1);
    return ok ? LQRX_PORT_OK : LQRX_PORT_BAD_SETTING;
}

namespace {

// The last list `Scan` found; scanned on first use. Several threads may ask
// at once: the scan runs outside the lock (a DNS-SD browse takes a while),
// the lock only copies the list out or puts a new one in, so each caller
// holds a list of its own that no other thread's scan changes.
template <std::vector<Device> (*Scan)()>
DeviceList Cached(bool rescan) {
    static std::mutex mutex;
    static DeviceList list;
    static bool scanned = false;
    if (!rescan) {
        std::lock_guard<std::mutex> lock(mutex);
        if (scanned) return list;
    }
    DeviceList found = Scan();
    std::lock_guard<std::mutex> lock(mutex);
    list = found;
    scanned = true;
    return found;
}

}  // namespace

DeviceList UsbPrinters(bool rescan) { return Cached<ScanUsbPrinters>(rescan); }
DeviceList NetPrinters(bool rescan) { return Cached<FindNetPrinters>(rescan); }

bool NetworkAddress(const char* name, const Settings& settings, std::string* address, int* error) {
    if (name[0] != '#') {
        *address = name;
        return true;
    }
    // Printer N of the network printer list, for connection texts too long
    // for the 20 bytes of PortNetName.
    char* end = nullptr;
    long n = std::strtol(name + 1, &end, 10);
    const DeviceList list = NetPrinters(false);
    if (!end || *end || n < 1 || static_cast<std::size_t>(n) > list.size()) {
        ReportLine(settings, std::string("network printer ") + name, "no such printer in the list", nullptr);
        *error = LQRX_PORT_NOT_AVAILABLE;
        return false;
    }
    *address = list[static_cast<std::size_t>(n - 1)].path;
    return true;
}

bool UsbListNumber(const char* name, const Settings& settings, std::optional<Device>* device, int* error) {
    long n = 0;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        if (n <= 1000000) n = n * 10 + (*c - '0');  // beyond any list: stays beyond
    }
    const DeviceList list = UsbPrinters(false);
    if (n < 1 || static_cast<std::size_t>(n) > list.size()) {
        ReportLine(settings, std::string("USB printer ") + name, "no such printer in the USB list", nullptr);
        *error = LQRX_PORT_NOT_AVAILABLE;
        device->reset();
        return true;
    }
    *device = list[static_cast<std::size_t>(n - 1)];
    return true;
}

std::unique_ptr<Port> OpenUsbPort(const char* name, const Settings& settings, int* error) {
    if (!name || !*name) {
        *error = LQRX_PORT_NO_NAME;
        return nullptr;
    }
    // A device number (1 first) of the USB list, or a device path.
    std::optional<Device> found;
    if (!UsbListNumber(name, settings, &found, error)) return OpenDevicePort(name, "USB printer", settings, error);
    if (!found) return nullptr;
    return OpenDevicePort(found->path.c_str(), ("USB printer " + found->name + ",").c_str(), settings, error);
}

}  // namespace lqrxport
