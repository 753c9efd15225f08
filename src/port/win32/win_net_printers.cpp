// The network printer list on Windows: printers named in LQRX_NET_PRINTERS,
// in the per-user printers file (%APPDATA%\lqrx\printers), then in the
// machine's printers file (LQRX_SYSTEM_PRINTERS, by default
// %ProgramData%\lqrx\printers), in the format of the POSIX port's files. The
// same address is listed once, under its first name.
#include <string>

#include "port/printer_text.h"
#include "port/win32/win_port.h"

namespace lqrxport {

namespace {

// The value of an environment variable, empty when it is not set.
std::wstring Variable(const wchar_t* name) {
    wchar_t value[32768];
    DWORD n = GetEnvironmentVariableW(name, value, sizeof value / sizeof value[0]);
    if (n == 0 || n >= sizeof value / sizeof value[0]) return {};
    return std::wstring(value, n);
}

// The first kMaxPrintersFile bytes of a file on a disk; empty when there is
// none (a pipe or device is never read).
std::string ReadSmallFile(const std::wstring& path) {
    if (path.empty()) return {};
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string text;
    if (GetFileType(h) == FILE_TYPE_DISK) {
        text.resize(kMaxPrintersFile);
        std::size_t got = 0;
        while (got < kMaxPrintersFile) {
            DWORD n = 0;
            if (!ReadFile(h, text.data() + got, static_cast<DWORD>(kMaxPrintersFile - got), &n, nullptr) || n == 0)
                break;
            got += n;
        }
        text.resize(got);
        KeepWholeLines(&text);
    }
    CloseHandle(h);
    return text;
}

std::wstring Below(const wchar_t* variable) {
    const std::wstring folder = Variable(variable);
    return folder.empty() ? std::wstring() : folder + L"\\lqrx\\printers";
}

}  // namespace

std::vector<Device> FindNetPrinters() {
    std::vector<Device> list;
    AddPrinterEntries(Narrow(Variable(L"LQRX_NET_PRINTERS")), ';', &list);
    AddPrinterEntries(ReadSmallFile(Below(L"APPDATA")), '\n', &list);
    const std::wstring system = Variable(L"LQRX_SYSTEM_PRINTERS");
    AddPrinterEntries(ReadSmallFile(system.empty() ? Below(L"ProgramData") : system), '\n', &list);
    return list;
}

}  // namespace lqrxport
