// The Windows port library's raw TCP (selection 13) against a printer on
// 127.0.0.1 that lives in the test: a listener thread with Winsock.
#include <ws2tcpip.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "port_win32_library.h"

namespace port_win32 {
namespace {

// Every wait of the printer is bounded, so that a fault fails the test
// instead of hanging it.
constexpr DWORD kPrinterWaitMs = 20000;

struct Winsock {
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};

// A printer on a loopback port: accepts connections one after the other and
// runs the test's `serve` on each in a thread of its own.
class LoopbackPrinter {
public:
    // receive_buffer: the accepted connections' receive buffer (0: the
    // system's), small for a printer that stalls soon.
    explicit LoopbackPrinter(int receive_buffer = 0) {
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (receive_buffer > 0)
            setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receive_buffer),
                       sizeof receive_buffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 4);
        int size = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackPrinter() {
        closesocket(listener_);
        if (thread_.joinable()) thread_.join();
    }

    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Serves the next `connections` connections with serve(socket, index).
    void Serve(int connections, std::function<void(SOCKET, int)> serve) {
        thread_ = std::thread([this, connections, serve] {
            for (int i = 0; i < connections; ++i) {
                fd_set r;
                FD_ZERO(&r);
                FD_SET(listener_, &r);
                timeval tv{static_cast<long>(kPrinterWaitMs / 1000), 0};
                if (select(0, &r, nullptr, nullptr, &tv) <= 0) return;
                SOCKET s = accept(listener_, nullptr, nullptr);
                if (s == INVALID_SOCKET) return;
                DWORD wait = kPrinterWaitMs;
                setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
                serve(s, i);
            }
        });
    }

    void Join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    Winsock winsock_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread thread_;
};

// Reads until the end of the connection (or the bounded wait), then closes.
std::string ReadToEnd(SOCKET s) {
    std::string got;
    char buffer[65536];
    for (;;) {
        int n = recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    closesocket(s);
    return got;
}

// Reads exactly `size` bytes (fewer when the connection ends first).
std::string ReadExactly(SOCKET s, std::size_t size) {
    std::string got;
    char buffer[65536];
    while (got.size() < size) {
        int n = recv(s, buffer, static_cast<int>(size - got.size() < sizeof buffer ? size - got.size() : sizeof buffer), 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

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
