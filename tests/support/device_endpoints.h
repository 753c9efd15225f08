// Device endpoints for the port tests: a FIFO with a reader that keeps what
// it reads (and can stall or go away), and a pseudo-terminal pair standing in
// for a serial line or a printer's device node. Every wait is bounded.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace lqrxtest {

// Waits (bounded) until `done` holds; true when it did.
template <typename F>
bool WaitFor(F done, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A FIFO at `path` and a thread that reads it.
class FifoReader {
public:
    // capacity: the FIFO's buffer in bytes (F_SETPIPE_SZ; 0: the kernel's).
    explicit FifoReader(std::string path, int capacity = 0) : path_(std::move(path)) {
        if (mkfifo(path_.c_str(), 0600) != 0) return;
        fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0 && capacity > 0 && fcntl(fd_, F_SETPIPE_SZ, capacity) < 0) {
            close(fd_);
            fd_ = -1;
        }
        if (fd_ >= 0) thread_ = std::thread([this] { Serve(); });
    }
    ~FifoReader() { Stop(); }

    bool ok() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    void Stall(bool on) { stalled_ = on; }
    // The reader goes away: later writes find none.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    std::string Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    std::size_t Size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_.size();
    }

private:
    void Serve() {
        char buffer[65536];
        while (!stop_) {
            if (stalled_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            // A stall asked for while the poll waited holds for what woke it.
            if (stalled_) continue;
            ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(buffer, static_cast<std::size_t>(n));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));  // no writer now
            }
        }
    }

    std::string path_;
    int fd_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::string received_;
    std::atomic<bool> stop_{false}, stalled_{false};
};

// A pseudo-terminal pair: the port opens the terminal side (path()), the
// test plays the printer on the other side.
class Pty {
public:
    Pty() {
        char name[256] = {};
        if (openpty(&printer_, &line_, name, nullptr, nullptr) != 0) return;
        path_ = name;
        fcntl(printer_, F_SETFL, O_NONBLOCK);
        termios raw{};  // bytes pass unchanged, as on a printer's line
        tcgetattr(line_, &raw);
        cfmakeraw(&raw);
        tcsetattr(line_, TCSANOW, &raw);
    }
    ~Pty() {
        if (printer_ >= 0) close(printer_);
        if (line_ >= 0) close(line_);
    }
    bool ok() const { return printer_ >= 0; }
    const std::string& path() const { return path_; }
    // The terminal side, for reading its settings back.
    int line() const { return line_; }

    // What the port wrote, waiting up to `ms` for `size` bytes.
    std::string Take(std::size_t size, int ms = 2000) {
        std::string got;
        WaitFor(
            [&] {
                char buffer[4096];
                ssize_t n;
                while ((n = read(printer_, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
                return got.size() >= size;
            },
            ms);
        return got;
    }
    // The printer answers.
    void Answer(const std::string& bytes) { (void)!write(printer_, bytes.data(), bytes.size()); }

private:
    int printer_ = -1;
    int line_ = -1;
    std::string path_;
};

}  // namespace lqrxtest
