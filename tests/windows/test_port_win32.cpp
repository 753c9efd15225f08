// The Windows port library under Wine: files, raw devices, serial lines,
// the spooler, USB printers and the network printer list.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "port_win32_library.h"

namespace port_win32 {
namespace {

// A folder of its own below the temporary folder, removed with its files.
class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        path_ = std::wstring(base) + L"lqrxport-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount64());
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TempFolder() { Remove(path_); }
    std::wstring Path(const std::wstring& name) const { return path_ + L"\\" + name; }
    std::string Narrow(const std::wstring& name) const {
        std::wstring wide = Path(name);
        return std::string(wide.begin(), wide.end());  // the temporary folder's path is ASCII under Wine
    }
    const std::wstring& path() const { return path_; }

private:
    static void Remove(const std::wstring& folder) {
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                std::wstring full = folder + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(full);
                else
                    DeleteFileW(full.c_str());
            } while (FindNextFileW(h, &found));
            FindClose(h);
        }
        RemoveDirectoryW(folder.c_str());
    }
    std::wstring path_;
};

std::string ReadFile(const std::wstring& path) {
    std::string text;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buffer[65536];
    DWORD n = 0;
    while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    CloseHandle(h);
    return text;
}

void WriteFile(const std::wstring& path, const std::string& text) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    CloseHandle(h);
}

using FilePortTest = PortTest;

// Selection 0 creates or truncates the file; every write is appended in
// order. Selection 10 opens an existing file as a raw device (an
// overlapped handle): its writes must go on where the last one ended, not
// start again at the beginning.
TEST_F(FilePortTest, WritesArriveWholeAndInOrder) {
    struct Case {
        int selection;
        const char* what;
    };
    const Case cases[] = {{0, "file"}, {10, "raw device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::wstring file = folder.Path(L"job.prn");
        WriteFile(file, std::string(100000, 'x'));  // old contents a file port must not keep
        const std::string first = Job(70000), second = "\x1b" "E tail";
        ASSERT_EQ(port.Open(c.selection, folder.Narrow(L"job.prn").c_str(), 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_OK);
        EXPECT_EQ(Write(first), static_cast<int>(first.size()));
        EXPECT_EQ(Write(second), static_cast<int>(second.size()));
        port.Close();
        std::string want = first + second;
        if (c.selection == 10) want += std::string(100000 - want.size(), 'x');  // a device is not truncated
        EXPECT_SAME_BYTES(ReadFile(file), want);
    }
}

TEST_F(FilePortTest, OpenFailuresAreNamed) {
    TempFolder folder;
    struct Case {
        int selection;
        std::string name;
        bool null_name;
        int result;
    };
    const Case cases[] = {
        {0, "", true, LQRX_PORT_NO_NAME},
        {0, "", false, LQRX_PORT_NO_NAME},
        {0, folder.Narrow(L"no such folder\\job.prn"), false, LQRX_PORT_CANNOT_OPEN},
        {10, folder.Narrow(L"not there.prn"), false, LQRX_PORT_CANNOT_OPEN},
        {1, "\\\\.\\LPT9", false, LQRX_PORT_CANNOT_OPEN},
        {7, "x", false, LQRX_PORT_BAD_SELECTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selection) + " \"" + c.name + "\"");
        EXPECT_EQ(port.Open(c.selection, c.null_name ? nullptr : c.name.c_str(), 0, 0, 0, 0, 0, 0, 0, 1), c.result);
        // Nothing is open after a failed open: a write takes nothing.
        EXPECT_EQ(Write("abc"), 0);
    }
}

// ---- serial lines -----------------------------------------------------------

// LQRX_TEST_COM_PORT names a COM port ("COM5") that the test's runner maps
// to a pseudo-terminal whose other side sends every byte back
// (tests/windows/pty_echo.py).
int ComNumber() {
    const char* name = std::getenv("LQRX_TEST_COM_PORT");
    if (!name || (std::string(name).rfind("COM", 0) != 0)) return 0;
    return std::atoi(name + 3);
}

using SerialPortTest = PortTest;

// What goes out comes back through the echo: the line carries every byte
// both ways, in order, for both ways of opening it.
TEST_F(SerialPortTest, BytesGoOutAndComeBackThroughTheLine) {
    const int number = ComNumber();
    if (number <= 0)
        GTEST_SKIP() << "no COM port mapped to a pseudo-terminal: run under tests/windows/pty_echo.py "
                        "(LQRX_TEST_COM_PORT unset)";
    const std::string job = Job(3000);
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "PortOpen(4, \"COMn\")" : "PortOpenNumber(n)");
        const std::string name = "COM" + std::to_string(number);
        const int rc = way == 0 ? port.Open(4, name.c_str(), 0, 0, 0, 0, 0, 0, 0, 1)
                                : port.OpenNumber(number, 0, 0, 0, 0, 0, 0, 0, 1);
        ASSERT_EQ(rc, LQRX_PORT_OK);
        port.SetTimeouts(50, 0, 5000, 0, 5000);
        EXPECT_EQ(Write(job), static_cast<int>(job.size()));
        std::string back;
        const ULONGLONG end = GetTickCount64() + 15000;
        while (back.size() < job.size() && GetTickCount64() < end) {
            unsigned char buffer[4096];
            int n = port.Read(buffer, sizeof buffer);
            back.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n > 0 ? n : 0));
        }
        EXPECT_SAME_BYTES(back, job);
        // With every read time-out 0 a read returns at once with what came:
        // nothing now.
        port.SetTimeouts(0, 0, 0, 0, 5000);
        unsigned char buffer[16];
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
        EXPECT_LT(GetTickCount64() - start, 3000u);
        port.Close();
    }
}

TEST_F(SerialPortTest, SettingsOutsideTheTableAreRefusedAndNothingOpens) {
    EXPECT_EQ(port.SetSerial(29, 8, 0, 0, 0, 0, 0), LQRX_PORT_BAD_SETTING);
    EXPECT_EQ(port.SetSerial(5, 8, 0, 1, 0, 0, 0), LQRX_PORT_BAD_SETTING);
    // A COM port Wine's prefix does not map cannot open.
    EXPECT_EQ(port.OpenNumber(250, 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_CANNOT_OPEN);
    EXPECT_EQ(port.OpenNumber(0, 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_BAD_SELECTION);
    // A file is not a serial line.
    TempFolder folder;
    WriteFile(folder.Path(L"plain"), "x");
    EXPECT_EQ(port.Open(4, folder.Narrow(L"plain").c_str(), 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_CANNOT_OPEN);
}

// ---- the spooler and USB printers ---------------------------------------------

using SpoolerAndUsbTest = PortTest;

// Wine has neither a queue of this name nor USB printers: the opens fail
// as they must, and the USB list is empty but well formed. (Printing to a
// real queue and a real USB printer is tried on Windows only.)
TEST_F(SpoolerAndUsbTest, MissingQueuesAndPrintersFailToOpen) {
    EXPECT_EQ(port.Open(12, nullptr, 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_NO_NAME);
    EXPECT_EQ(port.Open(12, "lqrx no such queue", 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_CANNOT_OPEN);
    EXPECT_EQ(port.Open(11, "", 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_NO_NAME);

    const int count = port.UsbCount();
    ASSERT_GE(count, 0);
    char text[256] = "untouched";
    const int length = port.UsbName(-1, text, sizeof text);
    ASSERT_GE(length, 0);
    EXPECT_EQ(std::string(text).size(), static_cast<std::size_t>(length < 255 ? length : 255));
    // One past the list's end is not a printer.
    EXPECT_EQ(port.Open(11, std::to_string(count + 1).c_str(), 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_NOT_AVAILABLE);
    EXPECT_EQ(port.UsbPath(count, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    for (int i = 0; i < count; ++i) {
        EXPECT_GT(port.UsbName(i, text, sizeof text), 0) << "printer " << i << " has no name";
        EXPECT_GT(port.UsbPath(i, text, sizeof text), 0) << "printer " << i << " has no path";
    }
}

// ---- the network printer list ------------------------------------------------

// Sets environment variables for the test's time, and puts them back.
class Environment {
public:
    void Set(const wchar_t* name, const std::wstring& value) {
        wchar_t old[4096];
        DWORD n = GetEnvironmentVariableW(name, old, 4096);
        saved_.push_back({name, n && n < 4096 ? std::wstring(old, n) : std::wstring(), n != 0 && n < 4096});
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            SetEnvironmentVariableW(it->name.c_str(), it->had ? it->value.c_str() : nullptr);
    }

private:
    struct Saved {
        std::wstring name, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

std::string NetName(const PortLibrary& port, int index, int size = 64) {
    std::vector<char> buffer(static_cast<std::size_t>(size), '?');
    port.NetName(index, buffer.data(), size);
    return buffer.data();
}

std::string NetList(const PortLibrary& port, int index) {
    char buffer[512];
    port.NetList(index, buffer, sizeof buffer);
    return buffer;
}

using NetListTest = PortTest;

// The list joins LQRX_NET_PRINTERS, the user's printers file under
// %APPDATA% and the machine's (LQRX_SYSTEM_PRINTERS), in that order, each
// address once under its first name; bad entries are skipped.
TEST_F(NetListTest, EntriesOfTheVariableAndTheFilesInOrder) {
    TempFolder folder;
    CreateDirectoryW(folder.Path(L"lqrx").c_str(), nullptr);
    WriteFile(folder.Path(L"lqrx\\printers"),
              "# the office\r\nBack = [::1]:9102\r\n\r\nnot a host!\r\nFront again = 127.0.0.1:9101\r\n10.0.0.7\r\n");
    WriteFile(folder.Path(L"machine"), "Shared = 10.0.0.8:9200\n");
    Environment environment;
    environment.Set(L"LQRX_NET_PRINTERS", L"Front = 127.0.0.1:9101;10.0.0.5;bad host:70000");
    environment.Set(L"APPDATA", folder.path());
    environment.Set(L"LQRX_SYSTEM_PRINTERS", folder.Path(L"machine"));

    EXPECT_EQ(port.NetCount(), 5);
    EXPECT_EQ(NetList(port, -1), "Front\n10.0.0.5:9100\nBack\n10.0.0.7:9100\nShared");
    EXPECT_EQ(NetName(port, 0), "127.0.0.1:9101");
    EXPECT_EQ(NetName(port, 2), "[::1]:9102");
    EXPECT_EQ(NetName(port, 4), "10.0.0.8:9200");
    // An address that does not fit the caller's buffer is handed out as "#N".
    EXPECT_EQ(NetName(port, 0, 8), "#1");
    EXPECT_EQ(NetName(port, 5), "");

    // Without the variables the list holds none of these.
    Environment cleared;
    cleared.Set(L"LQRX_NET_PRINTERS", L"");
    cleared.Set(L"APPDATA", folder.Path(L"nothing here"));
    cleared.Set(L"LQRX_SYSTEM_PRINTERS", folder.Path(L"nothing here"));
    EXPECT_EQ(port.NetCount(), 0);
    EXPECT_EQ(port.Open(13, "#1", 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_NOT_AVAILABLE);
}

}  // namespace
}  // namespace port_win32
