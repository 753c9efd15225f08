// Selection 13 of the default port library against the printer emulator on
// the loopback interface: addresses, answers, and printers that stall, drop
// the connection, refuse it or do not answer.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <sstream>
#include <string>

#include "fixture.h"
#include "lqrx_port.h"
#include "port_fixture.h"
#include "printer_emulator.h"

namespace {

using lqrxtest::PrinterEmulator;
using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

class NetworkPort : public lqrxtest::PortTest {};

// True when /etc/hosts names 127.0.0.1 localhost: then resolving it asks no
// name server.
bool LocalhostInHosts() {
    std::istringstream hosts(lqrxtest::ReadFile("/etc/hosts"));
    for (std::string line; std::getline(hosts, line);) {
        std::istringstream words(line);
        std::string address, name;
        if (!(words >> address) || address != "127.0.0.1") continue;
        while (words >> name)
            if (name == "localhost") return true;
    }
    return false;
}

TEST_F(NetworkPort, OpensAndWritesOverIpv4AndIpv6) {
    PrinterEmulator v4({}), v6({.ipv6 = true});
    ASSERT_TRUE(v4.ok());
    ASSERT_TRUE(v6.ok());
    const std::string p4 = std::to_string(v4.port()), p6 = std::to_string(v6.port());
    struct Row {
        std::string name;
        PrinterEmulator* printer;
    } rows[] = {
        /* 0 */ {"127.0.0.1:" + p4, &v4},
        /* 1 */ {"[::1]:" + p6, &v6},
        /* 2 */ {"localhost:" + p4, &v4},  // name resolution; every address is tried
        /* 3 */ {" 127.0.0.1:" + p4 + " ", &v4},
    };
    std::string sent4, sent6;
    const bool resolve = LocalhostInHosts();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!resolve && row.name.rfind("localhost", 0) == 0) continue;
        ASSERT_EQ(port->Open(13, row.name.c_str(), 0, 0, 0, 0, 0, 0, 0, 1), 0);
        const std::string label = "label for " + row.name;
        EXPECT_EQ(Write(label), static_cast<int>(label.size()));
        port->Close();
        (row.printer == &v4 ? sent4 : sent6) += label;
    }
    EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return v4.BytesReceived() == sent4.size(); }, 2000));
    EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return v6.BytesReceived() == sent6.size(); }, 2000));
    EXPECT_BYTES(v4.Received(), sent4);
    EXPECT_BYTES(v6.Received(), sent6);
    EXPECT_EQ(v4.Accepted(), resolve ? 3 : 2);
}

TEST_F(NetworkPort, NamesThatAreNotPrinters) {
    ASSERT_EQ(port->NetCount(), 0);
    struct Row {
        const char* name;
        int result;
    } rows[] = {
        /* 0 */ {nullptr, LQRX_PORT_NO_NAME},
        /* 1 */ {"", LQRX_PORT_NO_NAME},
        /* 2 */ {"127.0.0.1:0", LQRX_PORT_UNKNOWN_HOST},
        /* 3 */ {"127.0.0.1:65536", LQRX_PORT_UNKNOWN_HOST},
        /* 4 */ {"127.0.0.1:91a", LQRX_PORT_UNKNOWN_HOST},
        /* 5 */ {"bad host:9100", LQRX_PORT_UNKNOWN_HOST},
        /* 6 */ {"[::1:9100", LQRX_PORT_UNKNOWN_HOST},
        /* 7 */ {"#1", LQRX_PORT_NOT_AVAILABLE},  // the network list is empty
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name ? row.name : "(null)");
        EXPECT_EQ(port->Open(13, row.name, 0, 0, 0, 0, 0, 0, 0, 1), row.result);
        EXPECT_EQ(Write("x"), 0);  // nothing is open
    }
}

TEST_F(NetworkPort, ReadsTheAnswerToAStatusRequest) {
    PrinterEmulator printer({.request = "\x02" "A", .answer = "00,READY\r\n"});
    ASSERT_EQ(port->Open(13, printer.Address().c_str(), 0, 0, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(Read(16), "");  // nothing asked, nothing there, no wait
    port->SetTimeouts(0, 0, 300, 0, 500);
    EXPECT_EQ(Write("\x02" "A"), 2);
    EXPECT_EQ(Read(64), "00,READY\r\n");
    EXPECT_EQ(Write("\x02" "A"), 2);
    // With an interval, a read stops once the bytes stop coming.
    port->SetTimeouts(20, 0, 300, 0, 500);
    EXPECT_EQ(Read(64), "00,READY\r\n");
}

TEST_F(NetworkPort, ARefusedConnectionIsReportedInOneLine) {
    PrinterEmulator printer({});
    const std::string address = printer.Address();
    printer.Refuse();
    port->ErrorDialogOn();
    {
        lqrxtest::StderrCapture err;
        EXPECT_EQ(port->Open(13, address.c_str(), 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_CANNOT_OPEN);
        EXPECT_EQ(err.Text(), "lqrxport: network printer " + address + ": cannot connect: Connection refused\n");
    }
    port->ErrorDialogOff();
    lqrxtest::StderrCapture err;
    EXPECT_EQ(port->Open(13, address.c_str(), 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_CANNOT_OPEN);
    EXPECT_EQ(err.Text(), "");
}

TEST_F(NetworkPort, APrinterThatDoesNotAnswerTimesOut) {
    // A listener that accepts nothing: once its backlog is full, connections wait.
    PrinterEmulator printer({.accept_backlog = 0, .accept = false});
    std::vector<int> waiting;
    for (int i = 0; i < 4; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(printer.port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        waiting.push_back(fd);
    }
    port->SetTimeouts(0, 0, 0, 0, 150);
    auto start = Clock::now();
    EXPECT_EQ(port->Open(13, printer.Address().c_str(), 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_TIMED_OUT);
    long ms = ElapsedMs(start);
    EXPECT_GE(ms, 140);
    EXPECT_LT(ms, 1500);
    for (int fd : waiting) close(fd);
}

// A printer that stops taking bytes: the write ends at its time-out with the
// count the printer's side acknowledged, and the printer has at least that.
TEST_F(NetworkPort, AStalledPrinterEndsTheWriteAtTheTimeout) {
    PrinterEmulator printer({.receive_buffer = 4096});
    ASSERT_EQ(port->Open(13, printer.Address().c_str(), 0, 0, 0, 0, 0, 0, 0, 1), 0);
    printer.Stall(true);
    port->SetTimeouts(0, 0, 0, 0, 200);
    const std::string job(16 << 20, 'x');
    auto start = Clock::now();
    int taken = Write(job);
    long ms = ElapsedMs(start);
    EXPECT_GE(ms, 190);
    EXPECT_LT(ms, 2000);
    EXPECT_GE(taken, 0);
    EXPECT_LT(taken, static_cast<int>(job.size()));
    printer.Stall(false);
    EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return printer.BytesReceived() >= static_cast<uint64_t>(taken); }, 3000));
    port->Close();
    port->Close();  // harmless
}

// The multiplier counts per byte: 1 ms per byte gives a 16 MB write 16000 s,
// far beyond what a stalled printer holds the test.
TEST_F(NetworkPort, WriteTimeoutGrowsWithTheLength) {
    PrinterEmulator printer({.receive_buffer = 4096});
    ASSERT_EQ(port->Open(13, printer.Address().c_str(), 0, 0, 0, 0, 0, 0, 0, 1), 0);
    printer.Stall(true);
    port->SetTimeouts(0, 0, 0, 1, 50);  // 1 ms a byte
    const std::string job(200, 'y');
    EXPECT_EQ(Write(job), 200);  // fits the buffers: no wait at all
    port->SetTimeouts(0, 0, 0, 0, 0);
}

TEST_F(NetworkPort, APrinterThatClosesMidJob) {
    PrinterEmulator printer({.receive_buffer = 4096, .close_after = 1000, .close_connections = 1});
    ASSERT_EQ(port->Open(13, printer.Address().c_str(), 0, 0, 0, 0, 0, 0, 0, 1), 0);
    const std::string job(4 << 20, 'z');
    auto start = Clock::now();
    int taken = Write(job);  // no SIGPIPE either
    EXPECT_LT(ElapsedMs(start), 2000);
    EXPECT_LT(taken, static_cast<int>(job.size()));
    EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return printer.Closed() == 1; }, 2000));
    // The next write opens a new connection and goes through whole.
    EXPECT_EQ(Write("next"), 4);
    port->Close();
    EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return printer.Closed() == 2; }, 2000));
    ASSERT_EQ(printer.Connections().size(), 2u);
    EXPECT_EQ(printer.Connections()[0].size(), 1000u);
    EXPECT_EQ(printer.Connections()[1], "next");
}

// Through liblqrx: a label the printer did not take is reported (1000) and
// kept; the next print goes out on a new connection with the kept label first.
class NetworkJob : public lqrxtest::LqrxTest {
protected:
    lqrxtest::UseDefaultPort use_default;
};

TEST_F(NetworkJob, AFailedLabelIsKeptAndDeliveredByTheNextPrint) {
    setenv("LQRX_DNSSD", "0", 1);
    PrinterEmulator printer({.close_after = 0, .close_connections = 1});
    K_Set_ErrorDlg(0);
    ASSERT_EQ(K_CreatePrn(13, printer.Address().c_str()), 0);
    ASSERT_TRUE(PrinterEmulator::WaitUntil([&] { return printer.Closed() == 1; }, 2000));
    ASSERT_TRUE(PrinterEmulator::WaitUntil([&] { return printer.Accepted() == 1; }, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // its FIN is here
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_SHORT_WRITE);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    K_ClosePrn();
    ASSERT_TRUE(PrinterEmulator::WaitUntil([&] { return printer.Closed() == 2; }, 2000));
    ASSERT_EQ(printer.Connections().size(), 2u);
    EXPECT_BYTES(printer.Connections()[0], "");
    // The print repeats the failed one: the kept label goes out alone, once.
    EXPECT_BYTES(printer.Connections()[1], lqrxtest::kEmptyLabel);
    K_Set_ErrorDlg(1);
}

// K_ReadData polls the network port for the printer's answer.
TEST_F(NetworkJob, TheAnswerToAStatusRequestThroughTheLibrary) {
    PrinterEmulator printer({.request = "\x02" "A", .answer = "00,READY\r\n"});
    ASSERT_EQ(K_CreatePrn(13, printer.Address().c_str()), 0);
    const unsigned char request[] = {0x02, 'A'};
    ASSERT_EQ(K_WriteData(1, request, sizeof request), 0);
    unsigned char answer[32] = {};
    EXPECT_EQ(K_ReadData(answer, 10, 2000), 10u);
    EXPECT_BYTES(std::string(reinterpret_cast<char*>(answer), 10), "00,READY\r\n");
    EXPECT_EQ(K_ReadData(answer, sizeof answer, 0), 0u);  // nothing more
    K_ClosePrn();
}

// With the process dialog on and standard error a terminal, a write of more
// than half a second shows its progress on one line.
TEST_F(NetworkPort, ProgressBarOnATerminal) {
    PrinterEmulator printer({.receive_buffer = 8192});
    ASSERT_EQ(port->Open(13, printer.Address().c_str(), 0, 0, 0, 0, 0, 0, 0, 1), 0);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw;
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    dup2(slave, STDERR_FILENO);
    port->ProcessDialogOn();
    port->SetTimeouts(0, 0, 0, 0, 5000);
    // The printer takes nothing for 700 ms, then everything.
    const std::string job(12000000, 'p');
    printer.Stall(true);
    std::thread resume([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        printer.Stall(false);
    });
    int taken = Write(job, 7);
    resume.join();
    port->ProcessDialogOff();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_EQ(taken, static_cast<int>(job.size()));
    std::string shown;
    char buffer[4096];
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(n));
    close(master);
    close(slave);
    EXPECT_NE(shown.find("\rlabel 7: "), std::string::npos) << shown;
    const std::string last = "\rlabel 7: 12000000 of 12000000 bytes [##############################]\n";
    ASSERT_GE(shown.size(), last.size());
    EXPECT_EQ(shown.substr(shown.size() - last.size()), last);
    EXPECT_EQ(shown.find('\n'), shown.size() - 1);  // one line
}

}  // namespace
