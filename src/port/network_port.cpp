// Selection 13: a network printer on raw TCP ("host" or "host:port", 9100
// when no port is given; IPv6 addresses as "[::1]:9100" or bare "::1"; "#N"
// is printer N of the network printer list).
//
// A write counts only what the printer's TCP acknowledged: the bytes are
// handed to the kernel, and the write returns once the printer has
// acknowledged all of them (tcpi_bytes_acked of TCP_INFO, counted from the
// connect; SIOCOUTQ where the kernel lacks it). It waits at most multiplier
// x length + constant ms in all, and fails sooner when neither an
// acknowledgement nor room in the send queue came for the stall limit (the
// write constant; see StallLimitMs). When the printer stalls, drops the
// connection or resets it, the write returns the bytes of this write the
// printer acknowledged, never more, and the connection is given up at once
// with an abortive close, so that nothing not acknowledged reaches the
// printer later on it; the next write opens a new connection first, and the
// job the library kept goes out whole on it. Connecting waits at most the
// write constant (kDefaultWaitMs when it is 0); the new connection of a
// write counts against that write's time-out.
#include <fcntl.h>
#include <linux/tcp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <linux/sockios.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "lqrx_port.h"
#include "port/port.h"
#include "port/printer_text.h"

namespace lqrxport {

namespace {

// How a write waits for the acknowledgement of its last bytes: it asks the
// kernel again and again for up to kSpinNs (on the loopback interface or a
// fast local network the acknowledgement comes within that, and a sleeping
// thread would take longer to wake than it takes to come), then sleeps
// between checks, kFirstCheckNs first and twice as long each time up to
// kLastCheckNs; a reset or close wakes it at once. On a slow link a write so
// oversleeps the acknowledgement by at most about the time it had already
// waited, or kLastCheckNs.
constexpr int64_t kSpinNs = 50 * 1000;
constexpr long kFirstCheckNs = 50 * 1000;
constexpr long kLastCheckNs = 2 * 1000 * 1000;

int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// tcpi_state of a connection whose send queue still means something
// (TCP_ESTABLISHED and TCP_CLOSE_WAIT of the kernel's tcp_states.h).
constexpr unsigned char kEstablished = 1, kCloseWait = 8;

int ConnectTo(const std::string& text, const Settings& settings, int* error,
              const Deadline& bound = Deadline::None());

class NetworkPort final : public Port {
public:
    NetworkPort(int fd, std::string text, const Settings& settings)
        : text_(std::move(text)), description_("network printer " + text_), settings_(settings) {
        Start(fd);
    }

    ~NetworkPort() override { Drop(false); }

    unsigned Write(const unsigned char* bytes, unsigned length, unsigned short label) override {
        // A new connection, after one that failed, is made within the
        // write's time-out.
        const Deadline deadline = WriteDeadline(settings_.timeouts, length);
        if (fd_ < 0) {
            int error = 0;
            int fd = ConnectTo(text_, settings_, &error, deadline);
            if (fd < 0) return 0;
            Start(fd);
        }
        Progress progress(settings_, label, length);
        WriteBudget budget(deadline, settings_.timeouts);
        // Every earlier write on this connection was acknowledged whole.
        const uint64_t first = sent_;
        unsigned handed = 0;
        uint64_t acked = Acked();
        long interval = kFirstCheckNs;
        int64_t spin_until = -1;  // set once every byte is handed over
        short watch = POLLRDHUP;
        int err = 0;
        for (;;) {
            bool moved = false;
            while (handed < length && !err) {
                ssize_t n = send(fd_, bytes + handed, length - handed, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) {
                    handed += static_cast<unsigned>(n);
                    sent_ += static_cast<uint64_t>(n);
                    moved = true;
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else {
                    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) err = n == 0 ? EPIPE : errno;
                    break;
                }
            }
            const uint64_t now_acked = Acked();
            if (now_acked > acked) moved = true;
            acked = now_acked;
            progress.Update(static_cast<unsigned>(acked - first));
            if (acked - first == length) {
                if (err) Drop(false);  // all is there, but the connection is not: the next write opens one
                return length;
            }
            if (err) break;

            if (moved) {
                budget.Progressed();
                interval = kFirstCheckNs;
            }
            const int64_t left = budget.LeftMs();
            if (left == 0) {
                err = ETIMEDOUT;
                break;
            }
            if (handed == length) {
                if (spin_until < 0) spin_until = NowNs() + kSpinNs;
                if (NowNs() < spin_until) continue;
            }
            long wait = interval;
            if (left > 0 && left * 1000000 < wait) wait = static_cast<long>(left * 1000000);
            interval = std::min(interval * 2, kLastCheckNs);
            timespec ts{0, wait};
            pollfd p{fd_, static_cast<short>(watch | (handed < length ? POLLOUT : 0)), 0};
            int ready = ppoll(&p, 1, &ts, nullptr);
            if (ready < 0 && errno != EINTR) {
                err = errno;
                break;
            }
            if (ready <= 0) continue;
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
                // Reset, or closed both ways: what was acknowledged is read
                // once more, and the rest is lost.
                int so_error = 0;
                socklen_t size = sizeof so_error;
                getsockopt(fd_, SOL_SOCKET, SO_ERROR, &so_error, &size);
                err = so_error ? so_error : EPIPE;
                continue;
            }
            // A printer that closed its side may still take what is on the
            // way (then it acknowledges), or answers it with a reset.
            if (p.revents & POLLRDHUP) watch = 0;
        }
        const unsigned delivered = static_cast<unsigned>(acked - first);
        Drop(true);
        ReportFailure(settings_, description_,
                      err == ETIMEDOUT ? "write timed out: the printer acknowledges no more" : "write failed",
                      err == ETIMEDOUT ? 0 : err);
        return delivered;
    }

    unsigned Read(unsigned char* buffer, unsigned room) override {
        return fd_ >= 0 ? ReadFd(fd_, buffer, room, settings_.timeouts) : 0;
    }

private:
    void Start(int fd) {
        fd_ = fd;
        sent_ = 0;
        acked_ = 0;
        tcp_info info{};
        socklen_t size = sizeof info;
        counted_ = getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
                   size >= offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked;
        baseline_ = counted_ ? info.tcpi_bytes_acked : 0;
    }

    // Closes the connection; `abort`: at once, throwing away what the
    // printer has not acknowledged, so that it never gets it later.
    void Drop(bool abort) {
        if (fd_ < 0) return;
        if (abort) {
            linger off{1, 0};
            setsockopt(fd_, SOL_SOCKET, SO_LINGER, &off, sizeof off);
        }
        close(fd_);
        fd_ = -1;
    }

    // Bytes handed over on this connection that the printer's TCP
    // acknowledged; never more than were handed over, and never less than
    // last time.
    uint64_t Acked() {
        tcp_info info{};
        socklen_t size = sizeof info;
        if (getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return acked_;
        uint64_t now = acked_;
        if (counted_) {
            now = info.tcpi_bytes_acked - baseline_;
        } else if (info.tcpi_state == kEstablished || info.tcpi_state == kCloseWait) {
            // Without the count, the send queue tells what is not
            // acknowledged yet; after a reset it is emptied and tells nothing.
            int queued = 0;
            if (ioctl(fd_, SIOCOUTQ, &queued) == 0 && queued >= 0 && static_cast<uint64_t>(queued) <= sent_)
                now = sent_ - static_cast<uint64_t>(queued);
        }
        acked_ = std::clamp(now, acked_, sent_);
        return acked_;
    }

    int fd_ = -1;
    std::string text_;
    std::string description_;
    const Settings& settings_;
    bool counted_ = false;    // the kernel counts acknowledged bytes
    uint64_t baseline_ = 0;   // its count right after the connect
    uint64_t sent_ = 0;       // bytes handed over on this connection
    uint64_t acked_ = 0;      // of those, acknowledged
};

// A connected socket to one of the addresses, or -1 with *err.
int Connect(const addrinfo* list, const Deadline& deadline, int* err) {
    *err = EHOSTUNREACH;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            *err = errno;
            continue;
        }
        int rc = connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int ready;
            do ready = poll(&p, 1, deadline.PollMs());
            while (ready < 0 && errno == EINTR);
            int so_error = 0;
            socklen_t size = sizeof so_error;
            if (ready == 0)
                so_error = ETIMEDOUT;
            else if (ready < 0)
                so_error = errno;
            else
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &size);
            rc = so_error ? -1 : 0;
            errno = so_error;
        }
        if (rc == 0) {
            int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
            return fd;
        }
        *err = errno;
        close(fd);
        if (deadline.Passed()) break;
    }
    return -1;
}

// Resolves and connects "host[:port]", waiting at most the write constant
// and never past `bound`; -1 with *error (an LqrxPortResult).
int ConnectTo(const std::string& text, const Settings& settings, int* error, const Deadline& bound) {
    const std::string description = "network printer " + text;
    std::string host, port;
    if (!SplitHostPort(text, &host, &port)) {
        ReportFailure(settings, description, "not a host or host:port", 0);
        *error = LQRX_PORT_UNKNOWN_HOST;
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    if (rc != 0) {
        ReportFailure(settings, description, gai_strerror(rc), rc == EAI_SYSTEM ? errno : 0);
        *error = LQRX_PORT_UNKNOWN_HOST;
        return -1;
    }
    const int constant = settings.timeouts.write_constant;
    int err = 0;
    int fd = Connect(list, Deadline::In(constant > 0 ? constant : kDefaultWaitMs).Within(bound), &err);
    freeaddrinfo(list);
    if (fd < 0) {
        ReportFailure(settings, description, "cannot connect", err);
        *error = err == ETIMEDOUT ? LQRX_PORT_TIMED_OUT : LQRX_PORT_CANNOT_OPEN;
    }
    return fd;
}

}  // namespace

std::unique_ptr<Port> OpenNetworkPort(const char* name, const Settings& settings, int* error) {
    if (!name || !*name) {
        *error = LQRX_PORT_NO_NAME;
        return nullptr;
    }
    std::string text;
    if (!NetworkAddress(name, settings, &text, error)) return nullptr;
    int fd = ConnectTo(text, settings, error);
    if (fd < 0) return nullptr;
    return std::make_unique<NetworkPort>(fd, text, settings);
}

}  // namespace lqrxport
