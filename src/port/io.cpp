// What every POSIX port shares: the errno text of a failure, and writing
// and reading a descriptor within the time-outs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lqrx_port.h"
#include "port/port.h"

namespace lqrxport {

void ReportFailure(const Settings& settings, const std::string& port, const char* what, int err) {
    ReportLine(settings, port, what, err ? std::strerror(err) : nullptr);
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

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
    WriteBudget budget(WriteDeadline(t, length), t);
    unsigned done = 0;
    *err = 0;
    while (done < length) {
        ssize_t n = write(fd, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<unsigned>(n);
            budget.Progressed();
            progress.Update(done);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *err = errno;
            break;
        }
        const int64_t left = budget.LeftMs();
        const int wait = left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left);
        pollfd p{fd, POLLOUT, 0};
        int ready = wait == 0 ? 0 : poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            *err = errno;
            break;
        }
        if (ready == 0) {
            // Time is up, or the device took nothing for the stall limit.
            if (budget.LeftMs() == 0) {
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
