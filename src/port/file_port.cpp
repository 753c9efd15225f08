// Selection 0: a file, or standard output for "-".
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "lqrx_port.h"
#include "port/port.h"

namespace lqrxport {

namespace {

class FilePort final : public Port {
public:
    FilePort(int fd, bool owned, std::string path, const Settings& settings)
        : fd_(fd), owned_(owned), path_(std::move(path)), settings_(settings) {}
    ~FilePort() override {
        if (owned_) close(fd_);
    }

    unsigned Write(const unsigned char* bytes, unsigned length, unsigned short) override {
        // On standard output the application's own buffered output goes
        // first, so that the stream keeps the order of the calls.
        if (!owned_ && fd_ == STDOUT_FILENO) std::fflush(stdout);
        // A pipe or FIFO whose reader has gone is a failed write, not the
        // end of the application.
        SigpipeGuard guard;
        unsigned done = 0;
        while (done < length) {
            ssize_t n = write(fd_, bytes + done, length - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ReportFailure(settings_, "file " + path_, "write failed", n < 0 ? errno : ENOSPC);
                break;
            }
            done += static_cast<unsigned>(n);
        }
        return done;
    }

    unsigned Read(unsigned char*, unsigned) override { return 0; }

private:
    int fd_;
    bool owned_;
    std::string path_;
    const Settings& settings_;
};

}  // namespace

std::unique_ptr<Port> OpenFilePort(const char* path, const Settings& settings, int* error) {
    if (!path || !*path) {
        *error = LQRX_PORT_NO_NAME;
        return nullptr;
    }
    if (std::strcmp(path, "-") == 0) return std::make_unique<FilePort>(STDOUT_FILENO, false, "-", settings);
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        ReportFailure(settings, std::string("file ") + path, "cannot open", errno);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    return std::make_unique<FilePort>(fd, true, path, settings);
}

}  // namespace lqrxport
