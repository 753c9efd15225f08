// The shared code describes a failed open by errno, as the C library sets it
// on POSIX hosts; the Win32 calls say why in GetLastError. These map the one
// onto the other where a Win32 open fails.
#pragma once

#include <windows.h>

#include <cerrno>

namespace lqrx::platform::win32 {

inline int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

// errno from the calling thread's last Win32 error.
inline void SetErrnoFromLastError() { errno = ErrnoOf(GetLastError()); }

// A path that opened but is no file to read (a directory, a device, a pipe):
// errno 0, which the messages describe as "not a regular file".
inline void SetErrnoNotAFile() { errno = 0; }

}  // namespace lqrx::platform::win32
