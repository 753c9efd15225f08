// lqrx-render: the virtual LQRX printer as a program. Reads a stream from a
// file, standard input, a FIFO or a network connection (loopback unless told
// otherwise) and writes one PNG per printed label, with a summary on request.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "emulator/printer.h"
#include "emulator/render.h"

namespace {

const char kUsage[] =
    "usage: lqrx-render [options] [FILE | -]\n"
    "       lqrx-render [options] --listen [HOST:]PORT [--allow-remote] [--once]\n"
    "       lqrx-render [options] --fifo PATH [--once]\n"
    "Reads an LQRX stream and writes one PNG per printed label.\n"
    "  --out DIR         where the pictures go (default: the current directory)\n"
    "  --dpi 203|300     printer resolution (default 203)\n"
    "  --width DOTS      label width (default four inches)\n"
    "  --summary         also write a text summary beside each picture and print it\n"
    "  --max-copies N    pictures per label format at most (default 100)\n"
    "  --listen H:P      act as a network printer (raw TCP, like port 9100); the host\n"
    "                    is 127.0.0.1 when only a port is given, and only loopback\n"
    "                    addresses are accepted unless --allow-remote is given\n"
    "                    (port 0 picks a free port and prints it)\n"
    "  --fifo PATH       read streams from a named pipe, creating it if needed\n"
    "  --once            stop after the first connection or writer\n";

struct Options {
    std::string out = ".";
    bool summary = false;
    int max_copies = 100;
    std::string listen, fifo, file;
    bool allow_remote = false, once = false;
    lqrxemu::RenderOptions render;
};

class Session {
public:
    explicit Session(const Options& o) : options_(o), renderer_(o.render) {}

    void Feed(std::string_view bytes) {
        printer_.Feed(bytes);
        Flush();
    }
    void Finish() {
        printer_.Finish();
        Flush();
        for (std::size_t i = reported_; i < printer_.notes().size(); ++i) {
            const auto& n = printer_.notes()[i];
            std::fprintf(stderr, "lqrx-render: offset %zu: %s\n", n.offset, n.text.c_str());
        }
        reported_ = printer_.notes().size();
    }
    bool ok() const { return ok_; }

private:
    void Flush() {
        for (const auto& label : printer_.TakeLabels()) {
            const int copies = std::min(label->quantity, options_.max_copies);
            if (label->quantity > copies)
                std::fprintf(stderr, "lqrx-render: label at offset %zu: %d of %d copies drawn\n", label->offset, copies,
                             label->quantity);
            for (int copy = 0; copy < copies; ++copy) {
                const lqrxemu::RenderedLabel r = renderer_.Render(*label, copy);
                char name[32];
                std::snprintf(name, sizeof name, "label-%04d", ++count_);
                const std::string base = (std::filesystem::path(options_.out) / name).string();
                if (!lqrxemu::WritePng(r.image, renderer_.options().dpi, base + ".png", r.notes)) {
                    std::fprintf(stderr, "lqrx-render: cannot write %s.png\n", base.c_str());
                    ok_ = false;
                    continue;
                }
                std::printf("%s.png\n", base.c_str());
                if (options_.summary) {
                    const std::string text = lqrxemu::Summary(*label, copy, r, printer_, renderer_.options());
                    std::ofstream(base + ".txt", std::ios::binary) << text;
                    std::printf("%s", text.c_str());
                }
                std::fflush(stdout);
            }
        }
    }

    Options options_;
    lqrxemu::Printer printer_;
    lqrxemu::Renderer renderer_;
    int count_ = 0;
    std::size_t reported_ = 0;
    bool ok_ = true;
};

bool ReadAll(int fd, Session& session) {
    char buf[65536];
    while (true) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        session.Feed(std::string_view(buf, std::size_t(n)));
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

int Listen(const Options& o, Session& session) {
    std::string host, port;
    SplitHostPort(o.listen, host, port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        std::fprintf(stderr, "lqrx-render: cannot resolve %s\n", o.listen.c_str());
        return 1;
    }
    if (!IsLoopback(found->ai_addr) && !o.allow_remote) {
        std::fprintf(stderr, "lqrx-render: %s is not a loopback address; give --allow-remote to listen there\n",
                     host.c_str());
        freeaddrinfo(found);
        return 1;
    }
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 4) != 0) {
        std::fprintf(stderr, "lqrx-render: cannot listen on %s: %s\n", o.listen.c_str(), std::strerror(errno));
        freeaddrinfo(found);
        if (fd >= 0) close(fd);
        return 1;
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
    std::printf("listening on %s port %d\n", name, bound_port);
    std::fflush(stdout);
    while (true) {
        const int conn = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            if (errno == EINTR) continue;
            break;
        }
        ReadAll(conn, session);
        close(conn);
        session.Finish();
        if (o.once) break;
    }
    close(fd);
    return session.ok() ? 0 : 1;
}

int Fifo(const Options& o, Session& session) {
    struct stat st{};
    if (stat(o.fifo.c_str(), &st) != 0) {
        if (mkfifo(o.fifo.c_str(), 0600) != 0) {
            std::fprintf(stderr, "lqrx-render: cannot make the FIFO %s: %s\n", o.fifo.c_str(), std::strerror(errno));
            return 1;
        }
    } else if (!S_ISFIFO(st.st_mode)) {
        std::fprintf(stderr, "lqrx-render: %s is not a FIFO\n", o.fifo.c_str());
        return 1;
    }
    std::printf("reading from %s\n", o.fifo.c_str());
    std::fflush(stdout);
    while (true) {
        const int fd = open(o.fifo.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "lqrx-render: cannot open %s: %s\n", o.fifo.c_str(), std::strerror(errno));
            return 1;
        }
        ReadAll(fd, session);
        close(fd);
        session.Finish();
        if (o.once) break;
    }
    return session.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lqrx-render: %s needs a value\n%s", a.c_str(), kUsage);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--out") {
            o.out = value();
        } else if (a == "--dpi") {
            o.render.dpi = std::atoi(value().c_str());
            if (o.render.dpi != 203 && o.render.dpi != 300) {
                std::fprintf(stderr, "lqrx-render: --dpi is 203 or 300\n");
                return 2;
            }
        } else if (a == "--width") {
            o.render.width = std::atoi(value().c_str());
        } else if (a == "--summary") {
            o.summary = true;
        } else if (a == "--max-copies") {
            o.max_copies = std::max(1, std::atoi(value().c_str()));
        } else if (a == "--listen") {
            o.listen = value();
        } else if (a == "--fifo") {
            o.fifo = value();
        } else if (a == "--allow-remote") {
            o.allow_remote = true;
        } else if (a == "--once") {
            o.once = true;
        } else if (a == "--help" || a == "-h") {
            std::printf("%s", kUsage);
            return 0;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            std::fprintf(stderr, "lqrx-render: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            o.file = a;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    Session session(o);
    if (!o.listen.empty()) return Listen(o, session);
    if (!o.fifo.empty()) return Fifo(o, session);
    int fd = 0;
    if (!o.file.empty() && o.file != "-") {
        fd = open(o.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "lqrx-render: cannot open %s: %s\n", o.file.c_str(), std::strerror(errno));
            return 1;
        }
    }
    const bool read_ok = ReadAll(fd, session);
    if (fd != 0) close(fd);
    session.Finish();
    if (!read_ok) {
        std::fprintf(stderr, "lqrx-render: read error\n");
        return 1;
    }
    return session.ok() ? 0 : 1;
}
