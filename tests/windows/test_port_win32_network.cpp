// The Windows port library's raw TCP (selection 13) against a printer on
// 127.0.0.1 that lives in the test: a listener thread with Winsock.
#include <ws2tcpip.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "loopback_printer.h"
#include "port_win32_library.h"

namespace port_win32 {
namespace {

// Closes at once with a reset: what the printer has not read is lost.
void Reset(SOCKET s) {
    linger off{1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof off);
    closesocket(s);
}

using NetworkPortTest = PortTest;

// A job goes out whole, the printer's answer comes back through PortRead,
// and the close ends the connection so that the printer sees the end.
TEST_F(NetworkPortTest, DeliversTheJobAndReadsTheAnswer) {
    const std::string job = Job(300000);
    LoopbackPrinter printer;
    std::string got, rest;
    printer.Serve(1, [&](SOCKET s, int) {
        got = ReadExactly(s, job.size());
        send(s, "OK\r\n", 4, 0);
        rest = ReadToEnd(s);
    });
    port.SetTimeouts(0, 0, 5000, 0, 10000);
    ASSERT_EQ(port.Open(13, printer.Address().c_str(), 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_OK);
    EXPECT_EQ(Write(job), static_cast<int>(job.size()));
    unsigned char answer[64] = {};
    int n = port.Read(answer, sizeof answer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(answer), static_cast<std::size_t>(n > 0 ? n : 0)), "OK\r\n");
    // Nothing more comes: a read gives up after its read constant.
    port.SetTimeouts(0, 0, 300, 0, 10000);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(port.Read(answer, sizeof answer), 0);
    EXPECT_LT(GetTickCount64() - start, 5000u);
    port.Close();
    printer.Join();
    EXPECT_SAME_BYTES(got, job);
    EXPECT_EQ(rest, "");
}

// A printer that stops taking bytes, or resets the connection part way:
// the write is short (never reported whole), returns within its stall
// limit, and the next write, the same job sent again, opens a new
// connection and delivers all of it.
TEST_F(NetworkPortTest, AShortWriteIsReportedAndTheJobIsDeliveredLater) {
    struct Case {
        const char* what;
        bool reset_early;  // else: the printer reads nothing until the write gave up
    };
    const Case cases[] = {{"the printer stalls", false}, {"the printer resets the connection", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string job = Job(8 * 1024 * 1024);
        LoopbackPrinter printer(4096);
        std::atomic<bool> gave_up{false};
        std::string second;
        printer.Serve(2, [&](SOCKET s, int index) {
            if (index == 1) {
                second = ReadToEnd(s);
                return;
            }
            if (c.reset_early) {
                ReadExactly(s, 1000);
            } else {
                const ULONGLONG end = GetTickCount64() + kPrinterWaitMs;
                while (!gave_up && GetTickCount64() < end) Sleep(10);
            }
            Reset(s);
        });
        port.SetTimeouts(0, 0, 0, 0, 500);
        ASSERT_EQ(port.Open(13, printer.Address().c_str(), 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_OK);
        const ULONGLONG start = GetTickCount64();
        const int taken = Write(job);
        const ULONGLONG took = GetTickCount64() - start;
        gave_up = true;
        EXPECT_GE(taken, 0);
        EXPECT_LT(taken, static_cast<int>(job.size()));
        EXPECT_LT(took, 15000u) << "the write did not give up within its stall limit";

        port.SetTimeouts(0, 0, 0, 0, 10000);
        EXPECT_EQ(Write(job), static_cast<int>(job.size()));
        port.Close();
        printer.Join();
        EXPECT_SAME_BYTES(second, job);
    }
}

// Whether Winsock reports TCP_INFO here, so that the port library counts
// acknowledgements (Windows 10 1703 and later; not Wine).
bool CountsAcknowledgements() {
    Winsock winsock;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    DWORD version = 0, got = 0;
    char info[256];
    const bool counted = WSAIoctl(s, 0xD8000027 /* SIO_TCP_INFO */, &version, sizeof version, info, sizeof info,
                                  &got, nullptr, nullptr) == 0 ||
                         WSAGetLastError() != WSAEOPNOTSUPP;
    closesocket(s);
    return counted;
}

// What the port library writes on standard error while it lives.
class StderrCapture {
public:
    StderrCapture() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        path_ = std::wstring(base) + L"lqrxport-stderr-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
        std::fflush(stderr);
        saved_ = _dup(2);
        int fd = _wopen(path_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
        _dup2(fd, 2);
        _close(fd);
    }
    ~StderrCapture() {
        Stop();
        DeleteFileW(path_.c_str());
    }
    std::string Stop() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            _dup2(saved_, 2);
            _close(saved_);
            saved_ = -1;
        }
        std::string text;
        if (FILE* f = _wfopen(path_.c_str(), L"rb")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    }

private:
    std::wstring path_;
    int saved_ = -1;
};

// Where acknowledgements are not counted, a write counts what the TCP
// stack took, so the close checks that the printer took it all: it shuts
// its side down and waits for the printer's close, at most its bound. A
// printer that reads the job and closes is no failure; one that neither
// reads nor closes keeps the close waiting no longer than the bound. (A
// printer that resets instead is reported on Windows; Wine reports that
// reset to the socket as a close, so it is tried on Windows only.)
TEST_F(NetworkPortTest, WithoutAcknowledgementsTheCloseWaitsBoundedForThePrinter) {
    if (CountsAcknowledgements()) GTEST_SKIP() << "Winsock counts acknowledgements here: no check at the close";
    struct Case {
        const char* what;
        bool reads;
    };
    const Case cases[] = {{"the printer reads the job and closes", true}, {"the printer holds the connection", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string job = Job(2000);  // fits the buffers on the way: the write returns at once
        LoopbackPrinter printer;
        std::atomic<bool> closed{false};
        std::string got;
        printer.Serve(1, [&](SOCKET s, int) {
            if (c.reads) {
                got = ReadToEnd(s);
                return;
            }
            const ULONGLONG end = GetTickCount64() + kPrinterWaitMs;
            while (!closed && GetTickCount64() < end) Sleep(5);
            closesocket(s);
        });
        port.SetTimeouts(0, 0, 0, 0, 0);  // the close's bound is its own then
        port.ErrorDialogOn();
        StderrCapture capture;
        ASSERT_EQ(port.Open(13, printer.Address().c_str(), 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_OK);
        EXPECT_EQ(Write(job), static_cast<int>(job.size()));
        const ULONGLONG start = GetTickCount64();
        port.Close();
        const ULONGLONG took = GetTickCount64() - start;
        closed = true;
        const std::string said = capture.Stop();
        printer.Join();
        port.ErrorDialogOff();
        EXPECT_LT(took, 10000u) << "the close waited past its bound";
        EXPECT_EQ(said, "");
        if (c.reads) {
            EXPECT_SAME_BYTES(got, job);
        }
    }
}

// With the error dialog on, a failure is one line on standard error, with
// the system's text of a Winsock error where there is one; never a window.
TEST_F(NetworkPortTest, FailuresAreDescribedInOneLineOnStandardError) {
    struct Case {
        const char* name;
        std::string line;  // the whole line, or its start when it ends in ": "
    };
    const Case cases[] = {
        {"not a host!", "lqrxport: network printer not a host!: not a host or host:port\n"},
        {"127.0.0.1:1", "lqrxport: network printer 127.0.0.1:1: cannot connect: "},
    };
    port.SetTimeouts(0, 0, 0, 0, 5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.ErrorDialogOn();
        StderrCapture capture;
        EXPECT_NE(port.Open(13, c.name, 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_OK);
        const std::string said = capture.Stop();
        port.ErrorDialogOff();
        if (c.line.size() > 2 && c.line.compare(c.line.size() - 2, 2, ": ") == 0) {
            EXPECT_EQ(said.substr(0, c.line.size()), c.line);
            EXPECT_GT(said.size(), c.line.size() + 1) << "no error text";
            EXPECT_EQ(said.find('\n'), said.size() - 1) << "not one line: " << said;
        } else {
            EXPECT_EQ(said, c.line);
        }
    }
    // With it off, nothing.
    StderrCapture capture;
    EXPECT_NE(port.Open(13, "not a host!", 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_OK);
    EXPECT_EQ(capture.Stop(), "");
}

TEST_F(NetworkPortTest, OpenFailuresAreNamed) {
    struct Case {
        const char* name;
        int result;
    };
    // Port 1 of the loopback interface has no listener: refused at once.
    const Case cases[] = {
        {"", LQRX_PORT_NO_NAME},
        {"not a host!", LQRX_PORT_UNKNOWN_HOST},
        {"127.0.0.1:0", LQRX_PORT_UNKNOWN_HOST},
        {"127.0.0.1:65536", LQRX_PORT_UNKNOWN_HOST},
        {"[::1", LQRX_PORT_UNKNOWN_HOST},
        {"127.0.0.1:1", LQRX_PORT_CANNOT_OPEN},
    };
    port.SetTimeouts(0, 0, 0, 0, 5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(port.Open(13, c.name, 0, 0, 0, 0, 0, 0, 0, 1), c.result);
        EXPECT_EQ(Write("abc"), 0);
    }
}

}  // namespace
}  // namespace port_win32
