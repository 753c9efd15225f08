// Ports of their own (the handle functions of the default port library):
// several handles open at once, written from several threads, each with its
// own settings, beside the default port of the plain functions; and the
// device lists read from several threads while handles open by them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device_endpoints.h"
#include "fixture.h"
#include "lqrx_port.h"
#include "port_fixture.h"
#include "print_spooler.h"
#include "printer_emulator.h"

namespace {

using lqrxtest::FifoReader;
using lqrxtest::PrinterEmulator;
using lqrxtest::PrintSpooler;
using lqrxtest::Pty;
using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A label that names the port it was written to and its number.
std::string Label(const std::string& tag, int number) {
    return "\x02L\r\n1911A0800100010" + tag + " " + std::to_string(number) + "\r\nE\r\n";
}

// A handle of the default port library, freed with its port at the end.
class Handle {
public:
    explicit Handle(const lqrx::port::Api* api) : api_(api), port_(api->NewHandle()) {}
    ~Handle() { api_->FreeHandle(port_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool ok() const { return port_ != nullptr; }
    int Open(int selection, const std::string& name) {
        return api_->OpenHandle(port_, selection, name.c_str(), 0, 0, 0, 0, 0, 0, 0, 1);
    }
    void Close() { api_->CloseHandle(port_); }
    int Write(const std::string& bytes, unsigned short label = 1) {
        return api_->WriteHandle(port_, label, static_cast<unsigned>(bytes.size()),
                                 reinterpret_cast<const unsigned char*>(bytes.data()), 0);
    }
    std::string Read(unsigned room) {
        std::string buffer(room, '\0');
        int n = api_->ReadHandle(port_, reinterpret_cast<unsigned char*>(buffer.data()), room);
        buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return buffer;
    }
    void SetTimeouts(int ri, int rm, int rc, int wm, int wc) { api_->SetTimeoutsHandle(port_, ri, rm, rc, wm, wc); }
    int SetSerial(int baud, int size, int parity, int stop, int dsr, int cts, int xon) {
        return api_->SetSerialHandle(port_, baud, size, parity, stop, dsr, cts, xon);
    }
    void SetDialogs(int error, int process) { api_->SetDialogsHandle(port_, error, process); }

private:
    const lqrx::port::Api* api_;
    LqrxPort* port_;
};

class PortHandles : public lqrxtest::PortTest {
protected:
    void SetUp() override {
        PortTest::SetUp();
        ASSERT_TRUE(port->HasHandles());
    }
    int OpenDefault(int selection, const std::string& name) {
        return port->Open(selection, name.c_str(), 0, 0, 0, 0, 0, 0, 0, 1);
    }
    // Waits (bounded) until the printer has `expected` and compares it.
    static void ExpectDelivered(PrinterEmulator& printer, const std::string& expected) {
        EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return printer.BytesReceived() >= expected.size(); }, 5000));
        EXPECT_BYTES(printer.Received(), expected);
    }
};

// Two handles and the default port, each on a printer of its own, written at
// the same time from three threads: every label reaches its own printer
// whole and in order, on the one connection each opened.
TEST_F(PortHandles, TwoHandlesWrittenFromTwoThreadsBesideTheDefaultPort) {
    PrinterEmulator a({}), b({}), plain({});
    ASSERT_TRUE(a.ok() && b.ok() && plain.ok());
    Handle ha(port), hb(port);
    ASSERT_TRUE(ha.ok() && hb.ok());
    for (Handle* h : {&ha, &hb}) h->SetTimeouts(0, 0, 0, 0, 10000);
    ASSERT_EQ(ha.Open(13, a.Address()), 0);
    ASSERT_EQ(hb.Open(13, b.Address()), 0);
    port->SetTimeouts(0, 0, 0, 0, 10000);
    ASSERT_EQ(OpenDefault(13, plain.Address()), 0);

    constexpr int kLabels = 300;
    std::latch start(3);
    auto print = [&](const std::string& tag, auto write, std::string* sent, int* short_writes) {
        start.arrive_and_wait();
        for (int i = 1; i <= kLabels; ++i) {
            const std::string label = Label(tag, i);
            if (write(label, static_cast<unsigned short>(i)) != static_cast<int>(label.size())) ++*short_writes;
            *sent += label;
        }
    };
    std::string sent_a, sent_b, sent_plain;
    int short_a = 0, short_b = 0, short_plain = 0;
    std::thread ta(print, "A", [&](const std::string& l, unsigned short n) { return ha.Write(l, n); }, &sent_a,
                   &short_a);
    std::thread tb(print, "B", [&](const std::string& l, unsigned short n) { return hb.Write(l, n); }, &sent_b,
                   &short_b);
    print("plain", [&](const std::string& l, unsigned short n) { return Write(l, n); }, &sent_plain, &short_plain);
    ta.join();
    tb.join();
    EXPECT_EQ(short_a, 0);
    EXPECT_EQ(short_b, 0);
    EXPECT_EQ(short_plain, 0);

    ha.Close();
    hb.Close();
    port->Close();
    ExpectDelivered(a, sent_a);
    ExpectDelivered(b, sent_b);
    ExpectDelivered(plain, sent_plain);
    for (PrinterEmulator* p : {&a, &b, &plain}) EXPECT_EQ(p->Accepted(), 1);
}

// One handle's printer stops taking bytes in the middle of a long write: the
// other handle prints all its labels meanwhile, and the stalled write goes
// on whole once its printer takes bytes again.
TEST_F(PortHandles, AStalledPrinterHoldsBackNoOtherHandle) {
    PrinterEmulator stalled({.receive_buffer = 4096, .stall_after = 1000}), busy({});
    ASSERT_TRUE(stalled.ok() && busy.ok());
    Handle hs(port), hb(port);
    hs.SetTimeouts(0, 0, 0, 0, 30000);
    hb.SetTimeouts(0, 0, 0, 0, 10000);
    ASSERT_EQ(hs.Open(13, stalled.Address()), 0);
    ASSERT_EQ(hb.Open(13, busy.Address()), 0);

    const std::string job(16 << 20, 's');
    std::atomic<bool> done{false};
    int taken = -1;
    std::thread writer([&] {
        taken = hs.Write(job);
        done = true;
    });
    ASSERT_TRUE(PrinterEmulator::WaitUntil([&] { return stalled.BytesReceived() >= 1000; }, 5000));

    std::string sent;
    for (int i = 1; i <= 200; ++i) {
        const std::string label = Label("busy", i);
        EXPECT_EQ(hb.Write(label, static_cast<unsigned short>(i)), static_cast<int>(label.size()));
        sent += label;
    }
    hb.Close();
    ExpectDelivered(busy, sent);
    EXPECT_FALSE(done) << "the stalled write ended before its printer took bytes again";
    EXPECT_EQ(stalled.BytesReceived(), 1000u);

    stalled.Recover();
    writer.join();
    EXPECT_EQ(taken, static_cast<int>(job.size()));
    hs.Close();
    EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return stalled.BytesReceived() == job.size(); }, 10000));
    EXPECT_TRUE(stalled.Received() == job);
}

// Write time-outs are each port's own: three stalled printers, the default
// port (1500 ms), a handle of 100 ms set after it, and a new handle with the
// initial time-outs (no limit), which outlasts both until its printer
// takes bytes again.
TEST_F(PortHandles, TimeoutsOfOneHandleLeaveTheOthersAlone) {
    PrinterEmulator p_plain({.receive_buffer = 4096}), p_short({.receive_buffer = 4096}),
        p_initial({.receive_buffer = 4096});
    ASSERT_TRUE(p_plain.ok() && p_short.ok() && p_initial.ok());
    Handle h_short(port), h_initial(port);
    for (Handle* h : {&h_short, &h_initial}) h->SetDialogs(0, 0);
    port->SetTimeouts(0, 0, 0, 0, 1500);
    h_short.SetTimeouts(0, 0, 0, 0, 100);
    ASSERT_EQ(OpenDefault(13, p_plain.Address()), 0);
    ASSERT_EQ(h_short.Open(13, p_short.Address()), 0);
    ASSERT_EQ(h_initial.Open(13, p_initial.Address()), 0);
    for (PrinterEmulator* p : {&p_plain, &p_short, &p_initial}) p->Stall(true);

    const std::string job(16 << 20, 't');
    struct Outcome {
        long ms = -1;
        int taken = -1;
        std::atomic<bool> done{false};
    } plain, shorter, initial;
    auto timed = [&job](Outcome* out, auto write) {
        return std::thread([out, write, &job] {
            const auto start = Clock::now();
            out->taken = write(job);
            out->ms = ElapsedMs(start);
            out->done = true;
        });
    };
    std::thread t_plain = timed(&plain, [this](const std::string& j) { return Write(j); });
    std::thread t_short = timed(&shorter, [&](const std::string& j) { return h_short.Write(j); });
    std::thread t_initial = timed(&initial, [&](const std::string& j) { return h_initial.Write(j); });
    t_short.join();
    t_plain.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(initial.done) << "a new handle's write ended after " << initial.ms << " ms";
    p_initial.Recover();
    t_initial.join();

    EXPECT_GE(shorter.ms, 90);
    EXPECT_LT(shorter.ms, 1000);
    EXPECT_LT(shorter.taken, static_cast<int>(job.size()));
    EXPECT_GE(plain.ms, 1400);
    EXPECT_LT(plain.ms, 6000);
    EXPECT_LT(plain.taken, static_cast<int>(job.size()));
    EXPECT_EQ(initial.taken, static_cast<int>(job.size()));
}

// The error report is each port's own: only the ports with it on describe
// their failed open, and a new handle starts with it on.
TEST_F(PortHandles, ErrorDialogsOfOneHandleLeaveTheOthersAlone) {
    Handle h_on(port), h_off(port), h_new(port);
    h_on.SetDialogs(1, 0);
    h_off.SetDialogs(0, 0);
    port->ErrorDialogOff();
    const std::string missing = dir + "/missing-";
    auto line = [&](const char* name) {
        return "lqrxport: device " + missing + name + ": cannot open: No such file or directory\n";
    };
    auto fail_all = [&] {
        lqrxtest::StderrCapture err;
        EXPECT_EQ(OpenDefault(10, missing + "plain"), LQRX_PORT_CANNOT_OPEN);
        EXPECT_EQ(h_on.Open(10, missing + "on"), LQRX_PORT_CANNOT_OPEN);
        EXPECT_EQ(h_off.Open(10, missing + "off"), LQRX_PORT_CANNOT_OPEN);
        EXPECT_EQ(h_new.Open(10, missing + "new"), LQRX_PORT_CANNOT_OPEN);
        return err.Text();
    };
    EXPECT_EQ(fail_all(), line("on") + line("new"));
    // Switched the other way round: the default port on, the first handle off.
    port->ErrorDialogOn();
    h_on.SetDialogs(0, 1);
    EXPECT_EQ(fail_all(), line("plain") + line("new"));
    port->ErrorDialogOff();
}

// Serial settings are each port's own, for the port open and the next one:
// three lines, the default port at 1200, a handle at 115200 with RTS/CTS, a
// new handle at the initial 9600.
TEST_F(PortHandles, SerialSettingsOfOneHandleLeaveTheOthersAlone) {
    Pty plain_line, set_line, new_line;
    ASSERT_TRUE(plain_line.ok() && set_line.ok() && new_line.ok());
    Handle h_set(port), h_new(port);
    ASSERT_EQ(port->SetSerial(2, 8, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(h_set.SetSerial(9, 8, 0, 0, 0, 1, 0), 0);
    ASSERT_EQ(OpenDefault(4, plain_line.path()), 0);
    ASSERT_EQ(h_set.Open(5, set_line.path()), 0);
    ASSERT_EQ(h_new.Open(6, new_line.path()), 0);

    struct Expected {
        Pty* line;
        speed_t speed;
        tcflag_t cflag;  // of CSTOPB | CRTSCTS
    };
    auto check = [](std::initializer_list<Expected> rows) {
        int row_number = 0;
        for (const Expected& row : rows) {
            SCOPED_TRACE(row_number++);
            termios tio{};
            ASSERT_EQ(tcgetattr(row.line->line(), &tio), 0);
            EXPECT_EQ(cfgetospeed(&tio), row.speed);
            EXPECT_EQ(tio.c_cflag & (CSTOPB | CRTSCTS), row.cflag);
        }
    };
    check({{&plain_line, B1200, 0}, {&set_line, B115200, CRTSCTS}, {&new_line, B9600, 0}});
    {
        SCOPED_TRACE("the open handle takes new settings; a refused one changes nothing");
        ASSERT_EQ(h_set.SetSerial(3, 8, 0, 2, 0, 0, 0), 0);
        EXPECT_EQ(h_new.SetSerial(29, 8, 0, 0, 0, 0, 0), LQRX_PORT_BAD_SETTING);
        check({{&plain_line, B1200, 0}, {&set_line, B2400, CSTOPB}, {&new_line, B9600, 0}});
    }
    {
        SCOPED_TRACE("the default port's new settings");
        ASSERT_EQ(port->SetSerial(6, 8, 0, 0, 0, 0, 0), 0);
        check({{&plain_line, B19200, 0}, {&set_line, B2400, CSTOPB}, {&new_line, B9600, 0}});
    }
    {
        SCOPED_TRACE("reopened, each keeps its own");
        port->Close();
        h_set.Close();
        h_new.Close();
        ASSERT_EQ(OpenDefault(4, plain_line.path()), 0);
        ASSERT_EQ(h_set.Open(4, set_line.path()), 0);
        ASSERT_EQ(h_new.Open(4, new_line.path()), 0);
        check({{&plain_line, B19200, 0}, {&set_line, B2400, CSTOPB}, {&new_line, B9600, 0}});
    }
}

// Every selection opens on a handle and delivers there, while the default
// port stays open on a printer of its own and goes on printing between.
TEST_F(PortHandles, EverySelectionOpensOnAHandleBesideTheDefaultPort) {
    namespace fs = std::filesystem;
    PrinterEmulator plain({}), network({});
    ASSERT_TRUE(plain.ok() && network.ok());
    ASSERT_EQ(OpenDefault(13, plain.Address()), 0);
    // A USB printer lp0 (named by its number alone) whose node is a FIFO.
    fs::create_directories(dir + "/sys/class/usbmisc/lp0");
    fs::create_directories(dir + "/dev/usb");
    setenv("LQRX_SYSFS_ROOT", (dir + "/sys").c_str(), 1);
    setenv("LQRX_DEV_ROOT", (dir + "/dev").c_str(), 1);
    ASSERT_EQ(port->UsbCount(), 1);
    FifoReader usb(dir + "/dev/usb/lp0"), raw(dir + "/raw"), parallel(dir + "/parallel");
    ASSERT_TRUE(usb.ok() && raw.ok() && parallel.ok());
    Pty serial;
    ASSERT_TRUE(serial.ok());
    const std::string file = dir + "/label.prn";

    struct Row {
        int selection;
        std::string name;
        std::function<std::string(std::size_t)> received;  // waits for that many bytes
    } rows[] = {
        /* 0 */ {0, file, [&](std::size_t) { return lqrxtest::ReadFile(file); }},
        /* 1 */ {1, parallel.path(), [&](std::size_t n) {
                     lqrxtest::WaitFor([&] { return parallel.Size() >= n; }, 2000);
                     return parallel.Received();
                 }},
        /* 2 */ {4, serial.path(), [&](std::size_t n) { return serial.Take(n); }},
        /* 3 */ {10, raw.path(), [&](std::size_t n) {
                     lqrxtest::WaitFor([&] { return raw.Size() >= n; }, 2000);
                     return raw.Received();
                 }},
        /* 4 */ {11, "1", [&](std::size_t n) {
                     lqrxtest::WaitFor([&] { return usb.Size() >= n; }, 2000);
                     return usb.Received();
                 }},
        /* 5 */ {13, network.Address(), [&](std::size_t n) {
                     PrinterEmulator::WaitUntil([&] { return network.BytesReceived() >= n; }, 2000);
                     return network.Received();
                 }},
    };
    std::string plain_sent;
    int row_number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row_number);
        Handle h(port);
        h.SetTimeouts(0, 0, 0, 0, 2000);
        ASSERT_EQ(h.Open(row.selection, row.name), 0);
        const std::string label = Label("handle", row_number), between = Label("plain", row_number);
        EXPECT_EQ(h.Write(label), static_cast<int>(label.size()));
        EXPECT_EQ(Write(between), static_cast<int>(between.size()));
        plain_sent += between;
        h.Close();
        EXPECT_BYTES(row.received(label.size()), label);
        ++row_number;
    }
    {
        SCOPED_TRACE("a serial line answers on its handle");
        Handle h(port);
        h.SetTimeouts(0, 0, 500, 0, 500);
        ASSERT_EQ(h.Open(4, serial.path()), 0);
        serial.Answer("00\r\n");
        EXPECT_EQ(h.Read(4), "00\r\n");
        EXPECT_EQ(Read(4), "");  // nothing of it on the default port
    }
    port->Close();
    ExpectDelivered(plain, plain_sent);
    EXPECT_EQ(plain.Accepted(), 1);
}

// Selection 12 on two handles at once: each is a job of its own on the
// queue, and each prints when its handle closes.
TEST_F(PortHandles, APrintQueueOnTwoHandles) {
    if (!PrintSpooler::Installed()) GTEST_SKIP() << "the CUPS scheduler is not installed";
    PrinterEmulator printer({});
    ASSERT_TRUE(printer.ok());
    PrintSpooler spooler("lqrx", printer.Address());
    ASSERT_TRUE(spooler.ok()) << spooler.Log();
    setenv("CUPS_SERVER", spooler.Server().c_str(), 1);
    {
        Handle first(port), second(port);
        first.SetTimeouts(0, 0, 0, 0, 5000);
        second.SetTimeouts(0, 0, 0, 0, 5000);
        ASSERT_EQ(first.Open(12, "lqrx"), 0);
        ASSERT_EQ(second.Open(12, "lqrx"), 0);
        const std::string one = Label("first", 1), two = Label("second", 2);
        EXPECT_EQ(second.Write(two), static_cast<int>(two.size()));
        EXPECT_EQ(first.Write(one), static_cast<int>(one.size()));
        second.Close();
        EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return printer.BytesReceived() >= two.size(); }, 10000));
        first.Close();
        EXPECT_TRUE(
            PrinterEmulator::WaitUntil([&] { return printer.BytesReceived() >= one.size() + two.size(); }, 10000));
        EXPECT_BYTES(printer.Received(), two + one) << spooler.Log();
    }
    unsetenv("CUPS_SERVER");
}

// A handle's port and the default port close only by their own calls, and a
// freed handle closes its port.
TEST_F(PortHandles, EachPortClosesOnlyByItsOwnCalls) {
    PrinterEmulator first({}), second({}), on_handle({});
    ASSERT_TRUE(first.ok() && second.ok() && on_handle.ok());
    ASSERT_EQ(OpenDefault(13, first.Address()), 0);
    auto h = std::make_unique<Handle>(port);
    ASSERT_EQ(h->Open(13, on_handle.Address()), 0);
    EXPECT_EQ(Write("1"), 1);
    EXPECT_EQ(h->Write("h1"), 2);
    ASSERT_EQ(OpenDefault(13, second.Address()), 0);  // closes the default port's first printer only
    EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return first.Closed() == 1; }, 2000));
    EXPECT_EQ(h->Write("h2"), 2);
    EXPECT_EQ(Write("2"), 1);
    h.reset();  // PortFreeHandle
    EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return on_handle.Closed() == 1; }, 2000));
    EXPECT_EQ(Write("3"), 1);
    port->Close();
    EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return second.Closed() == 1; }, 2000));
    EXPECT_BYTES(first.Received(), "1");
    EXPECT_BYTES(on_handle.Received(), "h1h2");
    EXPECT_BYTES(second.Received(), "23");
    EXPECT_EQ(on_handle.Accepted(), 1);
}

// A null handle, and a handle with no port open: nothing is opened, written
// or read, with the documented results.
TEST_F(PortHandles, NullHandlesAndHandlesWithoutAPort) {
    const std::string file = dir + "/never.prn";
    unsigned char byte = 'x';
    EXPECT_EQ(port->OpenHandle(nullptr, 0, file.c_str(), 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_CANNOT_OPEN);
    EXPECT_EQ(port->OpenNumberHandle(nullptr, 1, 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_CANNOT_OPEN);
    EXPECT_EQ(port->WriteHandle(nullptr, 1, 1, &byte, 0), 0);
    EXPECT_EQ(port->ReadHandle(nullptr, &byte, 1), 0);
    EXPECT_EQ(port->SetSerialHandle(nullptr, 5, 8, 0, 0, 0, 0, 0), LQRX_PORT_BAD_SETTING);
    port->SetTimeoutsHandle(nullptr, 1, 1, 1, 1, 1);
    port->SetDialogsHandle(nullptr, 1, 1);
    port->CloseHandle(nullptr);
    port->FreeHandle(nullptr);
    struct stat st;
    EXPECT_NE(stat(file.c_str(), &st), 0);

    Handle h(port);
    EXPECT_EQ(h.Write("x"), 0);
    EXPECT_EQ(h.Read(4), "");
    EXPECT_EQ(h.Open(99, file), LQRX_PORT_BAD_SELECTION);
    EXPECT_EQ(h.Open(0, ""), LQRX_PORT_NO_NAME);
    EXPECT_EQ(port->OpenNumberHandle(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_CANNOT_OPEN);
    h.Close();
    h.Close();  // harmless
    EXPECT_EQ(h.Write("x"), 0);
}

// The network printer list is read again by one thread while others open
// handles by its numbers ("#N") and read its names: each gets a whole list
// and every label reaches the printer its number names.
TEST_F(PortHandles, TheDeviceListsServeSeveralThreadsAtOnce) {
    PrinterEmulator one({}), two({});
    ASSERT_TRUE(one.ok() && two.ok());
    setenv("LQRX_SYSFS_ROOT", dir.c_str(), 1);  // no USB printers
    setenv("LQRX_NET_PRINTERS", ("One = " + one.Address() + "; Two = " + two.Address()).c_str(), 1);
    ASSERT_EQ(port->NetCount(), 2);

    constexpr int kRounds = 100;
    std::atomic<bool> stop{false};
    std::atomic<int> faults{0};
    std::thread rescan([&] {
        while (!stop) {
            if (port->NetCount() != 2) ++faults;
            char names[64];
            if (port->NetList(-1, names, sizeof names) != 7 || std::string(names) != "One\nTwo") ++faults;
            if (port->UsbCount() != 0) ++faults;
        }
    });
    auto print = [&](const char* number, const std::string& tag, std::string* sent) {
        for (int i = 0; i < kRounds; ++i) {
            Handle h(port);
            h.SetTimeouts(0, 0, 0, 0, 5000);
            if (h.Open(13, number) != 0) {
                ++faults;
                continue;
            }
            const std::string label = Label(tag, i);
            if (h.Write(label) != static_cast<int>(label.size())) ++faults;
            *sent += label;
        }
    };
    std::string sent_one, sent_two;
    std::thread t_one(print, "#1", "one", &sent_one);
    print("#2", "two", &sent_two);
    t_one.join();
    stop = true;
    rescan.join();
    EXPECT_EQ(faults, 0);
    ExpectDelivered(one, sent_one);
    ExpectDelivered(two, sent_two);
    EXPECT_EQ(one.Accepted(), kRounds);
    unsetenv("LQRX_NET_PRINTERS");
}

}  // namespace
