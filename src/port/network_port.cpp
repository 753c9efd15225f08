// Selection 13: a network printer on raw TCP ("host" or "host:port", 9100
// when no port is given; IPv6 addresses as "[::1]:9100" or bare "::1"; "#N"
// is printer N of the network printer list).
//
// Connect waits at most the write total constant (30 s when it is 0); a
// write waits for the printer at most multiplier x length + constant ms.
// When the printer stalls, drops the connection or resets it, the write
// returns the bytes the printer's TCP acknowledged, never more, and the
// connection is given up: what was not sent is thrown away (an abortive
// close), and the next write opens a new connection first, so that the job
// the library kept goes out whole on a clean connection.
#include <fcntl.h>
#include <linux/tcp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/sockios.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "lqrx_port.h"
#include "port/port.h"
#include "port/printer_text.h"

namespace lqrxport {

namespace {

constexpr int kDefaultConnectMs = 30000;

// Bytes the peer's TCP acknowledged since `baseline`, or -1 when the kernel
// cannot tell.
int64_t BytesAcked(int fd) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
        size >= offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
        return static_cast<int64_t>(info.tcpi_bytes_acked);
    return -1;
}

int ConnectTo(const std::string& text, const Settings& settings, int* error);

class NetworkPort final : public Port {
public:
    NetworkPort(int fd, std::string text, const Settings& settings)
        : fd_(fd), text_(std::move(text)), description_("network printer " + text_), settings_(settings) {
        baseline_ = BytesAcked(fd_);
    }

    ~NetworkPort() override { Drop(); }

    unsigned Write(const unsigned char* bytes, unsigned length, unsigned short label) override {
        if (failed_) {
            Drop();
            int error = 0;
            fd_ = ConnectTo(text_, settings_, &error);
            if (fd_ < 0) return 0;
            failed_ = false;
            accepted_ = 0;
            baseline_ = BytesAcked(fd_);
        }
        Progress progress(settings_, label, length);
        const Deadline deadline = WriteDeadline(settings_.timeouts, length);
        unsigned done = 0;
        int err = 0;
        while (done < length) {
            ssize_t n = send(fd_, bytes + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += static_cast<unsigned>(n);
                accepted_ += static_cast<uint64_t>(n);
                progress.Update(done);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                err = errno;
                break;
            }
            pollfd p{fd_, POLLOUT, 0};
            int ready = poll(&p, 1, deadline.PollMs());
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                err = ready == 0 ? ETIMEDOUT : errno;
                break;
            }
        }
        if (!err) {
            // A printer that reset or closed the connection while the bytes
            // went into the send buffer has not taken them.
            pollfd p{fd_, POLLRDHUP, 0};
            if (poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLRDHUP))) {
                int so_error = 0;
                socklen_t size = sizeof so_error;
                getsockopt(fd_, SOL_SOCKET, SO_ERROR, &so_error, &size);
                err = so_error ? so_error : EPIPE;
            }
        }
        if (!err) return done;
        failed_ = true;
        unsigned delivered = Delivered(done);
        ReportFailure(settings_, description_,
                      err == ETIMEDOUT ? "write timed out: the printer takes no more" : "write failed",
                      err == ETIMEDOUT ? 0 : err);
        return delivered;
    }

    unsigned Read(unsigned char* buffer, unsigned room) override {
        return fd_ >= 0 ? ReadFd(fd_, buffer, room, settings_.timeouts) : 0;
    }

private:
    void Drop() {
        if (fd_ < 0) return;
        if (failed_) {
            // Abortive close: what the printer did not take is not sent later.
            linger off{1, 0};
            setsockopt(fd_, SOL_SOCKET, SO_LINGER, &off, sizeof off);
        }
        close(fd_);
        fd_ = -1;
    }

    // Of the `done` bytes this write handed to the kernel, those the printer
    // acknowledged: everything handed over on this connection that is not
    // acknowledged yet belongs to the end of this write.
    unsigned Delivered(unsigned done) {
        int64_t acked = BytesAcked(fd_);
        uint64_t unacked;
        if (acked >= 0 && baseline_ >= 0) {
            uint64_t since = static_cast<uint64_t>(acked - baseline_);
            unacked = accepted_ > since ? accepted_ - since : 0;
        } else {
            int queued = 0;
            unacked = ioctl(fd_, SIOCOUTQ, &queued) == 0 && queued > 0 ? static_cast<uint64_t>(queued) : done;
        }
        return unacked >= done ? 0 : done - static_cast<unsigned>(unacked);
    }

    int fd_;
    std::string text_;
    std::string description_;
    const Settings& settings_;
    int64_t baseline_ = -1;
    uint64_t accepted_ = 0;
    bool failed_ = false;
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

// Resolves and connects "host[:port]"; -1 with *error (an LqrxPortResult).
int ConnectTo(const std::string& text, const Settings& settings, int* error) {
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
    int fd = Connect(list, Deadline::In(constant > 0 ? constant : kDefaultConnectMs), &err);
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
    std::string text = name;
    if (text[0] == '#') {
        // Printer N of the network printer list, for connection texts too
        // long for the 20 bytes of PortNetName.
        char* end = nullptr;
        long n = std::strtol(text.c_str() + 1, &end, 10);
        const std::vector<Device>& list = NetPrinters(false);
        if (!end || *end || n < 1 || static_cast<std::size_t>(n) > list.size()) {
            ReportFailure(settings, std::string("network printer ") + name, "no such printer in the list", 0);
            *error = LQRX_PORT_NOT_AVAILABLE;
            return nullptr;
        }
        text = list[static_cast<std::size_t>(n - 1)].path;
    }
    int fd = ConnectTo(text, settings, error);
    if (fd < 0) return nullptr;
    return std::make_unique<NetworkPort>(fd, text, settings);
}

}  // namespace lqrxport
