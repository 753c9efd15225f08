// BMP files on Windows. InputFile keeps its handle in the int of the
// interface (a kernel handle has 32 significant bits: HandleToLong). Only
// disk files are opened for reading: a pipe or a device is refused at once,
// so that reading never waits.
#include "platform/picture_files.h"

#include <windows.h>

#include <string>

#include "platform/win32/last_error.h"
#include "platform/win32/wide_text.h"

namespace lqrx::platform {

namespace {

// One call's count is a 32-bit DWORD: on a 64-bit host an uncut count of 4 GiB would become 0.
constexpr std::size_t kMaxTransfer = 1u << 30;

HANDLE HandleOf(int fd) { return LongToHandle(fd); }

bool WriteAll(HANDLE h, const void* bytes, std::size_t count) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        const DWORD ask = static_cast<DWORD>(count < kMaxTransfer ? count : kMaxTransfer);
        DWORD written = 0;
        // A write that succeeds but moves nothing counts as a failure; otherwise the loop would
        // never end.
        if (!WriteFile(h, p, ask, &written, nullptr) || written == 0) return false;
        p += written;
        count -= written;
    }
    return true;
}

}  // namespace

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const char* path) {
    // Whatever was open goes first, so a failed Open leaves the object closed, with fd_ and
    // length_ at -1.
    Close();
    std::wstring wide;
    if (!win32::WidePath(path, wide)) return false;
    // All sharing is granted, so others may still write, rename or delete the file; length_ is
    // therefore its size at opening only.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        win32::SetErrnoFromLastError();
        return false;
    }
    LARGE_INTEGER size{};
    const long value = HandleToLong(h);
    // A negative value is refused because fd_ < 0 means closed: Close would skip such a handle and
    // leak it.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart < 0 || value < 0) {
        CloseHandle(h);
        win32::SetErrnoNotAFile();
        return false;
    }
    fd_ = static_cast<int>(value);
    length_ = static_cast<int64_t>(size.QuadPart);
    return true;
}

void InputFile::Close() {
    if (fd_ >= 0) CloseHandle(HandleOf(fd_));
    fd_ = -1;
    length_ = -1;
}

// Goes on until `count` bytes have arrived, as one ReadFile may give fewer. End of file and a read
// error both end the loop, so either shows only as a result below `count`.
std::size_t InputFile::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t left = count - done;
        const DWORD ask = static_cast<DWORD>(left < kMaxTransfer ? left : kMaxTransfer);
        DWORD got = 0;
        if (!ReadFile(HandleOf(fd_), out + done, ask, &got, nullptr) || got == 0) break;
        done += got;
    }
    return done;
}

bool InputFile::Seek(uint64_t offset) {
    // A larger offset would turn negative in the signed LONGLONG.
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    LARGE_INTEGER at{};
    // A position past the end is accepted too; a Read from there returns 0.
    return SetFilePointerEx(HandleOf(fd_), to, &at, FILE_BEGIN) && at.QuadPart == to.QuadPart;
}

bool WriteFileParts(const char* path, const void* first, std::size_t first_count, const void* second,
                    std::size_t second_count) {
    std::wstring wide;
    if (!win32::WidePath(path, wide)) return false;
    // CREATE_ALWAYS empties an existing file at once, before the first part is written.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // The parts land back to back, the second only when the first was written in full.
    const bool ok = GetFileType(h) == FILE_TYPE_DISK && WriteAll(h, first, first_count) &&
                    WriteAll(h, second, second_count);
    // CloseHandle stands first so that the handle is closed even when a write failed; a failing
    // close also makes the result false.
    return CloseHandle(h) && ok;
}

}  // namespace lqrx::platform
