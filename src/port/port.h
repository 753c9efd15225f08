// The POSIX side of the default port library: descriptors, SIGPIPE and the
// errno texts of failures.
#pragma once

#include <signal.h>

#include <string>

#include "port/port_core.h"

namespace lqrxport {

// With the error dialog on: one line on standard error naming the port,
// what failed and the errno text (none when err is 0).
void ReportFailure(const Settings& settings, const std::string& port, const char* what, int err);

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

// A node below LQRX_DEV_ROOT (default /dev).
std::string DevicePath(const std::string& node);

// Opens a device path for writing (and reading where the device allows),
// non-blocking: a FIFO needs a reader, a device must exist. -1 with *err.
int OpenDevice(const char* path, int* err);

}  // namespace lqrxport
