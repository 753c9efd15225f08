// A network printer for the tests and benchmarks: a raw TCP listener on
// 127.0.0.1 or ::1 (a free port chosen by the kernel) that keeps what each
// connection sends, answers a status request, and on demand closes or
// resets after N bytes, stalls (at once or after N bytes of each
// connection), reads slowly, leaves connections in the listener's backlog,
// or refuses them. One thread serves one connection at a time; every wait is
// bounded and Stop() ends it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lqrxtest {

class PrinterEmulator {
public:
    struct Options {
        bool ipv6 = false;
        int receive_buffer = 0;          // SO_RCVBUF of the connections (0: the kernel's)
        long close_after = -1;           // close a connection after this many bytes (-1 never)
        int close_connections = 0;       // the first this many connections close after close_after
        bool reset = false;              // ...with a reset (SO_LINGER 0) instead of a close
        long stall_after = -1;           // stop reading each connection after this many bytes, until Recover()
        bool keep_data = true;           // false: count the bytes only (benchmarks)
        std::string request = {};        // a status request...
        std::string answer = {};         // ...and what it is answered with
        int accept_backlog = 8;
        bool accept = true;              // false: connections wait in the backlog
    };

    explicit PrinterEmulator(Options options) : options_(std::move(options)) {
        paused_accept_ = !options_.accept;
        stall_after_ = options_.stall_after;
        listener_ = socket(options_.ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (options_.receive_buffer > 0)
            setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &options_.receive_buffer, sizeof options_.receive_buffer);
        sockaddr_storage address{};
        socklen_t size;
        if (options_.ipv6) {
            auto* a6 = reinterpret_cast<sockaddr_in6*>(&address);
            a6->sin6_family = AF_INET6;
            a6->sin6_addr = in6addr_loopback;
            size = sizeof *a6;
        } else {
            auto* a4 = reinterpret_cast<sockaddr_in*>(&address);
            a4->sin_family = AF_INET;
            a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            size = sizeof *a4;
        }
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listener_, options_.accept_backlog) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            close(listener_);
            listener_ = -1;
            return;
        }
        port_ = ntohs(options_.ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                    : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~PrinterEmulator() { Stop(); }

    bool ok() const { return listener_ >= 0; }
    int port() const { return port_; }
    std::string Address() const {
        return options_.ipv6 ? "[::1]:" + std::to_string(port_) : "127.0.0.1:" + std::to_string(port_);
    }

    void Stall(bool on) { stalled_ = on; }
    // Reads at most `bytes` every 10 ms (0: as fast as it can).
    void Throttle(long bytes) { throttle_ = bytes; }
    void PauseAccept(bool on) { paused_accept_ = on; }
    // Reads and accepts again: ends Stall, PauseAccept and stall_after.
    void Recover() {
        stall_after_ = -1;
        stalled_ = false;
        paused_accept_ = false;
    }

    // Refuses every later connection: the listener is closed.
    void Refuse() {
        refuse_ = true;
        WaitUntil([this] { return listener_closed_.load(); }, 2000);
    }

    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0 && !listener_closed_) close(listener_);
        listener_ = -1;
    }

    // Everything received, on every connection so far, one string each.
    std::vector<std::string> Connections() {
        std::lock_guard<std::mutex> lock(mutex_);
        return connections_;
    }
    std::string Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string all;
        for (const std::string& c : connections_) all += c;
        return all;
    }
    // The complete labels of every connection, in order: each runs from the
    // end of the one before (or the start of its connection) through the
    // "E\r\n" that ends a label begun with "\x02L\r\n". What a connection
    // ends with short of that is not a label.
    std::vector<std::string> CompleteLabels() {
        static constexpr std::string_view kStart = "\x02L\r\n", kEnd = "E\r\n";
        std::vector<std::string> labels;
        for (const std::string& c : Connections()) {
            std::size_t from = 0;
            for (;;) {
                const std::size_t start = c.find(kStart, from);
                if (start == std::string::npos) break;
                const std::size_t end = c.find(kEnd, start + kStart.size());
                if (end == std::string::npos) break;
                labels.push_back(c.substr(from, end + kEnd.size() - from));
                from = end + kEnd.size();
            }
        }
        return labels;
    }
    uint64_t BytesReceived() const { return bytes_; }
    int Accepted() const { return accepted_; }
    int Closed() const { return closed_; }

    // Waits (bounded) until `done` holds; true when it did.
    template <typename F>
    static bool WaitUntil(F done, int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    void Serve() {
        std::vector<char> buffer(256 * 1024);
        while (!stop_) {
            if (refuse_ && !listener_closed_) {
                close(listener_);
                listener_closed_ = true;
            }
            if (listener_closed_ || paused_accept_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            int index = accepted_;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                connections_.emplace_back();
            }
            ++accepted_;
            bool closes = index < options_.close_connections && options_.close_after >= 0;
            long taken = 0;
            std::string pending;  // looked through for the status request
            while (!stop_ && !refuse_) {
                if (closes && taken >= options_.close_after) break;
                const long stall_after = stall_after_;
                if (stalled_ || (stall_after >= 0 && taken >= stall_after)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                pollfd c{fd, POLLIN, 0};
                if (poll(&c, 1, 20) <= 0) continue;
                // A stall asked for while the poll waited holds for what woke it.
                if (stalled_) continue;
                long want = static_cast<long>(buffer.size());
                if (closes && options_.close_after - taken < want) want = options_.close_after - taken;
                if (stall_after >= 0 && stall_after - taken < want) want = stall_after - taken;
                if (throttle_ > 0 && throttle_ < want) want = throttle_;
                ssize_t n = recv(fd, buffer.data(), static_cast<std::size_t>(want), 0);
                if (n <= 0) break;
                taken += n;
                bytes_ += static_cast<uint64_t>(n);
                if (options_.keep_data) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    connections_.back().append(buffer.data(), static_cast<std::size_t>(n));
                }
                if (!options_.request.empty()) {
                    pending.append(buffer.data(), static_cast<std::size_t>(n));
                    std::size_t at;
                    while ((at = pending.find(options_.request)) != std::string::npos) {
                        send(fd, options_.answer.data(), options_.answer.size(), MSG_NOSIGNAL);
                        pending.erase(0, at + options_.request.size());
                    }
                    if (pending.size() > options_.request.size())
                        pending.erase(0, pending.size() - options_.request.size());
                }
                if (throttle_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (closes && options_.reset) {
                linger abort{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            }
            close(fd);
            ++closed_;
        }
    }

    Options options_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> connections_;
    std::atomic<bool> stop_{false}, stalled_{false}, refuse_{false}, listener_closed_{false}, paused_accept_{false};
    std::atomic<long> throttle_{0}, stall_after_{-1};
    std::atomic<uint64_t> bytes_{0};
    std::atomic<int> accepted_{0}, closed_{0};
};

}  // namespace lqrxtest
