// Selection 0: a file, or standard output for "-".
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lqrx_port.h"
#include "port/port.h"

namespace lqrxport {

namespace {

class FilePort final : public Port {
public:
    FilePort(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~FilePort() override {
        if (owned_) close(fd_);
    }

    unsigned Write(const unsigned char* bytes, unsigned length) override {
        unsigned done = 0;
        while (done < length) {
            ssize_t n = write(fd_, bytes + done, length - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<unsigned>(n);
        }
        return done;
    }

    unsigned Read(unsigned char*, unsigned) override { return 0; }

private:
    int fd_;
    bool owned_;
};

}  // namespace

std::unique_ptr<Port> OpenFilePort(const char* path, const Settings&, int* error) {
    if (!path || !*path) {
        *error = LQRX_PORT_NO_NAME;
        return nullptr;
    }
    if (std::strcmp(path, "-") == 0) return std::make_unique<FilePort>(STDOUT_FILENO, false);
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    return std::make_unique<FilePort>(fd, true);
}

}  // namespace lqrxport
