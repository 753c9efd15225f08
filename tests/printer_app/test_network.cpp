// The network rule for the server: every socket it holds is on loopback, it
// holds no UDP socket (no multicast DNS), and with DNS-SD registration off
// (LQRX_DNSSD=0, as the tests run it) no printer has a DNS-SD name: PAPPL
// reports it empty.
#include <dirent.h>

#include <cstring>
#include <set>

#include "app_fixture.h"

namespace {

using namespace apptest;

// The socket inodes a process holds.
std::set<std::string> SocketInodes(const std::string& pid) {
    std::set<std::string> inodes;
    const std::string dir = "/proc/" + pid + "/fd";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return inodes;
    while (dirent* e = readdir(d)) {
        char target[256];
        const ssize_t n = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        if (std::strncmp(target, "socket:[", 8) == 0) inodes.insert(std::string(target + 8, std::strlen(target + 8) - 1));
    }
    closedir(d);
    return inodes;
}

struct Socket {
    std::string table, local, state, inode;
};

std::vector<Socket> InetSockets() {
    std::vector<Socket> sockets;
    for (const char* table : {"tcp", "tcp6", "udp", "udp6"}) {
        std::istringstream in(ReadAll(std::string("/proc/net/") + table));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            sockets.push_back({table, local, state, inode});
        }
    }
    return sockets;
}

// The process that listens on the port.
std::string ListeningProcess(int port) {
    char want[8];
    std::snprintf(want, sizeof want, ":%04X", port);
    std::set<std::string> listening;
    for (const Socket& s : InetSockets())
        if (s.state == "0A" && s.local.size() > 5 && s.local.compare(s.local.size() - 5, 5, want) == 0)
            listening.insert(s.inode);
    DIR* d = opendir("/proc");
    std::string found;
    while (d != nullptr && found.empty()) {
        dirent* e = readdir(d);
        if (e == nullptr) break;
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        for (const auto& inode : SocketInodes(e->d_name))
            if (listening.count(inode)) found = e->d_name;
    }
    if (d != nullptr) closedir(d);
    return found;
}

bool Loopback(const std::string& local) {
    const std::string address = local.substr(0, local.find(':'));
    return address.rfind("7F", address.size() - 2) == address.size() - 2 ||  // 127.x.x.x, as the kernel writes it
           address == "00000000000000000000000001000000" ||                 // ::1
           address.rfind("0000000000000000FFFF00007F", 0) == 0;            // ::ffff:127.x.x.x
}

TEST_F(PrinterApp, TheServerHoldsLoopbackSocketsOnlyAndNoUdp) {
    // A job first, so that the connection to the printer is among them.
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", TestPicture()));
    ASSERT_EQ(PrintPng(dir_ + "/picture.png", 1), 0);
    ASSERT_NE(NextLabel().first, "");
    const std::string pid = ListeningProcess(port_);
    ASSERT_NE(pid, "");
    const auto inodes = SocketInodes(pid);
    int inet = 0;
    for (const Socket& s : InetSockets()) {
        if (!inodes.count(s.inode)) continue;
        ++inet;
        EXPECT_EQ(s.table.rfind("tcp", 0), 0u) << s.table << " socket at " << s.local;
        EXPECT_TRUE(Loopback(s.local)) << s.table << " socket at " << s.local;
    }
    EXPECT_GE(inet, 1);  // its listener at least
}

TEST_F(PrinterApp, WithDnsSdOffThePrintersDnsSdNameIsEmpty) {
    EXPECT_EQ(Ipp("print/lab", "dnssd.test",
                  "{\n OPERATION Get-Printer-Attributes\n GROUP operation-attributes-tag\n"
                  " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                  " ATTR uri printer-uri $uri\n ATTR name requesting-user-name test\n"
                  " ATTR keyword requested-attributes all\n STATUS successful-ok\n"
                  " EXPECT printer-name WITH-VALUE lab\n EXPECT printer-dns-sd-name COUNT 1 WITH-VALUE \"/^$/\"\n}\n"),
              0)
        << ReadAll(dir_ + "/ipptool-errors");
}

// PAPPL's page that adds a printer lists the devices, DNS-SD among them, also
// where no Avahi daemon runs: Avahi asserted on the missing client and the
// whole server aborted. (Where a daemon runs the page would browse multicast
// DNS, which the tests never do.)
TEST_F(PrinterApp, ThePageThatAddsAPrinterLeavesTheServerServingWithoutAnAvahiDaemon) {
    struct stat st;
    if (stat("/run/avahi-daemon/socket", &st) == 0) GTEST_SKIP() << "an Avahi daemon runs here";
    const int fd = lqrxtest::ConnectLoopback(port_);
    ASSERT_GE(fd, 0);
    const std::string request = "GET /addprinter HTTP/1.0\r\nHost: localhost:" + std::to_string(port_) + "\r\n\r\n";
    ASSERT_EQ(write(fd, request.data(), request.size()), ssize_t(request.size()));
    std::string reply;
    char buf[4096];
    for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, 20000) > 0;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        reply.append(buf, std::size_t(n));
    }
    close(fd);
    EXPECT_EQ(reply.rfind("HTTP/1.", 0), 0u) << reply.substr(0, 200);
    // Still there: the printer answers.
    EXPECT_EQ(Ipp("print/lab", "alive.test",
                  "{\n OPERATION Get-Printer-Attributes\n GROUP operation-attributes-tag\n"
                  " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                  " ATTR uri printer-uri $uri\n ATTR name requesting-user-name test\n STATUS successful-ok\n}\n"),
              0)
        << Log();
}

}  // namespace
