// A printer on 127.0.0.1 for the Windows port tests: a Winsock listener
// that hands each connection to the test's code in a thread of its own, and
// the reads such code uses. Every wait is bounded.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <functional>
#include <string>
#include <thread>

namespace port_win32 {

// Every wait of a printer is bounded, so that a fault fails the test
// instead of hanging it.
inline constexpr DWORD kPrinterWaitMs = 20000;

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
inline std::string ReadToEnd(SOCKET s) {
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
inline std::string ReadExactly(SOCKET s, std::size_t size) {
    std::string got;
    char buffer[65536];
    while (got.size() < size) {
        int n = recv(s, buffer, static_cast<int>(size - got.size() < sizeof buffer ? size - got.size() : sizeof buffer), 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

}  // namespace port_win32
