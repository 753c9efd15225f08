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

#include "platform/platform.h"

namespace lqrx::platform {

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
    // One block of the file's size. A file that has more than its size said
    // (it grew, or it is a /proc file of size 0) is read on in growing
    // steps, never past `limit`.
    std::size_t room = static_cast<std::size_t>(st.st_size);
    auto* data = static_cast<unsigned char*>(allocate(room));
    if (!data) {
        close(fd);
        return ReadResult::NoMemory;
    }
    auto fail = [&](ReadResult result) {
        release(data);
        close(fd);
        return result;
    };
    std::size_t used = 0;
    for (;;) {
        if (used == room) {
            // Full: a probe read tells whether the file has more before
            // anything is reallocated.
            unsigned char probe[4096];
            ssize_t n = read(fd, probe, sizeof probe);
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) break;
            if (n < 0) return fail(ReadResult::CannotOpen);
            const std::size_t got = static_cast<std::size_t>(n);
            if (got > limit - used) return fail(ReadResult::TooLarge);
            std::size_t bigger = room > limit / 2 ? limit : std::max<std::size_t>(room * 2, 8192);
            bigger = std::min(std::max(bigger, used + got), limit);
            auto* grown = static_cast<unsigned char*>(allocate(bigger));
            if (!grown) return fail(ReadResult::NoMemory);
            if (used) std::memcpy(grown, data, used);
            std::memcpy(grown + used, probe, got);
            used += got;
            release(data);
            data = grown;
            room = bigger;
            continue;
        }
        ssize_t n = read(fd, data + used, room - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(ReadResult::CannotOpen);
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    close(fd);
    *block = data;
    *length = used;
    return ReadResult::Ok;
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

void* LoadLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

bool DirectoryOfCode(const void* address, char* out, std::size_t room) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return false;
    const char* slash = std::strrchr(info.dli_fname, '/');
    if (!slash) return false;
    std::size_t n = static_cast<std::size_t>(slash - info.dli_fname) + 1;
    if (n >= room) return false;
    std::memcpy(out, info.dli_fname, n);
    out[n] = '\0';
    return true;
}

}  // namespace lqrx::platform
