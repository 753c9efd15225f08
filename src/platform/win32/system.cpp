// The Win32 side of the platform layer: clocks, files, the command log and
// the loading of libraries. Narrow paths are in the ANSI code page, as the
// narrow Win32 calls take them; every file is opened with the wide calls.
// Only disk files are read: a pipe, a console or another device is refused
// before anything is read, so that nothing waits for a writer.
#include <windows.h>

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>

#include "platform/platform.h"
#include "platform/read_to_end.h"
#include "platform/win32/last_error.h"
#include "platform/win32/wide_text.h"

namespace lqrx::platform {

const char kDefaultCommandLog[] = "c:\\commandlog.dat";
const char kPortLibraryName[] = "lqrxport.dll";

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most one ReadFile or WriteFile is asked to move.
constexpr std::size_t kMaxTransfer = 1u << 30;

// A handle closed with its owner.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (valid()) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }

private:
    HANDLE h_;
};

HANDLE OpenForReading(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A file of the disk (no pipe, console or device) that is no directory.
bool IsDiskFile(HANDLE h, BY_HANDLE_FILE_INFORMATION* info) {
    if (GetFileType(h) != FILE_TYPE_DISK) return false;
    if (!GetFileInformationByHandle(h, info)) return false;
    return !(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDirectory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

long long ReadFromHandle(void* file, unsigned char* buffer, std::size_t room) {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(room < kMaxTransfer ? room : kMaxTransfer);
    if (!ReadFile(static_cast<HANDLE>(file), buffer, ask, &got, nullptr)) return -1;
    return got;
}

// The folder part of a path with its separator ("c:\", "logs\"), or "."
// for a bare file name; `name` is what follows it.
std::wstring FolderOf(const std::wstring& path, std::wstring& name) {
    const std::size_t cut = path.find_last_of(L"\\/:");
    if (cut == std::wstring::npos) {
        name = path;
        return L".";
    }
    name = path.substr(cut + 1);
    return path.substr(0, cut + 1);
}

// The final path of an open file or folder ("\\?\C:\logs\commandlog.dat").
std::wstring FinalPath(HANDLE h) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.assign(n, L'\0');
    }
}

// True when the open `file` lies directly in the open `folder`, so that no
// component of the path was swapped between opening the one and the other.
bool InFolder(HANDLE file, HANDLE folder) {
    const std::wstring file_path = FinalPath(file);
    std::wstring folder_path = FinalPath(folder);
    while (!folder_path.empty() && folder_path.back() == L'\\') folder_path.pop_back();
    const std::size_t cut = file_path.find_last_of(L'\\');
    return !folder_path.empty() && cut != std::wstring::npos && file_path.compare(0, cut, folder_path) == 0 &&
           cut == folder_path.size();
}

}  // namespace

uint64_t MonotonicNanoseconds() {
    LARGE_INTEGER frequency{}, counter{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    const uint64_t f = static_cast<uint64_t>(frequency.QuadPart);
    const uint64_t c = static_cast<uint64_t>(counter.QuadPart);
    if (f == 0) return static_cast<uint64_t>(GetTickCount64()) * 1000000u;
    // Whole seconds and the rest apart, so that nothing overflows.
    return c / f * 1000000000u + c % f * 1000000000u / f;
}

uint32_t TickCount() { return static_cast<uint32_t>(MonotonicNanoseconds() / 1000000u); }

void SleepMilliseconds(unsigned ms) { Sleep(ms); }

int OpenCommandLog(const char* path) {
    // The folder is held open while the file is opened in it (for listing
    // and without sharing deletion, so that it cannot be renamed or replaced
    // meanwhile), and neither may be a reparse point (a symbolic link or a
    // junction); the file opened must lie in that very folder. The file must
    // be a disk file with no other name: a hard link would let the records
    // land in somebody else's file.
    std::wstring wide;
    if (!win32::WidePath(path, wide)) return -1;
    std::wstring name;
    const std::wstring folder_path = FolderOf(wide, name);
    if (name.empty()) return -1;
    Handle folder(CreateFileW(folder_path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder.valid()) return -1;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder.get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return -1;
    // Appending only: every write goes to the end, also when other
    // processes append to the same file.
    Handle file(CreateFileW(wide.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid() || !IsDiskFile(file.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        info.nNumberOfLinks != 1 || !InFolder(file.get(), folder.get()))
        return -1;
    // A kernel handle has 32 significant bits (HandleToLong), and a valid
    // one is never negative.
    const long value = HandleToLong(file.get());
    if (value < 0) return -1;
    file.release();
    return static_cast<int>(value);
}

void AppendAndClose(int handle, const char* bytes, std::size_t count) {
    HANDLE h = LongToHandle(handle);
    // One write for the record (records are far below kMaxTransfer), so
    // that records of several processes do not interleave.
    while (count > 0) {
        const DWORD ask = static_cast<DWORD>(count < kMaxTransfer ? count : kMaxTransfer);
        DWORD written = 0;
        if (!WriteFile(h, bytes, ask, &written, nullptr) || written == 0) break;
        bytes += written;
        count -= written;
    }
    CloseHandle(h);
}

ReadResult ReadWholeFile(const char* path, std::size_t limit, void* (*allocate)(std::size_t),
                         void (*release)(void*), unsigned char** block, std::size_t* length) {
    *block = nullptr;
    *length = 0;
    std::wstring wide;
    if (!win32::WidePath(path, wide)) return ReadResult::CannotOpen;
    Handle file(OpenForReading(wide));
    if (!file.valid()) {
        win32::SetErrnoFromLastError();
        if (!IsDirectory(wide)) return ReadResult::CannotOpen;
        win32::SetErrnoNotAFile();
        return ReadResult::NotRegularFile;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!IsDiskFile(file.get(), &info)) {
        win32::SetErrnoNotAFile();
        return ReadResult::NotRegularFile;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return ReadResult::CannotOpen;
    if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > limit) return ReadResult::TooLarge;
    return ReadToEnd(static_cast<std::size_t>(size.QuadPart), limit, allocate, release, ReadFromHandle, file.get(),
                     block, length);
}

std::FILE* OpenRecordFile(const char* path) {
    std::wstring wide;
    if (!win32::WidePath(path, wide)) return nullptr;
    // The handle is not inherited: CreateFileW without security attributes.
    Handle file(OpenForReading(wide));
    if (!file.valid()) {
        win32::SetErrnoFromLastError();
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!IsDiskFile(file.get(), &info)) {
        win32::SetErrnoNotAFile();
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0) return nullptr;
    file.release();  // the descriptor owns it now
    std::FILE* stream = _fdopen(fd, "rb");
    if (!stream) _close(fd);
    return stream;
}

namespace {

// The full form of a path (the current directory's, for a relative one).
std::wstring FullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return {};
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.assign(n, L'\0');
    }
}

// Loads a library by name from the search path (a bare name) or as the file
// a path names, without a dialog about a missing or broken library.
HMODULE LoadWide(const std::wstring& path) {
    DWORD old_mode = 0;
    const BOOL set_mode = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_mode);
    HMODULE library = nullptr;
    if (path.find_first_of(L"\\/:") == std::wstring::npos) {
        // A bare name: the program's folder and the system folders, never
        // the current directory or PATH.
        library = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    } else {
        // A path: that file, with its own dependencies looked for beside it
        // (which needs the full path).
        const std::wstring full = FullPath(path);
        if (!full.empty()) library = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (set_mode) SetThreadErrorMode(old_mode, nullptr);
    return library;
}

}  // namespace

void* LoadSharedLibrary(const char* path) {
    std::wstring wide;
    if (!win32::WidePath(path, wide)) return nullptr;
    return LoadWide(wide);
}

void* FindSymbol(void* library, const char* name) {
    const FARPROC symbol = GetProcAddress(static_cast<HMODULE>(library), name);
    void* address = nullptr;
    static_assert(sizeof address == sizeof symbol);
    std::memcpy(&address, &symbol, sizeof address);
    return address;
}

void* LoadSharedLibraryBeside(const void* address, const char* name) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return nullptr;
    // Long paths: the buffer grows until the name fits (32767 characters
    // at most, the longest path Windows has). The folder stays in UTF-16,
    // so that a folder whose name the ANSI code page cannot spell works too.
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, file.data(), static_cast<DWORD>(file.size()));
        if (n == 0) return nullptr;
        if (n < file.size()) {
            file.resize(n);
            break;
        }
        if (file.size() >= 32768) return nullptr;
        file.resize(file.size() * 2);
    }
    const std::size_t cut = file.find_last_of(L"\\/");
    std::wstring wide_name;
    if (cut == std::wstring::npos || !win32::WidePath(name, wide_name) ||
        wide_name.find_first_of(L"\\/:") != std::wstring::npos)
        return nullptr;
    file.resize(cut + 1);
    return LoadWide(file + wide_name);
}

}  // namespace lqrx::platform
