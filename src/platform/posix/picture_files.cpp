#include "platform/picture_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lqrx::platform {

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const char* path) {
    Close();
    // O_NONBLOCK: opening a FIFO does not wait for a writer, and a file that
    // is not a regular one (a pipe, a device) stays non-blocking, so that
    // reading it takes what is there and never waits for more.
    fd_ = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st {};
    if (fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        Close();
        return false;
    }
    if (S_ISREG(st.st_mode)) length_ = static_cast<int64_t>(st.st_size);
    return true;
}

void InputFile::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    length_ = -1;
}

std::size_t InputFile::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = read(fd_, out + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the end, an error, or nothing there yet (EAGAIN)
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool InputFile::Seek(uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
    return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

namespace {
bool WriteAll(int fd, const void* bytes, std::size_t count) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        ssize_t n = write(fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

bool WriteFileParts(const char* path, const void* first, std::size_t first_count, const void* second,
                    std::size_t second_count) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, first, first_count) && WriteAll(fd, second, second_count);
    return close(fd) == 0 && ok;
}

}  // namespace lqrx::platform
