// Selection 11: USB printers of the USB printer class, as the kernel's usblp
// driver presents them: /sys/class/usbmisc/lpN for each, its node
// /dev/usb/lpN. The name is "manufacturer model" from the printer's IEEE
// 1284 device ID, else its USB product string, else "USB printer lpN".
// LQRX_SYSFS_ROOT and LQRX_DEV_ROOT move /sys and /dev (for tests).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "lqrx_port.h"
#include "port/port.h"
#include "port/printer_text.h"

namespace lqrxport {

namespace {

std::string Root(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value && *value ? value : fallback;
}

// The first bytes of a small file (a sysfs attribute); empty when unreadable.
std::string ReadAttribute(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    char buffer[4096];
    std::size_t got = 0;
    while (got < sizeof buffer) {
        ssize_t n = read(fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    return std::string(buffer, got);
}

// N of "lpN", or -1.
long LpNumber(const char* entry) {
    if (entry[0] != 'l' || entry[1] != 'p' || !entry[2]) return -1;
    long n = 0;
    for (const char* c = entry + 2; *c; ++c) {
        if (*c < '0' || *c > '9' || n > 100000) return -1;
        n = n * 10 + (*c - '0');
    }
    return n;
}

}  // namespace

std::vector<Device> ScanUsbPrinters() {
    const std::string sys = Root("LQRX_SYSFS_ROOT", "/sys");
    const std::string dev = Root("LQRX_DEV_ROOT", "/dev");
    const std::string classdir = sys + "/class/usbmisc";
    std::vector<long> numbers;
    if (DIR* d = opendir(classdir.c_str())) {
        while (dirent* e = readdir(d)) {
            long n = LpNumber(e->d_name);
            if (n >= 0 && numbers.size() < 1024) numbers.push_back(n);
        }
        closedir(d);
    }
    std::sort(numbers.begin(), numbers.end());
    std::vector<Device> found;
    for (long n : numbers) {
        const std::string lp = "lp" + Decimal(n);
        const std::string base = classdir + "/" + lp + "/device/";
        std::string name = DeviceIdName(ReadAttribute(base + "ieee1284_id"));
        if (name.empty()) name = CleanName(ReadAttribute(base + "../product"));
        if (name.empty()) name = "USB printer " + lp;
        found.push_back({name, dev + "/usb/" + lp});
    }
    return found;
}

}  // namespace lqrxport
