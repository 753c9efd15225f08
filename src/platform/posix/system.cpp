// The POSIX side of the platform layer.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/read_to_end.h"

namespace lqrx::platform {

const char kDefaultCommandLog[] = "/tmp/commandlog.dat";
const char kPortLibraryName[] = "liblqrxport.so";

uint64_t MonotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint32_t TickCount() { return static_cast<uint32_t>(MonotonicNanoseconds() / 1000000u); }

void SleepMilliseconds(unsigned ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int OpenCommandLog(const char* path) {
    // The log is opened relative to its folder, and neither the folder nor
    // the file may be a symbolic link; O_NONBLOCK keeps a FIFO planted at
    // the path from blocking the call. The checks below refuse anything but
    // a regular file of our own with no other name (a hard link would let
    // the records land in somebody else's file).
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (!*name) return -1;
    char folder[PATH_MAX];
    if (!slash) {
        std::memcpy(folder, ".", 2);
    } else if (slash == path) {
        std::memcpy(folder, "/", 2);
    } else {
        const std::size_t n = static_cast<std::size_t>(slash - path);
        if (n >= sizeof folder) return -1;
        std::memcpy(folder, path, n);
        folder[n] = '\0';
    }
#ifdef O_PATH
    constexpr int kFolderAccess = O_PATH;
#else
    constexpr int kFolderAccess = O_RDONLY;
#endif
    const int dir = open(folder, kFolderAccess | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return -1;
    const int fd = openat(dir, name, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    close(dir);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) {
        close(fd);
        return -1;
    }
    return fd;
}

void AppendAndClose(int handle, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = write(handle, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    close(handle);
}

namespace {
long long ReadFromDescriptor(void* file, unsigned char* buffer, std::size_t room) {
    const int fd = *static_cast<const int*>(file);
    for (;;) {
        const ssize_t n = read(fd, buffer, room);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}
}  // namespace

ReadResult ReadWholeFile(const char* path, std::size_t limit, void* (*allocate)(std::size_t),
                         void (*release)(void*), unsigned char** block, std::size_t* length) {
    *block = nullptr;
    *length = 0;
    // Without O_NONBLOCK a FIFO would block the open until a writer comes;
    // only regular files are read, so the flag changes nothing for them.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return ReadResult::CannotOpen;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return ReadResult::CannotOpen;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return ReadResult::NotRegularFile;
    }
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit) {
        close(fd);
        return ReadResult::TooLarge;
    }
    const ReadResult result = ReadToEnd(static_cast<std::size_t>(st.st_size), limit, allocate, release,
                                        ReadFromDescriptor, &fd, block, length);
    close(fd);
    return result;
}

std::FILE* OpenRecordFile(const char* path) {
    // Without O_NONBLOCK a FIFO would block the open until a writer comes.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}

void* LoadSharedLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

void* LoadSharedLibraryBeside(const void* address, const char* name) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return nullptr;
    const char* slash = std::strrchr(info.dli_fname, '/');
    if (!slash) return nullptr;
    std::string path(info.dli_fname, static_cast<std::size_t>(slash - info.dli_fname) + 1);
    path += name;
    return LoadSharedLibrary(path.c_str());
}

}  // namespace lqrx::platform
