// What every port shares: time-outs, the error line and the progress bar,
// and writing and reading a descriptor within the time-outs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lqrx_port.h"
#include "port/port.h"

namespace lqrxport {

int64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

int Deadline::PollMs() const {
    if (!bounded_) return -1;
    int64_t left = at_ - NowMs();
    if (left <= 0) return 0;
    return left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left);
}

namespace {
int64_t NonNegative(int v) { return v > 0 ? v : 0; }
}  // namespace

Deadline WriteDeadline(const Timeouts& t, unsigned length) {
    int64_t multiplier = NonNegative(t.write_multiplier), constant = NonNegative(t.write_constant);
    if (multiplier == 0 && constant == 0) return Deadline::None();
    return Deadline::In(multiplier * length + constant);
}

int64_t StallLimitMs(const Timeouts& t) {
    if (t.write_constant > 0) return t.write_constant;
    return t.write_multiplier > 0 ? kDefaultWaitMs : -1;
}

int64_t ReadTotalMs(const Timeouts& t, unsigned room) {
    return NonNegative(t.read_multiplier) * room + NonNegative(t.read_constant);
}

void ReportFailure(const Settings& settings, const std::string& port, const char* what, int err) {
    if (!settings.error_dialog) return;
    // A name of any length (a path, a connection text) keeps the line short:
    // its first kMaxNamed bytes, "..." where the rest is left out.
    constexpr std::size_t kMaxNamed = 200;
    const int named = static_cast<int>(port.size() < kMaxNamed ? port.size() : kMaxNamed);
    const char* more = port.size() > kMaxNamed ? "..." : "";
    if (err)
        std::fprintf(stderr, "lqrxport: %.*s%s: %s: %s\n", named, port.data(), more, what, std::strerror(err));
    else
        std::fprintf(stderr, "lqrxport: %.*s%s: %s\n", named, port.data(), more, what);
}

Progress::Progress(const Settings& settings, unsigned short label, unsigned total)
    : enabled_(settings.process_dialog && isatty(STDERR_FILENO)), label_(label), total_(total) {
    if (enabled_) start_ = NowMs();
}

Progress::~Progress() {
    if (shown_) Show(sent_, true);
}

void Progress::Show(unsigned sent, bool last) {
    sent_ = sent;
    int64_t now = NowMs();
    if (!last) {
        if (now - start_ < 500) return;
        if (shown_ && now - last_draw_ < 100 && sent != total_) return;
    }
    shown_ = true;
    last_draw_ = now;
    constexpr int kWidth = 30;
    int filled = total_ ? static_cast<int>(uint64_t{sent} * kWidth / total_) : kWidth;
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\rlabel %u: %u of %u bytes [%s]%s", static_cast<unsigned>(label_), sent, total_, bar,
                 last ? "\n" : "");
    std::fflush(stderr);
}

SigpipeGuard::SigpipeGuard() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
}

SigpipeGuard::~SigpipeGuard() {
    sigset_t pending;
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
        // Raised by a write of this guard's time: taken away unseen.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        timespec zero{0, 0};
        while (sigtimedwait(&pipe, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

unsigned WriteFd(int fd, const unsigned char* bytes, unsigned length, const Timeouts& t, Progress& progress,
                 int* err) {
    SigpipeGuard guard;
    const Deadline deadline = WriteDeadline(t, length);
    const int64_t stall = StallLimitMs(t);
    int64_t last_taken = NowMs();
    unsigned done = 0;
    *err = 0;
    while (done < length) {
        ssize_t n = write(fd, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<unsigned>(n);
            last_taken = NowMs();
            progress.Update(done);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *err = errno;
            break;
        }
        int wait = deadline.PollMs();
        if (stall >= 0) {
            const int64_t left = last_taken + stall - NowMs();
            if (wait < 0 || left < wait) wait = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd p{fd, POLLOUT, 0};
        int ready = wait == 0 ? 0 : poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            *err = errno;
            break;
        }
        if (ready == 0) {
            // Time is up, or the device took nothing for the stall limit.
            if (deadline.Passed() || (stall >= 0 && NowMs() - last_taken >= stall)) {
                *err = ETIMEDOUT;
                break;
            }
            continue;
        }
        if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
            *err = p.revents & POLLNVAL ? EBADF : EPIPE;
            break;
        }
    }
    return done;
}

unsigned ReadFd(int fd, unsigned char* buffer, unsigned room, const Timeouts& t) {
    const int64_t total = ReadTotalMs(t, room);
    const Deadline deadline = Deadline::In(total);
    const int64_t interval = t.read_interval > 0 ? t.read_interval : 0;
    unsigned got = 0;
    while (got < room) {
        ssize_t n = read(fd, buffer + got, room - got);
        if (n > 0) {
            got += static_cast<unsigned>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;  // end or failure
        // Nothing more for now: wait for the rest within the time-outs. Once
        // bytes came, only the interval (when one is set) keeps the read open.
        int wait = deadline.PollMs();
        if (got > 0) {
            if (interval == 0) break;
            if (wait > interval) wait = static_cast<int>(interval);
        }
        if (wait <= 0) break;
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        if (!(p.revents & POLLIN)) break;
    }
    return got;
}

int OpenDevice(const char* path, int* err) {
    struct stat st;
    bool fifo = stat(path, &st) == 0 && S_ISFIFO(st.st_mode);
    // A FIFO opened for reading and writing would be its own reader: it is
    // opened for writing only, and without a reader that fails (ENXIO).
    int fd = fifo ? -1 : open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (fifo || errno == EACCES || errno == EROFS || errno == EINVAL || errno == EPERM))
        fd = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) *err = errno;
    return fd;
}

DevicePort::~DevicePort() {
    if (fd_ >= 0) close(fd_);
}

unsigned DevicePort::Write(const unsigned char* bytes, unsigned length, unsigned short label) {
    Progress progress(settings_, label, length);
    int err = 0;
    unsigned done = WriteFd(fd_, bytes, length, settings_.timeouts, progress, &err);
    if (done < length)
        ReportFailure(settings_, description_, err == ETIMEDOUT ? "write timed out" : "write failed",
                      err == ETIMEDOUT ? 0 : err);
    return done;
}

unsigned DevicePort::Read(unsigned char* buffer, unsigned room) {
    return ReadFd(fd_, buffer, room, settings_.timeouts);
}

}  // namespace lqrxport
