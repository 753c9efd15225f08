// What a write to a network printer promises: it counts only the bytes the
// printer's TCP acknowledged, ends when the printer makes no progress for the
// stall limit (the write constant), and what was not acknowledged is kept by
// liblqrx and delivered whole, once, by the next print. Against the printer
// emulator on 127.0.0.1: printers that stall, leave the connection in their
// backlog, reset it or close it.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "lqrx.h"
#include "lqrx_port.h"
#include "port_fixture.h"
#include "printer_emulator.h"

namespace {

using lqrxtest::PrinterEmulator;
using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Far more than the emulator's receive buffer (4 KB asked, what the kernel
// acknowledges for a printer that reads nothing), far less than the sender's
// send buffer on the loopback interface.
constexpr std::size_t kLabelFill = 128 * 1024;
constexpr int kStallMs = 300;  // the write constant of these tests
// How long past the stall limit a failed print may take on a loaded machine.
constexpr long kMarginMs = 1700;

class NetworkDelivery : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        setenv("LQRX_DNSSD", "0", 1);
        K_Set_ErrorDlg(0);
    }
    void TearDown() override {
        K_ClosePrn();
        K_Set_ErrorDlg(1);
        LqrxTest::TearDown();
    }

    // Label n: "#n#" and filler, then what K_Print_Out closes it with.
    static int Print(int n) {
        std::string fields = "#" + std::to_string(n) + "#";
        fields.resize(kLabelFill, 'f');
        if (K_WriteData(0, reinterpret_cast<const unsigned char*>(fields.data()),
                        static_cast<unsigned>(fields.size())) != 0)
            return -1;
        return K_Print_Out(1, 1, 1, 1);
    }

    // How often each label number came complete, over every connection.
    static std::map<int, int> Delivered(PrinterEmulator& printer) {
        std::map<int, int> count;
        for (const std::string& label : printer.CompleteLabels()) {
            const std::size_t end = label.find('#', 1);
            count[label[0] == '#' && end != std::string::npos ? std::stoi(label.substr(1, end - 1)) : 0]++;
        }
        return count;
    }

    lqrxtest::UseDefaultPort use_default;
};

// Each fault makes `failing` prints return 1000 (each within the stall limit
// and a margin); then the printer recovers and one print delivers every kept
// label and its own, each exactly once. The write multiplier stays at its
// initial 1000 ms a byte: only the stall limit ends the failing prints.
TEST_F(NetworkDelivery, LabelsNotAcknowledgedAreKeptAndDeliveredOnceByTheNextPrint) {
    struct Row {
        const char* fault;
        PrinterEmulator::Options options;
        int failing;
    } rows[] = {
        /* 0 */ {"reads 1 KB, then stalls", {.receive_buffer = 4096, .stall_after = 1024}, 2},
        // The first connection waits in the backlog; it fills the backlog,
        // so that the second print cannot even connect.
        /* 1 */ {"never accepts", {.receive_buffer = 4096, .accept_backlog = 0, .accept = false}, 2},
        /* 2 */
        {"resets after 1 KB",
         {.receive_buffer = 4096, .close_after = 1024, .close_connections = 2, .reset = true},
         2},
        /* 3 */ {"closes at once", {.close_after = 0, .close_connections = 1}, 1},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.fault);
        PrinterEmulator printer(row.options);
        ASSERT_TRUE(printer.ok());
        K_Set_CommTimeout(0, kStallMs);
        ASSERT_EQ(K_CreatePrn(13, printer.Address().c_str()), 0);
        if (row.options.close_after == 0) {
            // Its close has come before the label goes out.
            ASSERT_TRUE(PrinterEmulator::WaitUntil([&] { return printer.Closed() == 1; }, 2000));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        int label = 0;
        for (int i = 0; i < row.failing; ++i) {
            auto start = Clock::now();
            EXPECT_EQ(Print(++label), LQRX_SHORT_WRITE) << "label " << label;
            EXPECT_LT(ElapsedMs(start), kStallMs + kMarginMs) << "label " << label;
        }
        printer.Recover();
        // A connection left in the backlog is taken now, which makes room for the next.
        ASSERT_TRUE(PrinterEmulator::WaitUntil([&] { return printer.Accepted() >= 1; }, 2000));
        EXPECT_EQ(Print(++label), 0);
        K_ClosePrn();
        std::map<int, int> expected;
        for (int n = 1; n <= label; ++n) expected[n] = 1;
        EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return Delivered(printer) == expected; }, 5000));
        EXPECT_EQ(Delivered(printer), expected);
        // The print that went through carried them all on its own connection.
        const std::vector<std::string> connections = printer.Connections();
        ASSERT_FALSE(connections.empty());
        EXPECT_EQ(connections.back().rfind("#1#", 0), 0u);
        EXPECT_NE(connections.back().find("#" + std::to_string(label) + "#"), std::string::npos);
    }
}

class NetworkAcknowledged : public lqrxtest::PortTest {};

// A printer that read 1 KB and stopped: the write counts what its TCP
// acknowledged (at least the 1 KB, never the whole job), and the printer
// gets nothing of the connection beyond that count.
TEST_F(NetworkAcknowledged, AWriteCountsOnlyWhatThePrinterAcknowledged) {
    PrinterEmulator printer({.receive_buffer = 4096, .stall_after = 1024});
    ASSERT_EQ(port->Open(13, printer.Address().c_str(), 0, 0, 0, 0, 0, 0, 0, 1), 0);
    port->SetTimeouts(0, 0, 0, 1000, 200);
    const std::string job(100 * 1024, 'a');
    auto start = Clock::now();
    const int taken = Write(job);
    const long ms = ElapsedMs(start);
    EXPECT_GE(ms, 190);
    EXPECT_LT(ms, 200 + kMarginMs);
    EXPECT_GE(taken, 1024);
    EXPECT_LT(taken, static_cast<int>(job.size()));
    printer.Recover();
    EXPECT_EQ(Write("next"), 4);  // on a new connection
    port->Close();
    ASSERT_TRUE(PrinterEmulator::WaitUntil([&] { return printer.Closed() == 2; }, 3000));
    const std::vector<std::string> connections = printer.Connections();
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_GE(connections[0].size(), 1024u);
    EXPECT_LE(connections[0].size(), static_cast<std::size_t>(taken));
    EXPECT_EQ(connections[1], "next");
}

// The new connection a write opens after a failed one is made within that
// write's time-out: a printer whose listen queue is full until 200 ms into
// the write connects about a second in (when the kernel sends the SYN
// again), then takes nothing more, and the write ends at its time-out, not
// a time-out after the connect.
TEST_F(NetworkAcknowledged, ANewConnectionCountsAgainstTheWriteTimeout) {
    PrinterEmulator printer({.receive_buffer = 4096, .accept_backlog = 0, .accept = false});
    ASSERT_EQ(port->Open(13, printer.Address().c_str(), 0, 0, 0, 0, 0, 0, 0, 1), 0);
    port->SetTimeouts(0, 0, 0, 0, 300);
    const std::string job(kLabelFill, 'w');
    // The connection waiting in the queue takes what fits its buffer.
    const int first = Write(job);
    EXPECT_LT(first, static_cast<int>(job.size()));
    constexpr int kTimeoutMs = 2000;
    port->SetTimeouts(0, 0, 0, 0, kTimeoutMs);
    printer.Stall(true);
    std::thread accept([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        printer.PauseAccept(false);
    });
    auto start = Clock::now();
    const int taken = Write(job);
    const long ms = ElapsedMs(start);
    accept.join();
    EXPECT_GT(taken, 0);  // it did connect
    EXPECT_LT(taken, static_cast<int>(job.size()));
    EXPECT_GE(ms, kTimeoutMs - 10);
    EXPECT_LT(ms, kTimeoutMs + 800);
}

// A printer that reads slowly but steadily is waited for past the stall
// limit, until the total time-out (multiplier x length + constant) is up.
TEST_F(NetworkAcknowledged, APrinterThatKeepsTakingIsWaitedForUntilTheTotalTimeout) {
    struct Row {
        const char* what;
        int multiplier, constant;
        std::size_t length;
        bool whole;  // the write ends with every byte acknowledged
    } rows[] = {
        /* 0 */ {"about 0.6 s of reading, stall limit 250 ms", 1000, 250, 64 * 1024, true},
        /* 1 */ {"10 s of reading, 300 ms in all", 0, 300, 1024 * 1024, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PrinterEmulator printer({.receive_buffer = 4096});
        printer.Throttle(1024);  // 1 KB every 10 ms
        ASSERT_EQ(port->Open(13, printer.Address().c_str(), 0, 0, 0, 0, 0, 0, 0, 1), 0);
        port->SetTimeouts(0, 0, 0, row.multiplier, row.constant);
        const std::string job(row.length, 'k');
        auto start = Clock::now();
        const int taken = Write(job);
        const long ms = ElapsedMs(start);
        const uint64_t read = printer.BytesReceived();
        if (row.whole) {
            EXPECT_EQ(taken, static_cast<int>(job.size()));
            // Acknowledged means in the printer's receive buffer at most.
            EXPECT_GE(read + 16 * 1024, job.size());
        } else {
            EXPECT_GE(ms, row.constant - 10);
            EXPECT_LT(ms, row.constant + kMarginMs);
            EXPECT_GE(static_cast<uint64_t>(taken), read > 16 * 1024 ? read - 16 * 1024 : 0);
            EXPECT_LT(taken, static_cast<int>(job.size()));
        }
        port->Close();
    }
}

}  // namespace
