// Selection 10: a raw device or FIFO; selections 1 to 3 (parallel ports) and
// USB printers open their nodes the same way.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lqrx_port.h"
#include "port/port.h"

namespace lqrxport {

std::string DevicePath(const std::string& node) {
    const char* root = std::getenv("LQRX_DEV_ROOT");
    return std::string(root && *root ? root : "/dev") + "/" + node;
}

std::string ParallelPortPath(int number) { return DevicePath("lp" + Decimal(static_cast<unsigned long>(number - 1))); }

std::unique_ptr<Port> OpenDevicePort(const char* path, const char* kind, const Settings& settings, int* error) {
    if (!path || !*path) {
        *error = LQRX_PORT_NO_NAME;
        return nullptr;
    }
    std::string description = std::string(kind) + " " + path;
    int err = 0;
    int fd = OpenDevice(path, &err);
    if (fd < 0) {
        ReportFailure(settings, description, "cannot open", err);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    return std::make_unique<DevicePort>(fd, std::move(description), settings);
}

}  // namespace lqrxport
