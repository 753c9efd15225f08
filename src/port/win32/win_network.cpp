// Selection 13 on Windows: a network printer on raw TCP through Winsock,
// with the texts, time-outs and rules of the POSIX port: a write waits at
// most multiplier x length + constant ms in all, fails sooner when nothing
// moved for the stall limit, and a short write is never success. When a
// write fails the connection is closed abortively (nothing not yet
// delivered reaches the printer later on it), and the next write connects
// anew within its own time-out.
//
// What a write counts as delivered depends on what the system tells:
// - Where Winsock reports TCP_INFO (SIO_TCP_INFO, Windows 10 1703 and
//   later), only the bytes the printer's TCP acknowledged: the bytes sent
//   once (out less retransmitted) less those in flight. The write returns
//   its length once every byte is acknowledged.
// - Elsewhere (older Windows, Wine) the socket gets no send buffer of its
//   own (SO_SNDBUF 0), so a byte counts once the TCP stack took it out of
//   the caller's data, and no later. That is less than an acknowledgement:
//   the stack may still lose what it took when the connection breaks. So
//   the close then shuts the sending side down gracefully and waits (at
//   most the write constant, kCloseCheckMs when it is 0 or longer) for the
//   printer to close its side; a printer that resets the connection instead
//   did not take the whole job, and that is reported (Wine shows such a
//   reset to the socket as a close).
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "lqrx_port.h"
#include "port/win32/win_port.h"

namespace lqrxport {

namespace {

constexpr DWORD kSioTcpInfo = _WSAIORW(IOC_VENDOR, 39);
constexpr int64_t kCloseCheckMs = 2000;
constexpr int kMaxSend = 1 << 20;
// While every byte is handed over and acknowledgements are awaited, TCP_INFO
// is read again after 1 ms, then twice as long each time up to this.
constexpr int64_t kLastCheckMs = 16;

// TCP_INFO_v0 as Windows 10 1703 defines it (older headers lack it).
struct TcpInfoV0 {
    int State;
    ULONG Mss;
    ULONG64 ConnectionTimeMs;
    BOOLEAN TimestampsEnabled;
    ULONG RttUs;
    ULONG MinRttUs;
    ULONG BytesInFlight;
    ULONG Cwnd;
    ULONG SndWnd;
    ULONG RcvWnd;
    ULONG RcvBuf;
    ULONG64 BytesOut;
    ULONG64 BytesIn;
    ULONG BytesReordered;
    ULONG BytesRetrans;
    ULONG FastRetrans;
    ULONG DupAcksIn;
    ULONG TimeoutEpisodes;
    UCHAR SynRetrans;
};

bool StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// Bytes of the connection the printer acknowledged, by TCP_INFO; false when
// Winsock does not tell.
bool TcpAcked(SOCKET s, uint64_t* acked) {
    DWORD version = 0, got = 0;
    TcpInfoV0 info{};
    if (WSAIoctl(s, kSioTcpInfo, &version, sizeof version, &info, sizeof info, &got, nullptr, nullptr) != 0 ||
        got < sizeof info)
        return false;
    const uint64_t once = info.BytesOut > info.BytesRetrans ? info.BytesOut - info.BytesRetrans : 0;
    *acked = once > info.BytesInFlight ? once - info.BytesInFlight : 0;
    return true;
}

timeval Tv(int64_t ms) {
    timeval tv;
    tv.tv_sec = static_cast<long>(ms / 1000);
    tv.tv_usec = static_cast<long>(ms % 1000 * 1000);
    return tv;
}

// Waits at most ms (< 0: without end) for s to be readable (*readable) or
// writable (*writable); each pointer may be null. -1 on failure.
int Select(SOCKET s, bool* readable, bool* writable, int64_t ms) {
    fd_set r, w, e;
    FD_ZERO(&r);
    FD_ZERO(&w);
    FD_ZERO(&e);
    if (readable) FD_SET(s, &r);
    if (writable) FD_SET(s, &w);
    FD_SET(s, &e);
    timeval tv = Tv(ms < 0 ? 1000 : ms);  // never longer than a second at once
    int ready = select(0, &r, &w, &e, &tv);
    if (ready < 0) return -1;
    if (readable) *readable = FD_ISSET(s, &r) != 0;
    if (writable) *writable = FD_ISSET(s, &w) != 0 || FD_ISSET(s, &e) != 0;
    return ready;
}

SOCKET ConnectTo(const std::string& text, const Settings& settings, int* error,
                 const Deadline& bound = Deadline::None());

class NetworkPort final : public Port {
public:
    NetworkPort(SOCKET s, std::string text, const Settings& settings)
        : text_(std::move(text)), description_("network printer " + text_), settings_(settings) {
        Start(s);
    }
    NetworkPort(const NetworkPort&) = delete;
    NetworkPort& operator=(const NetworkPort&) = delete;

    ~NetworkPort() override { Drop(false); }

    unsigned Write(const unsigned char* bytes, unsigned length, unsigned short label) override {
        const Deadline deadline = WriteDeadline(settings_.timeouts, length);
        if (s_ == INVALID_SOCKET) {
            int error = 0;
            SOCKET s = ConnectTo(text_, settings_, &error, deadline);
            if (s == INVALID_SOCKET) return 0;
            Start(s);
        }
        Progress progress(settings_, label, length);
        WriteBudget budget(deadline, settings_.timeouts);
        // Every earlier write on this connection was delivered whole.
        const uint64_t first = sent_;
        unsigned handed = 0;
        uint64_t acked = Acked();
        int64_t interval = 1;
        bool watch_read = true;
        int err = 0;
        for (;;) {
            bool moved = false;
            while (handed < length && !err) {
                const int piece = static_cast<int>(std::min<unsigned>(length - handed, kMaxSend));
                int n = send(s_, reinterpret_cast<const char*>(bytes + handed), piece, 0);
                if (n > 0) {
                    handed += static_cast<unsigned>(n);
                    sent_ += static_cast<uint64_t>(n);
                    moved = true;
                } else {
                    const int e = WSAGetLastError();
                    if (n == 0 || e != WSAEWOULDBLOCK) err = n == 0 ? WSAECONNRESET : e;
                    break;
                }
            }
            const uint64_t now_acked = Acked();
            if (now_acked > acked) moved = true;
            acked = now_acked;
            progress.Update(static_cast<unsigned>(acked - first));
            if (acked - first == length) {
                if (err) Drop(true);  // all is there, but the connection is not: the next write opens one
                return length;
            }
            if (err) break;

            if (moved) {
                budget.Progressed();
                interval = 1;
            }
            const int64_t left = budget.LeftMs();
            if (left == 0) {
                err = WSAETIMEDOUT;
                break;
            }
            int64_t wait = left;
            if (handed == length) {
                // Only acknowledgements are awaited: TCP_INFO is read again soon.
                wait = left < 0 ? interval : std::min(left, interval);
                interval = std::min(interval * 2, kLastCheckMs);
            }
            bool readable = false, writable = false;
            if (Select(s_, watch_read ? &readable : nullptr, handed < length ? &writable : nullptr, wait) < 0) {
                err = WSAGetLastError();
                continue;
            }
            if (readable) {
                // The printer closed its side (it may still take what is on the
                // way), answered (for Read), or reset the connection.
                char c;
                int n = recv(s_, &c, 1, MSG_PEEK);
                if (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK) err = WSAGetLastError();
                watch_read = false;
            }
        }
        const unsigned delivered = static_cast<unsigned>(acked - first);
        Drop(true);
        ReportFailure(settings_, description_,
                      err == WSAETIMEDOUT ? "write timed out: the printer takes no more" : "write failed",
                      static_cast<unsigned long>(err == WSAETIMEDOUT ? 0 : err));
        return delivered;
    }

    unsigned Read(unsigned char* buffer, unsigned room) override {
        if (s_ == INVALID_SOCKET) return 0;
        const Timeouts& t = settings_.timeouts;
        const Deadline deadline = Deadline::In(ReadTotalMs(t, room));
        const int64_t interval = t.read_interval > 0 ? t.read_interval : 0;
        unsigned got = 0;
        while (got < room) {
            const int piece = static_cast<int>(std::min<unsigned>(room - got, kMaxSend));
            int n = recv(s_, reinterpret_cast<char*>(buffer + got), piece, 0);
            if (n > 0) {
                got += static_cast<unsigned>(n);
                continue;
            }
            if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) break;  // end or failure
            // Once bytes came, only the interval (when one is set) keeps the
            // read open.
            int64_t wait = deadline.PollMs();
            if (got > 0) {
                if (interval == 0) break;
                wait = std::min(wait, interval);
            }
            if (wait <= 0) break;
            bool readable = false;
            if (Select(s_, &readable, nullptr, wait) <= 0 || !readable) {
                if (deadline.Passed() || got > 0) break;
            }
        }
        return got;
    }

private:
    void Start(SOCKET s) {
        s_ = s;
        sent_ = acked_ = 0;
        counted_ = TcpAcked(s_, &baseline_);
        if (!counted_) {
            int none = 0;
            setsockopt(s_, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&none), sizeof none);
        }
    }

    // Closes the connection; `abort`: at once, throwing away what the
    // printer has not taken, so that it never gets it later.
    void Drop(bool abort) {
        if (s_ == INVALID_SOCKET) return;
        if (abort) {
            linger off{1, 0};
            setsockopt(s_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof off);
        } else if (!counted_ && sent_ > 0) {
            CheckDelivery();
        }
        closesocket(s_);
        s_ = INVALID_SOCKET;
    }

    // Without acknowledgements counted: the sending side is shut down, and
    // the printer's close (or what else comes) is awaited.
    void CheckDelivery() {
        if (shutdown(s_, SD_SEND) != 0) return;
        const int constant = settings_.timeouts.write_constant;
        const Deadline deadline = Deadline::In(constant > 0 && constant < kCloseCheckMs ? constant : kCloseCheckMs);
        char sink[512];
        for (;;) {
            int n = recv(s_, sink, sizeof sink, 0);
            if (n > 0) continue;  // answers nobody reads any more
            if (n == 0) return;   // the printer closed its side: it has read it all
            const int e = WSAGetLastError();
            if (e != WSAEWOULDBLOCK) {
                ReportFailure(settings_, description_, "the printer did not take the whole job", static_cast<unsigned long>(e));
                return;
            }
            bool readable = false;
            if (deadline.Passed() || Select(s_, &readable, nullptr, deadline.PollMs()) < 0) return;
        }
    }

    // Bytes handed over on this connection that count as delivered (see
    // above); never more than were handed over, never less than last time.
    uint64_t Acked() {
        uint64_t now = sent_;
        if (counted_) {
            uint64_t total = 0;
            if (!TcpAcked(s_, &total)) return acked_;
            now = total > baseline_ ? total - baseline_ : 0;
        }
        acked_ = std::clamp(now, acked_, sent_);
        return acked_;
    }

    SOCKET s_ = INVALID_SOCKET;
    std::string text_;
    std::string description_;
    const Settings& settings_;
    bool counted_ = false;   // TCP_INFO counts acknowledged bytes
    uint64_t baseline_ = 0;  // its count right after the connect
    uint64_t sent_ = 0;      // bytes handed over on this connection
    uint64_t acked_ = 0;     // of those, delivered
};

// A connected non-blocking socket to one of the addresses, or INVALID_SOCKET
// with *err.
SOCKET Connect(const addrinfo* list, const Deadline& deadline, int* err) {
    *err = WSAEHOSTUNREACH;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET) {
            *err = WSAGetLastError();
            continue;
        }
        SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
        u_long on = 1;
        ioctlsocket(s, FIONBIO, &on);
        int rc = connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen));
        int e = rc == 0 ? 0 : WSAGetLastError();
        while (e == WSAEWOULDBLOCK) {
            bool writable = false;
            const int64_t left = deadline.PollMs();
            int ready = Select(s, nullptr, &writable, left < 0 ? 1000 : left);
            if (ready < 0) {
                e = WSAGetLastError();
            } else if (ready > 0) {
                int so_error = 0;
                int size = sizeof so_error;
                getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &size);
                e = so_error;
            } else if (deadline.Passed()) {
                e = WSAETIMEDOUT;
            }
        }
        if (e == 0) {
            BOOL yes = TRUE;
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
            setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&yes), sizeof yes);
            return s;
        }
        *err = e;
        closesocket(s);
        if (deadline.Passed()) break;
    }
    return INVALID_SOCKET;
}

SOCKET ConnectTo(const std::string& text, const Settings& settings, int* error, const Deadline& bound) {
    const std::string description = "network printer " + text;
    std::string host, port;
    if (!SplitHostPort(text, &host, &port)) {
        ReportFailure(settings, description, "not a host or host:port", 0ul);
        *error = LQRX_PORT_UNKNOWN_HOST;
        return INVALID_SOCKET;
    }
    if (!StartWinsock()) {
        ReportFailure(settings, description, "Winsock does not start", static_cast<unsigned long>(WSAGetLastError()));
        *error = LQRX_PORT_NOT_AVAILABLE;
        return INVALID_SOCKET;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    if (rc != 0) {
        ReportFailure(settings, description, "unknown host", static_cast<unsigned long>(rc));
        *error = LQRX_PORT_UNKNOWN_HOST;
        return INVALID_SOCKET;
    }
    const int constant = settings.timeouts.write_constant;
    int err = 0;
    SOCKET s = Connect(list, Deadline::In(constant > 0 ? constant : kDefaultWaitMs).Within(bound), &err);
    freeaddrinfo(list);
    if (s == INVALID_SOCKET) {
        ReportFailure(settings, description, "cannot connect", static_cast<unsigned long>(err));
        *error = err == WSAETIMEDOUT ? LQRX_PORT_TIMED_OUT : LQRX_PORT_CANNOT_OPEN;
    }
    return s;
}

}  // namespace

std::unique_ptr<Port> OpenNetworkPort(const char* name, const Settings& settings, int* error) {
    if (!name || !*name) {
        *error = LQRX_PORT_NO_NAME;
        return nullptr;
    }
    std::string text;
    if (!NetworkAddress(name, settings, &text, error)) return nullptr;
    SOCKET s = ConnectTo(text, settings, error);
    if (s == INVALID_SOCKET) return nullptr;
    return std::make_unique<NetworkPort>(s, text, settings);
}

}  // namespace lqrxport
