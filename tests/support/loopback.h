// TCP sockets on a loopback port the kernel chooses, for the tests and the
// benchmarks that stand in for a printer or need a port nothing uses.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lqrxtest {

// Binds fd to 127.0.0.1 on a port of the kernel's choosing, listening with
// the backlog when it is above 0: the port, or 0 when it could not.
inline int BindLoopback(int fd, int backlog) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && (backlog <= 0 || listen(fd, backlog) == 0) &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        return ntohs(addr.sin_port);
    return 0;
}

// A free loopback port (a server takes it a moment later); 0 when none.
inline int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    const int port = BindLoopback(fd, 0);
    close(fd);
    return port;
}

}  // namespace lqrxtest
