// Printers on the library's own ports, as PAPPL devices: every device of a
// printer opens a port of its own through the port library's handles (two
// printers never share one), and a write counts only what the port took
// (for a network printer: what its TCP acknowledged). The device lists are
// the library's: its network and USB printer lists, and the serial and
// parallel ports the port library opens by default.
#include <pappl/pappl.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app.h"
#include "device_uri.h"
#include "lqrx.h"
#include "lqrx_port.h"

namespace lqrxapp {
namespace {

// A write that makes no progress for this long fails (and connecting waits
// at most this long); the job then waits for the printer and sends again.
constexpr int kStallMs = 10000;
// How long a look at an offline printer may wait for it to connect.
constexpr int kProbeMs = 2000;

struct LibraryDevice {
    DeviceTarget target;
    LqrxPort* port = nullptr;
    bool open = false;
    int open_error = LQRX_PORT_OK;  // the last open's result, logged when it changes
};

std::mutex g_devices_mutex;
// The open devices of the library's schemes; never destroyed, as PAPPL's
// threads may still close theirs while the program exits.
std::set<pappl_device_t*>& g_devices = *new std::set<pappl_device_t*>;

LibraryDevice* Find(pappl_device_t* device) {
    std::lock_guard<std::mutex> lock(g_devices_mutex);
    return g_devices.count(device) != 0 ? static_cast<LibraryDevice*>(papplDeviceGetData(device)) : nullptr;
}

void Configure(LqrxPort* port, const DeviceTarget& target, int stall_ms) {
    PortSetDialogsHandle(port, 0, 0);
    // A write may take twice the time of ten bits a byte on a serial line,
    // a millisecond a byte elsewhere, and fails sooner when it stalls.
    int per_byte = 1;
    if (target.kind == PortKind::kSerial)
        per_byte = int(std::max(1L, 2 * 10 * 1000 / kBaudRates[target.serial.baud_index]));
    PortSetTimeoutsHandle(port, 0, 0, 0, per_byte, stall_ms);
}

int OpenPort(LqrxPort* port, const DeviceTarget& target) {
    if (target.kind == PortKind::kSerial) {
        const SerialSettings& s = target.serial;
        const int rc = PortSetSerialHandle(port, s.baud_index, s.byte_size, s.parity, s.stop_bits, s.dsr, s.cts,
                                           s.xon_xoff);
        if (rc != LQRX_PORT_OK) return rc;
    }
    return PortOpenHandle(port, target.selection, target.name.c_str(), 0, 0, 0, 0, 0, 0, 0, 1);
}

unsigned Take(pappl_device_t* device, LibraryDevice& d, const unsigned char* bytes, unsigned length,
              unsigned short label) {
    if (!d.open) {
        const int rc = OpenPort(d.port, d.target);
        if (rc != d.open_error && rc != LQRX_PORT_OK)
            papplDeviceError(device, "The port %s does not open (port library result %d).", d.target.name.c_str(), rc);
        d.open_error = rc;
        if (rc != LQRX_PORT_OK) return 0;
        d.open = true;
    }
    const int n = PortWriteHandle(d.port, label, length, bytes, d.target.kind == PortKind::kParallel ? 1 : 0);
    const unsigned taken = n < 0 || unsigned(n) > length ? 0 : unsigned(n);
    if (taken < length && d.target.kind != PortKind::kFile) {
        // The next write opens the port anew: a new connection, a printer
        // plugged in again. A file stays open: opening it empties it.
        PortCloseHandle(d.port);
        d.open = false;
    }
    return taken;
}

bool OpenDevice(pappl_device_t* device, const char* uri, const char*) {
    auto d = std::make_unique<LibraryDevice>();
    std::string why;
    if (!ParseDeviceUri(uri != nullptr ? uri : "", d->target, why)) {
        papplDeviceError(device, "%s", why.c_str());
        return false;
    }
    d->port = PortNewHandle();
    if (d->port == nullptr) {
        papplDeviceError(device, "No memory for a port.");
        return false;
    }
    Configure(d->port, d->target, kStallMs);
    // The port opens at the first write, where the job waits for a printer
    // that is away: PAPPL opens devices holding its printer's lock, which
    // a connection that takes its time would keep from every request.
    papplDeviceSetData(device, d.get());
    std::lock_guard<std::mutex> lock(g_devices_mutex);
    g_devices.insert(device);
    d.release();
    return true;
}

void CloseDevice(pappl_device_t* device) {
    LibraryDevice* d = Find(device);
    {
        std::lock_guard<std::mutex> lock(g_devices_mutex);
        g_devices.erase(device);
    }
    if (d == nullptr) return;
    PortFreeHandle(d->port);
    delete d;
}

ssize_t ReadDevice(pappl_device_t* device, void* buffer, size_t bytes) {
    LibraryDevice* d = Find(device);
    if (d == nullptr || !d->open) return -1;
    return PortReadHandle(d->port, static_cast<unsigned char*>(buffer), unsigned(std::min<size_t>(bytes, UINT_MAX)));
}

ssize_t WriteDevice(pappl_device_t* device, const void* buffer, size_t bytes) {
    LibraryDevice* d = Find(device);
    if (d == nullptr) return -1;
    const unsigned length = unsigned(std::min<size_t>(bytes, UINT_MAX));
    const unsigned taken = Take(device, *d, static_cast<const unsigned char*>(buffer), length, 1);
    return taken == 0 ? -1 : ssize_t(taken);
}

// The library's device lists are read by one thread at a time: they act
// on the process's default job.
std::mutex g_list_mutex;

std::vector<std::string> Lines(const std::vector<char>& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\0') break;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// One of the library's device lists, a name a line, read with its length
// and list functions: false when it is empty or could not be read.
template <typename Length, typename List>
bool ReadList(Length length_of, List list, std::vector<std::string>& lines) {
    const int length = length_of();
    if (length <= 0) return false;
    std::vector<char> names(std::size_t(length) + 1);
    if (list(names.data()) != LQRX_OK) return false;
    lines = Lines(names);
    return true;
}

bool ListNetwork(pappl_device_cb_t cb, void* data, pappl_deverror_cb_t, void*) {
    std::lock_guard<std::mutex> lock(g_list_mutex);
    std::vector<std::string> lines;
    if (!ReadList(K_GetNetPrinterBufferLen, K_EnumNetPrinter, lines)) return false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        char address[1024] = "";
        PortNetName(int(i), address, sizeof address);
        if (address[0] == '\0' || address[0] == '#') continue;
        const std::string uri = std::string(kTcpScheme) + "://" + address;
        const std::string info = "LQRX " + lines[i] + " (" + address + ")";
        if (cb(info.c_str(), uri.c_str(), nullptr, data)) return true;
    }
    return false;
}

bool ListUsb(pappl_device_cb_t cb, void* data, pappl_deverror_cb_t, void*) {
    std::lock_guard<std::mutex> lock(g_list_mutex);
    std::vector<std::string> lines;
    if (!ReadList(K_GetUSBBufferLen, K_EnumUSB, lines)) return false;
    const std::size_t count = lines.size();
    for (std::size_t n = 1; n <= count; ++n) {
        char name[1024] = "", path[1024] = "";
        int name_room = int(sizeof name), path_room = int(sizeof path);
        if (K_GetUSBDeviceInfo(int(n), name, &name_room, path, &path_room) != LQRX_OK || path[0] != '/') continue;
        const std::string uri = std::string(kUsbScheme) + ":" + path;
        const std::string info = std::string("LQRX ") + name + " (USB)";
        if (cb(info.c_str(), uri.c_str(), nullptr, data)) return true;
    }
    return false;
}

// The ports of the port library's own numbers: /dev/ttyS0..2 (selections
// 4 to 6) and /dev/lp0..2 (1 to 3), where the host has them.
bool ListNumbered(const char* node, const char* scheme, const char* what, pappl_device_cb_t cb, void* data) {
    const char* root = std::getenv("LQRX_DEV_ROOT");
    const std::string dev = root != nullptr && *root ? root : "/dev";
    for (int i = 0; i < 3; ++i) {
        const std::string path = dev + "/" + node + std::to_string(i);
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
        const std::string uri = std::string(scheme) + ":" + path;
        const std::string info = std::string("LQRX printer on ") + what + " " + std::to_string(i + 1) + " (" + path + ")";
        if (cb(info.c_str(), uri.c_str(), nullptr, data)) return true;
    }
    return false;
}

bool ListSerial(pappl_device_cb_t cb, void* data, pappl_deverror_cb_t, void*) {
    return ListNumbered("ttyS", kSerialScheme, "serial port", cb, data);
}

bool ListParallel(pappl_device_cb_t cb, void* data, pappl_deverror_cb_t, void*) {
    return ListNumbered("lp", kParallelScheme, "parallel port", cb, data);
}

bool NoDevice(const char*, const char*, const char*, void*) { return false; }

bool PrintDevice(const char* info, const char* uri, const char* id, void* verbose) {
    // As PAPPL's own "devices" prints them.
    std::puts(uri);
    if (verbose != nullptr && info != nullptr) std::printf("    %s\n", info);
    if (verbose != nullptr && id != nullptr) std::printf("    %s\n", id);
    return false;
}

void PrintError(const char* message, void*) { std::printf("lqrx-printer-app: %s\n", message); }

}  // namespace

void RegisterDeviceSchemes() {
    // PAPPL adds its own schemes (socket, usb, ...) only while it has none:
    // a list of no types adds them before ours.
    papplDeviceList(0, NoDevice, nullptr, nullptr, nullptr);
    papplDeviceAddScheme(kTcpScheme, PAPPL_DEVTYPE_CUSTOM_NETWORK, ListNetwork, OpenDevice, CloseDevice, ReadDevice,
                         WriteDevice, nullptr, nullptr);
    papplDeviceAddScheme(kUsbScheme, PAPPL_DEVTYPE_CUSTOM_LOCAL, ListUsb, OpenDevice, CloseDevice, ReadDevice,
                         WriteDevice, nullptr, nullptr);
    papplDeviceAddScheme(kSerialScheme, PAPPL_DEVTYPE_CUSTOM_LOCAL, ListSerial, OpenDevice, CloseDevice, ReadDevice,
                         WriteDevice, nullptr, nullptr);
    papplDeviceAddScheme(kParallelScheme, PAPPL_DEVTYPE_CUSTOM_LOCAL, ListParallel, OpenDevice, CloseDevice,
                         ReadDevice, WriteDevice, nullptr, nullptr);
    papplDeviceAddScheme(kFileScheme, PAPPL_DEVTYPE_FILE, nullptr, OpenDevice, CloseDevice, ReadDevice, WriteDevice,
                         nullptr, nullptr);
}

int DevicesCommand(int argc, char* argv[]) {
    if (argc < 2 || std::strcmp(argv[1], "devices") != 0) return -1;
    bool verbose = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") != 0 || i + 1 >= argc) return -1;  // PAPPL's own, for its messages
        const std::string option = argv[++i];
        if (option.compare(0, 7, "verbose") != 0 || (option.size() > 7 && option[7] != '=')) return -1;
        verbose = true;
    }
    // LQRX_DNSSD=0: no discovery by multicast or broadcast (DNS-SD, SNMP),
    // as in the library's own network list.
    pappl_devtype_t types = PAPPL_DEVTYPE_ALL;
    if (const char* dnssd = std::getenv("LQRX_DNSSD"); dnssd != nullptr && std::strcmp(dnssd, "0") == 0)
        types &= ~pappl_devtype_t(PAPPL_DEVTYPE_DNS_SD | PAPPL_DEVTYPE_SNMP);
    papplDeviceList(types, PrintDevice, verbose ? &verbose : nullptr, PrintError, nullptr);
    return 0;
}

bool DeviceUriAccepted(const char* uri) {
    if (uri == nullptr || std::strncmp(uri, "lqrx-", 5) != 0) return true;
    DeviceTarget target;
    std::string why;
    return ParseDeviceUri(uri, target, why);
}

bool WaitsForPrinter(pappl_device_t* device) {
    const LibraryDevice* d = Find(device);
    return d != nullptr && d->target.kind != PortKind::kFile;
}

unsigned WriteTaken(pappl_device_t* device, const unsigned char* bytes, unsigned length, unsigned short label) {
    if (LibraryDevice* d = Find(device)) return Take(device, *d, bytes, length, label);
    // PAPPL's own devices keep small writes in a buffer whose flush drops
    // its error: the write is flushed at once, and what counts is what the
    // device's write callback reported written.
    papplDeviceFlush(device);
    pappl_devmetrics_t before{}, after{};
    papplDeviceGetMetrics(device, &before);
    const ssize_t n = papplDeviceWrite(device, bytes, length);
    papplDeviceFlush(device);
    papplDeviceGetMetrics(device, &after);
    if (n < 0 || after.write_bytes < before.write_bytes) return 0;
    return unsigned(std::min<size_t>(after.write_bytes - before.write_bytes, length));
}

bool ProbeDevice(const char* uri) {
    DeviceTarget target;
    std::string why;
    if (uri == nullptr || !ParseDeviceUri(uri, target, why) || target.kind == PortKind::kFile) return false;
    LqrxPort* port = PortNewHandle();
    if (port == nullptr) return false;
    Configure(port, target, kProbeMs);
    const bool open = OpenPort(port, target) == LQRX_PORT_OK;
    PortFreeHandle(port);
    return open;
}

}  // namespace lqrxapp
