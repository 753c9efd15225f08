// lqrx-render: the virtual LQRX printer as a program. Reads a stream from a
// file, standard input, a FIFO or a network connection (loopback unless told
// otherwise) and writes one PNG per printed label, with a summary on request.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "emulator/printer.h"
#include "emulator/render.h"
#include "render_options.h"

namespace {

// The exit status. When several hold, the smallest number is given; a
// listener or FIFO gives the smallest of all the streams it read (without
// --once, a connection or writer that sent nothing at all is not a stream:
// a probe of the port says nothing about what was printed).
enum Exit {
    kExitDrawn = 0,          // every byte understood, every label drawn
    kExitFailed = 1,         // the tool could not do its work (open, read, listen, write a picture)
    kExitUsage = 2,          // the command line was refused
    kExitNotUnderstood = 3,  // bytes were not understood or not read (a note, a refused stream)
    kExitEndedInside = 4,    // the stream ended inside a record
    kExitNotDrawn = 5,       // no label drawn, or labels or copies left out by --max-labels or --max-copies
};

const char kUsageHead[] =
    "usage: lqrx-render [options] [FILE | -]\n"
    "       lqrx-render [options] --listen [HOST:]PORT [--allow-remote] [--once]\n"
    "       lqrx-render [options] --fifo PATH [--once]\n"
    "Reads an LQRX stream and writes one PNG per printed label.\n";

const char kUsageTail[] =
    "At most 1000 notes a stream and 100 a label are reported; the others are counted.\n"
    "SIGINT or SIGTERM stops it: the streams being read end where they are.\n"
    "Exit status (the smallest that holds; a listener or FIFO, the smallest of its\n"
    "streams, a connection that sent nothing aside):\n"
    "  0  every byte understood, every label drawn\n"
    "  1  the tool failed: a file could not be opened, read or written, or the\n"
    "     address could not be listened on\n"
    "  2  the command line was refused\n"
    "  3  bytes were not understood or not read (see the notes on standard error)\n"
    "  4  the stream ended inside a record\n"
    "  5  no label was drawn, or labels or copies were left out by --max-labels\n"
    "     or --max-copies\n";

// The usage, its options from the one table the parser reads.
std::string UsageText() {
    std::string text = kUsageHead;
    for (const lqrxrender::OptionEntry& option : lqrxrender::kOptions) {
        std::string head = std::string("  ") + option.name;
        if (option.value) head += std::string(" ") + option.value;
        head += head.size() < 20 ? std::string(20 - head.size(), ' ') : std::string("\n") + std::string(20, ' ');
        std::string help = option.help;
        for (std::size_t nl = help.find("\n  "); nl != std::string::npos; nl = help.find("\n  ", nl + 1))
            help.replace(nl, 3, "\n" + std::string(20, ' '));
        text += head + help + "\n";
    }
    return text + kUsageTail;
}

const lqrxrender::OptionEntry* FindOption(const std::string& name) {
    for (const lqrxrender::OptionEntry& option : lqrxrender::kOptions)
        if (name == option.name) return &option;
    return nullptr;
}

struct Options {
    std::string out = ".";
    bool summary = false;
    int max_copies = 100;
    long max_labels = 1000;
    int max_connections = 512;
    int idle_timeout = 30;
    std::string listen, fifo, file;
    bool allow_remote = false, once = false;
    lqrxemu::RenderOptions render;
    lqrxemu::Limits limits;
};

// What all streams share: the printer's memory, the picture numbers and the
// output, which one stream at a time writes a whole line or summary to.
struct Shared {
    explicit Shared(const Options& o) : options(o), memory(std::make_shared<lqrxemu::PrinterMemory>()) {}
    const Options& options;
    std::shared_ptr<lqrxemu::PrinterMemory> memory;
    std::mutex output;
    std::atomic<int> pictures{0};
    // The exit status so far: the smallest non-zero one of what happened.
    std::atomic<int> status{kExitDrawn};
    void Merge(int s) {
        int now = status.load();
        while (s != kExitDrawn && (now == kExitDrawn || s < now) && !status.compare_exchange_weak(now, s)) {
        }
    }
};

// SIGINT or SIGTERM asks the tool to stop: the streams being read end
// where they are (what is left is reported as cut short) and the tool exits
// with the status of what it read. The listener looks at the flag between
// waits of kStopCheckMs (no descriptor is spent on waking it: a listener
// short of descriptors needs every one).
std::atomic<bool> g_stop{false};
constexpr int kStopCheckMs = 100;

extern "C" void OnStop(int) { g_stop = true; }

void CatchStop() {
    struct sigaction sa{};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked read or open returns EINTR
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// One stream: its reading of the bytes into the printer's memory, its
// pictures drawn outside any lock.
class Session {
public:
    explicit Session(Shared& shared)
        : shared_(shared), options_(shared.options), printer_(shared.memory, options_.limits) {}

    void Feed(std::string_view bytes) {
        printer_.Feed(bytes);
        Flush();
    }
    // Ends the stream, reports its notes and gives its exit status.
    int Finish() {
        printer_.Finish();
        Flush();
        std::string text;
        for (std::size_t i = reported_; i < printer_.notes().size(); ++i) {
            const auto& n = printer_.notes()[i];
            text += "lqrx-render: offset " + std::to_string(n.offset) + ": " + n.text + "\n";
        }
        reported_ = printer_.notes().size();
        if (printer_.notes_dropped())
            text += "lqrx-render: and " + std::to_string(printer_.notes_dropped()) + " more notes\n";
        if (skipped_)
            text += "lqrx-render: " + std::to_string(skipped_) + " pictures beyond the " +
                    std::to_string(options_.max_labels) + " of a stream not drawn\n";
        Error(text);
        const std::size_t other_notes = printer_.notes_made() - (printer_.ended_inside() ? 1 : 0);
        if (failed_) return kExitFailed;
        if (printer_.refused() || other_notes > 0) return kExitNotUnderstood;
        if (printer_.ended_inside()) return kExitEndedInside;
        if (drawn_ == 0 || skipped_ > 0 || copies_cut_) return kExitNotDrawn;
        return kExitDrawn;
    }
    // The stream was refused: the rest of it is not read.
    bool refused() const { return printer_.refused(); }
    void Error(const std::string& text) {
        if (text.empty()) return;
        std::lock_guard lock(shared_.output);
        std::fputs(text.c_str(), stderr);
    }

private:
    void Flush() {
        for (const auto& label : printer_.TakeLabels()) {
            const int copies = std::min(label->quantity, options_.max_copies);
            if (label->quantity > copies) copies_cut_ = true;
            if (label->quantity > copies)
                Error("lqrx-render: label at offset " + std::to_string(label->offset) + ": " + std::to_string(copies) +
                      " of " + std::to_string(label->quantity) + " copies drawn\n");
            for (int copy = 0; copy < copies; ++copy) {
                if (drawn_ >= options_.max_labels) {
                    ++skipped_;
                    continue;
                }
                ++drawn_;
                // A stream draws with a renderer of its own, made when it
                // first draws: an idle connection costs little.
                if (!renderer_) renderer_ = std::make_unique<lqrxemu::Renderer>(options_.render);
                const lqrxemu::RenderedLabel r = renderer_->Render(*label, copy);
                char name[32];
                std::snprintf(name, sizeof name, "label-%04d", ++shared_.pictures);
                const std::string base = (std::filesystem::path(options_.out) / name).string();
                if (!lqrxemu::WritePng(r.image, renderer_->options().dpi, base + ".png", r.notes)) {
                    Error("lqrx-render: cannot write " + base + ".png\n");
                    failed_ = true;
                    continue;
                }
                std::string text = base + ".png\n";
                if (options_.summary) {
                    const std::string summary = lqrxemu::Summary(*label, copy, r, printer_, renderer_->options());
                    std::ofstream(base + ".txt", std::ios::binary) << summary;
                    text += summary;
                }
                std::lock_guard lock(shared_.output);
                std::fputs(text.c_str(), stdout);
                std::fflush(stdout);
            }
        }
    }

    Shared& shared_;
    const Options& options_;
    lqrxemu::Printer printer_;
    std::unique_ptr<lqrxemu::Renderer> renderer_;
    long drawn_ = 0, skipped_ = 0;
    bool copies_cut_ = false, failed_ = false;
    std::size_t reported_ = 0;
};

// Reads a stream to its end (or until it is refused, or sends nothing for
// idle_ms when that is above 0) into a session of its own, and merges its
// exit status into the shared one; a stream of no bytes counts only when
// `empty_counts`.
void ReadAll(int fd, Shared& shared, int idle_ms, const std::string& what, bool empty_counts) {
    Session session(shared);
    std::vector<char> buf(65536);
    bool ok = true;
    std::size_t bytes = 0;
    int read_error = 0;
    while (!session.refused()) {
        if (idle_ms > 0) {
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, idle_ms);
            // Asked to stop: a wait the signal broke ends the stream; what
            // has arrived is still read (a listener shuts its connections
            // down, so their reads end after it).
            if (ready < 0 && errno == EINTR && g_stop) break;
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                session.Error("lqrx-render: " + what + " sent nothing for " + std::to_string(idle_ms / 1000) +
                              " s: closed\n");
                break;
            }
        }
        const ssize_t n = read(fd, buf.data(), buf.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR && g_stop) break;
            if (errno == EINTR) continue;
            ok = false;
            read_error = errno;
            break;
        }
        bytes += std::size_t(n);
        session.Feed(std::string_view(buf.data(), std::size_t(n)));
    }
    const int status = session.Finish();
    if (!ok) {
        session.Error("lqrx-render: cannot read " + what + ": " + std::strerror(read_error) + "\n");
        shared.Merge(kExitFailed);
    } else if (bytes > 0 || empty_counts) {
        shared.Merge(status);
    }
}

bool IsLoopback(const sockaddr* addr) {
    if (addr->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr) >> 24) == 127;
    if (addr->sa_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
        if (IN6_IS_ADDR_V4MAPPED(&a)) return a.s6_addr[12] == 127;
    }
    return false;
}

// "HOST:PORT", "[V6]:PORT", a bare host or V6 address (port 9100), or a bare
// port (on 127.0.0.1).
void SplitHostPort(const std::string& where, std::string& host, std::string& port) {
    host = where;
    port = "9100";
    const std::size_t colon = host.rfind(':');
    if (!host.empty() && host.find_first_not_of("0123456789") == std::string::npos) {
        port = host;
        host.clear();
    } else if (colon != std::string::npos && host.find(']') == std::string::npos && host.find(':') != colon) {
        // A bare IPv6 address without a port.
    } else if (colon != std::string::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) host = "127.0.0.1";
}

// A port number as written: decimal digits only, from 0 to 65535 (no
// service names, no sign).
bool ValidPort(const std::string& port) {
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    return std::stol(port) <= 65535;
}

int Listen(const Options& o, Shared& shared) {
    std::string host, port;
    SplitHostPort(o.listen, host, port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        std::fprintf(stderr, "lqrx-render: cannot resolve %s\n", o.listen.c_str());
        return kExitFailed;
    }
    if (!IsLoopback(found->ai_addr) && !o.allow_remote) {
        std::fprintf(stderr, "lqrx-render: %s is not a loopback address; give --allow-remote to listen there\n",
                     host.c_str());
        freeaddrinfo(found);
        return kExitFailed;
    }
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
        std::fprintf(stderr, "lqrx-render: cannot listen on %s: %s\n", o.listen.c_str(), std::strerror(errno));
        freeaddrinfo(found);
        if (fd >= 0) close(fd);
        return kExitFailed;
    }
    freeaddrinfo(found);
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    char name[INET6_ADDRSTRLEN] = "?";
    int bound_port = 0;
    if (bound.ss_family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&bound);
        inet_ntop(AF_INET, &a->sin_addr, name, sizeof name);
        bound_port = ntohs(a->sin_port);
    } else {
        auto* a = reinterpret_cast<sockaddr_in6*>(&bound);
        inet_ntop(AF_INET6, &a->sin6_addr, name, sizeof name);
        bound_port = ntohs(a->sin6_port);
    }
    // A request to stop is taken only while the listener waits for a
    // connection (ppoll below): the threads that serve connections never
    // take it, and it cannot fall between a look at the flag and the wait.
    sigset_t stop_signals, waiting;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, &waiting);
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGTERM);
    std::printf("listening on %s port %d\n", name, bound_port);
    std::fflush(stdout);
    // Each connection is served by a thread of its own; at most
    // max_connections at once, the others wait in the listen queue.
    std::mutex mutex;
    std::condition_variable changed;
    int active = 0;
    const int idle_ms = o.idle_timeout * 1000;
    bool short_of = false;  // the last accept found no descriptor or memory
    std::set<int> serving;  // the connections being read, under `mutex`
    while (!g_stop) {
        {
            // A request to stop comes from a signal, which cannot notify;
            // one held back meanwhile is taken by the wait below.
            auto stop_pending = [&] {
                sigset_t pending;
                return sigpending(&pending) == 0 &&
                       (sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1);
            };
            std::unique_lock lock(mutex);
            while (!changed.wait_for(lock, std::chrono::milliseconds(kStopCheckMs), [&] {
                return active < o.max_connections || g_stop || stop_pending();
            })) {
            }
        }
        if (g_stop) break;
        // Waits for a connection or for the request to stop.
        pollfd p{fd, POLLIN, 0};
        const timespec wait{0, long{kStopCheckMs} * 1000000};
        if (ppoll(&p, 1, &wait, &waiting) < 0 && errno != EINTR) break;
        if (g_stop) break;
        if (!(p.revents & POLLIN)) continue;
        const int conn = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection waits in the listen queue until a
                // connection served ends or the system has more to give.
                if (!short_of) {
                    std::lock_guard lock(shared.output);
                    std::fprintf(stderr, "lqrx-render: a connection waits: %s\n", std::strerror(errno));
                }
                short_of = true;
                std::unique_lock lock(mutex);
                changed.wait_for(lock, std::chrono::milliseconds(100));
                continue;
            }
            std::lock_guard lock(shared.output);
            std::fprintf(stderr, "lqrx-render: cannot accept a connection: %s\n", std::strerror(errno));
            shared.Merge(kExitFailed);
            break;
        }
        short_of = false;
        if (o.once) {
            // The one connection is read here: a request to stop ends it.
            pthread_sigmask(SIG_SETMASK, &waiting, nullptr);
            ReadAll(conn, shared, idle_ms, "the connection", true);
            close(conn);
            break;
        }
        {
            std::lock_guard lock(mutex);
            ++active;
            serving.insert(conn);
        }
        try {
            std::thread([&, conn] {
                ReadAll(conn, shared, idle_ms, "a connection", false);
                std::lock_guard lock(mutex);
                serving.erase(conn);
                close(conn);
                --active;
                changed.notify_all();
            }).detach();
        } catch (const std::system_error& e) {
            std::fprintf(stderr, "lqrx-render: cannot serve a connection: %s\n", e.what());
            std::lock_guard lock(mutex);
            serving.erase(conn);
            close(conn);
            --active;
        }
    }
    close(fd);
    pthread_sigmask(SIG_SETMASK, &waiting, nullptr);
    std::unique_lock lock(mutex);
    // Asked to stop: the connections being read end where they are.
    if (g_stop)
        for (const int conn : serving) shutdown(conn, SHUT_RDWR);
    changed.wait(lock, [&] { return active == 0; });
    return shared.status;
}

int Fifo(const Options& o, Shared& shared) {
    struct stat st{};
    if (stat(o.fifo.c_str(), &st) != 0) {
        if (mkfifo(o.fifo.c_str(), 0600) != 0) {
            std::fprintf(stderr, "lqrx-render: cannot make the FIFO %s: %s\n", o.fifo.c_str(), std::strerror(errno));
            return kExitFailed;
        }
    } else if (!S_ISFIFO(st.st_mode)) {
        std::fprintf(stderr, "lqrx-render: %s is not a FIFO\n", o.fifo.c_str());
        return kExitFailed;
    }
    std::printf("reading from %s\n", o.fifo.c_str());
    std::fflush(stdout);
    while (true) {
        if (g_stop) break;
        const int fd = open(o.fifo.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "lqrx-render: cannot open %s: %s\n", o.fifo.c_str(), std::strerror(errno));
            return kExitFailed;
        }
        ReadAll(fd, shared, o.idle_timeout * 1000, "the writer", o.once);
        close(fd);
        if (o.once || g_stop) break;
    }
    return shared.status;
}

[[noreturn]] void Usage(const std::string& message) {
    std::fprintf(stderr, "lqrx-render: %s\n%s", message.c_str(), UsageText().c_str());
    std::exit(kExitUsage);
}

// A whole number from min to max, all digits, or the usage and exit 2.
long Count(const std::string& option, const std::string& text, long min, long max = 1L << 40) {
    if (text.empty() || text.size() > 13 || text.find_first_not_of("0123456789") != std::string::npos)
        Usage(option + " takes a whole number");
    const long v = std::stol(text);
    if (v < min || v > max) Usage(option + " is from " + std::to_string(min) + " to " + std::to_string(max));
    return v;
}

// Bytes, with K, M or G for binary multiples; at least one megabyte.
std::size_t Size(const std::string& text) {
    std::string digits = text;
    int shift = 0;
    if (!digits.empty() && std::strchr("KkMmGg", digits.back())) {
        shift = std::strchr("Kk", digits.back()) ? 10 : std::strchr("Mm", digits.back()) ? 20 : 30;
        digits.pop_back();
    }
    constexpr long kMost = 1L << 40;
    const long v = Count("--max-memory", digits, 0, kMost);
    if (v > (kMost >> shift) || (v << shift) < (1L << 20)) Usage("--max-memory is from 1M to 1024G");
    return std::size_t(v) << shift;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string given = argv[i];
        const std::string a = given == "-h" ? "--help" : given;
        if (a.size() < 2 || a[0] != '-') {
            o.file = a;
            continue;
        }
        // Only what the table names is an option.
        const lqrxrender::OptionEntry* option = FindOption(a);
        if (!option) Usage("unknown option " + given);
        std::string v;
        if (option->value) {
            if (i + 1 >= argc) Usage(a + " needs a value");
            v = argv[++i];
        }
        if (a == "--out") {
            o.out = v;
        } else if (a == "--dpi") {
            if (v != "203" && v != "300") Usage("--dpi is 203 or 300");
            o.render.dpi = std::stoi(v);
        } else if (a == "--width") {
            o.render.width = int(Count(a, v, 1, 16384));
        } else if (a == "--summary") {
            o.summary = true;
        } else if (a == "--max-copies") {
            o.max_copies = int(Count(a, v, 1, 1000000));
        } else if (a == "--max-labels") {
            o.max_labels = Count(a, v, 0);
        } else if (a == "--max-connections") {
            o.max_connections = int(Count(a, v, 1, 4096));
        } else if (a == "--idle-timeout") {
            o.idle_timeout = int(Count(a, v, 0, 86400));
        } else if (a == "--max-memory") {
            o.limits.max_memory = Size(v);
        } else if (a == "--listen") {
            o.listen = v;
            std::string host, port;
            SplitHostPort(o.listen, host, port);
            if (!ValidPort(port)) Usage("--listen: the port \"" + port + "\" is not a number from 0 to 65535");
        } else if (a == "--fifo") {
            o.fifo = v;
        } else if (a == "--allow-remote") {
            o.allow_remote = true;
        } else if (a == "--once") {
            o.once = true;
        } else if (a == "--version") {
            std::printf("lqrx-render %s\n", LQRX_RENDER_VERSION);
            return kExitDrawn;
        } else if (a == "--help") {
            std::printf("%s", UsageText().c_str());
            return kExitDrawn;
        } else {
            Usage("unknown option " + given);
        }
    }
    // Drawing a label counts against the same budget.
    o.render.max_label_pixels = std::min(o.render.max_label_pixels, o.limits.max_memory);
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    Shared shared(o);
    CatchStop();
    if (!o.listen.empty()) return Listen(o, shared);
    if (!o.fifo.empty()) return Fifo(o, shared);
    int fd = 0;
    if (!o.file.empty() && o.file != "-") {
        fd = open(o.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "lqrx-render: cannot open %s: %s\n", o.file.c_str(), std::strerror(errno));
            return kExitFailed;
        }
    }
    ReadAll(fd, shared, 0, "the input", true);
    if (fd != 0) close(fd);
    return shared.status;
}
