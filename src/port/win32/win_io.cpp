// What every Windows port shares: Win32 error texts, name conversions, and
// overlapped writing and reading of a device handle within the time-outs.
// Selections 0 (file), 1 to 3 (parallel ports) and 10 (raw device) are
// here too.
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lqrx_port.h"
#include "port/win32/win_port.h"

namespace lqrxport {

namespace {

// Writes go to a device in pieces of at most this many bytes, so that a
// stalled device is seen within the stall limit of the piece.
constexpr DWORD kPiece = 16 * 1024;

// "LPT1", "com12": a DOS device name, opened as "\\.\LPT1".
bool DosDeviceName(const std::string& name) {
    // Three letters and one to three digits: "COM12" passes, "LPT" alone does not. A path that
    // already starts with "\\.\" is longer than six characters, so it never gets the prefix twice.
    if (name.size() < 4 || name.size() > 6) return false;
    std::string head = name.substr(0, 3);
    for (char& c : head) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (head != "COM" && head != "LPT") return false;
    for (std::size_t i = 3; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// Turns what is left of the budget into a Win32 wait. A negative rest means no limit. A finite
// rest is capped at INFINITE - 1, because the value INFINITE itself would wait for ever.
DWORD WaitMs(const WriteBudget& budget) {
    const int64_t left = budget.LeftMs();
    if (left < 0) return INFINITE;
    return left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
}

}  // namespace

// With err 0 the line carries no system detail; callers pass 0 when `what` already says
// everything, as for a time-out.
void ReportFailure(const Settings& settings, const std::string& port, const char* what, unsigned long err) {
    if (!err) {
        ReportLine(settings, port, what, nullptr);
        return;
    }
    char text[512];
    // Inserts are ignored because no arguments are passed for placeholders such as %1 in a system
    // message.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
    std::string detail = n ? std::string(text, n) : "error " + Decimal(err);
    ReportLine(settings, port, what, detail.c_str());
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

// Converts from the ANSI code page in two passes, the first only to learn the length. The API
// takes the size as an int, hence the upper bound. An empty result also stands for a failed
// conversion, which the open functions here report as an invalid name.
std::wstring Wide(const std::string& text) {
    if (text.empty() || text.size() > 0x7fffffff) return {};
    const int size = static_cast<int>(text.size());
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, out.data(), n);
    return out;
}

// The reverse of Wide, with the same two passes and the same empty result on failure. Characters
// the ANSI code page lacks are replaced by the system's default character.
std::string Narrow(const std::wstring& text) {
    if (text.empty() || text.size() > 0x7fffffff) return {};
    const int size = static_cast<int>(text.size());
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

// *err is written only on failure. The handle is opened for overlapped use, so each read or write
// on it must pass an OVERLAPPED, as HandlePort does.
HANDLE OpenDeviceHandle(const std::string& path, DWORD* err, DWORD share) {
    const std::wstring wide = Wide(DosDeviceName(path) ? "\\\\.\\" + path : path);
    if (wide.empty()) {
        *err = ERROR_INVALID_NAME;
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    // A device that refuses read access may still accept writing alone; other errors are not
    // retried. On such a handle Read gets nothing and returns 0.
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        h = CreateFileW(wide.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) *err = GetLastError();
    return h;
}

HandlePort::~HandlePort() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

// Ends an operation that WriteFile or ReadFile has started and returns the bytes it moved.
DWORD HandlePort::Finish(OVERLAPPED* ov, DWORD wait_ms, DWORD* err) {
    DWORD moved = 0;
    *err = 0;
    // Cancelling only asks for an end. The GetOverlappedResult call below waits (TRUE) until the
    // operation is really over, so the caller may then release the OVERLAPPED, its event and the
    // buffer.
    if (WaitForSingleObject(ov->hEvent, wait_ms) != WAIT_OBJECT_0) CancelIoEx(handle_, ov);
    if (!GetOverlappedResult(handle_, ov, &moved, TRUE)) {
        *err = GetLastError();
        // A cancelled operation that moved some bytes is no error: Write counts them and lets its
        // budget decide whether to go on. Only one that moved nothing is a time-out.
        if (*err == ERROR_OPERATION_ABORTED) *err = moved ? 0 : ERROR_TIMEOUT;
    }
    return moved;
}

unsigned HandlePort::Write(const unsigned char* bytes, unsigned length, unsigned short label) {
    Progress progress(settings_, label, length);
    WriteBudget budget(WriteDeadline(settings_.timeouts, length), settings_.timeouts);
    unsigned done = 0;
    DWORD err = 0;
    OVERLAPPED ov{};
    // Manual-reset, since Finish may wait on it twice: directly and again inside
    // GetOverlappedResult.
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ov.hEvent) err = GetLastError();
    while (ov.hEvent && done < length) {
        // For example, 40000 bytes go out as 16384, 16384 and 7232.
        const DWORD piece = length - done < kPiece ? length - done : kPiece;
        // An overlapped handle keeps no file position of its own, so offset_ carries it from piece
        // to piece and from one Write to the next, split into two 32-bit halves.
        ov.Offset = static_cast<DWORD>(offset_);
        ov.OffsetHigh = static_cast<DWORD>(offset_ >> 32);
        ResetEvent(ov.hEvent);
        DWORD moved = 0;
        // Both immediate success and ERROR_IO_PENDING lead to Finish, which overwrites err. With
        // another error moved stays 0 and the loop ends below.
        if (WriteFile(handle_, bytes + done, piece, nullptr, &ov) || (err = GetLastError()) == ERROR_IO_PENDING)
            moved = Finish(&ov, WaitMs(budget), &err);
        // Counted before err is looked at, so that bytes moved by a failing piece are still in the
        // result.
        done += moved;
        offset_ += moved;
        if (moved) {
            budget.Progressed();
            progress.Update(done);
        }
        if (err) break;
        // A driver's own time-out (a serial line's COMMTIMEOUTS) ends a write
        // with fewer bytes and no error.
        if (moved < piece && budget.LeftMs() == 0) {
            err = ERROR_TIMEOUT;
            break;
        }
    }
    if (ov.hEvent) CloseHandle(ov.hEvent);
    // Also reached when no event could be created. A write of length 0 reports nothing.
    if (done < length)
        ReportFailure(settings_, description_, err == ERROR_TIMEOUT ? "write timed out" : "write failed",
                      err == ERROR_TIMEOUT ? 0 : err);
    return done;
}

unsigned HandlePort::Read(unsigned char* buffer, unsigned room) {
    const int64_t total = ReadTotalMs(settings_.timeouts, room);
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ov.hEvent) return 0;
    ov.Offset = static_cast<DWORD>(offset_);
    ov.OffsetHigh = static_cast<DWORD>(offset_ >> 32);
    DWORD got = 0, err = 0;
    // A failure is not reported: err is dropped and the caller just sees fewer bytes, or 0. Bytes
    // that came before a time-out are kept.
    if (ReadFile(handle_, buffer, room, nullptr, &ov) || GetLastError() == ERROR_IO_PENDING)
        got = Finish(&ov, total >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(total), &err);
    CloseHandle(ov.hEvent);
    return got;
}

std::string ParallelPortPath(int number) { return "\\\\.\\LPT" + Decimal(static_cast<unsigned long>(number)); }

std::unique_ptr<Port> OpenDevicePort(const char* path, const char* kind, const Settings& settings, int* error) {
    if (!path || !*path) {
        *error = LQRX_PORT_NO_NAME;
        return nullptr;
    }
    std::string description = std::string(kind) + " " + path;
    DWORD err = 0;
    HANDLE h = OpenDeviceHandle(path, &err);
    if (h == INVALID_HANDLE_VALUE) {
        ReportFailure(settings, description, "cannot open", err);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    // From here the port owns the handle and closes it in its destructor.
    return std::make_unique<HandlePort>(h, std::move(description), settings);
}

// ---- selection 0: a file, or standard output for "-" ----------------------

namespace {

// Writes synchronously, so the write time-outs of the settings play no part here.
class FilePort final : public Port {
public:
    FilePort(HANDLE handle, bool owned, std::string path, const Settings& settings)
        : handle_(handle), owned_(owned), path_(std::move(path)), settings_(settings) {}
    ~FilePort() override {
        if (owned_) CloseHandle(handle_);
    }
    FilePort(const FilePort&) = delete;
    FilePort& operator=(const FilePort&) = delete;

    unsigned Write(const unsigned char* bytes, unsigned length, unsigned short) override {
        // On standard output the application's own buffered output goes
        // first, so that the stream keeps the order of the calls.
        if (!owned_) std::fflush(stdout);
        unsigned done = 0;
        while (done < length) {
            DWORD n = 0;
            const DWORD piece = length - done < (1u << 30) ? length - done : (1u << 30);
            // Success with 0 bytes counts as failure too, or the loop would never end. If the
            // system gives no error code then, a full disk is reported.
            if (!WriteFile(handle_, bytes + done, piece, &n, nullptr) || n == 0) {
                DWORD err = GetLastError();
                ReportFailure(settings_, "file " + path_, "write failed", err ? err : ERROR_DISK_FULL);
                break;
            }
            done += n;
        }
        return done;
    }

    unsigned Read(unsigned char*, unsigned) override { return 0; }

private:
    HANDLE handle_;
    bool owned_;
    std::string path_;
    // Held by reference: the settings must outlive the port.
    const Settings& settings_;
};

}  // namespace

std::unique_ptr<Port> OpenFilePort(const char* path, const Settings& settings, int* error) {
    if (!path || !*path) {
        *error = LQRX_PORT_NO_NAME;
        return nullptr;
    }
    if (std::strcmp(path, "-") == 0) {
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        // A null handle means that the process has no standard output.
        if (out == INVALID_HANDLE_VALUE || out == nullptr) {
            ReportFailure(settings, "file -", "no standard output", GetLastError());
            *error = LQRX_PORT_CANNOT_OPEN;
            return nullptr;
        }
        // Not owned, so that closing the port leaves the application's standard output open.
        return std::make_unique<FilePort>(out, false, "-", settings);
    }
    const std::wstring wide = Wide(path);
    // An existing file is emptied by CREATE_ALWAYS. Others may read the file while the port is
    // open, but not write to it.
    HANDLE h = wide.empty() ? INVALID_HANDLE_VALUE
                            : CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ReportFailure(settings, std::string("file ") + path, "cannot open",
                      wide.empty() ? ERROR_INVALID_NAME : GetLastError());
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    return std::make_unique<FilePort>(h, true, path, settings);
}

}  // namespace lqrxport
