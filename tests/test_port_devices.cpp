// Device ports of the default port library against real endpoints: a FIFO
// for raw devices and parallel ports, a pseudo-terminal for serial ports and
// for a device that answers.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <string>

#include "device_endpoints.h"
#include "fixture.h"
#include "lqrx_port.h"
#include "port_fixture.h"

namespace {

using lqrxtest::FifoReader;
using lqrxtest::Pty;
using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

class DevicePorts : public lqrxtest::PortTest {
protected:
    int Open(int selection, const std::string& name) {
        return port->Open(selection, name.c_str(), 0, 0, 0, 0, 0, 0, 0, 1);
    }
};

// Selection 10 with a FIFO path, and parallel ports 1 to 3 by their default
// node below LQRX_DEV_ROOT or by a path given in their place.
TEST_F(DevicePorts, RawDevicesAndParallelPortsWriteToTheirNodes) {
    setenv("LQRX_DEV_ROOT", dir.c_str(), 1);
    FifoReader raw(dir + "/printer"), lp0(dir + "/lp0"), lp2(dir + "/lp2"), other(dir + "/other");
    ASSERT_TRUE(raw.ok() && lp0.ok() && lp2.ok() && other.ok());
    struct Row {
        int selection;
        const char* name;
        FifoReader* node;
    } rows[] = {
        /* 0 */ {10, "printer", &raw},
        /* 1 */ {1, nullptr, &lp0},
        /* 2 */ {1, "", &lp0},
        /* 3 */ {3, nullptr, &lp2},
        /* 4 */ {2, "other", &other},  // a path in place of the default node
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.selection);
        const std::string path = row.name && *row.name ? dir + "/" + row.name : "";
        ASSERT_EQ(port->Open(row.selection, row.name ? path.c_str() : nullptr, 0, 0, 0, 0, 0, 0, 0, 1), 0);
        const std::size_t before = row.node->Size();
        const std::string job = "\x02L\r\nE\r\n";
        EXPECT_EQ(Write(job), static_cast<int>(job.size()));
        EXPECT_EQ(port->Read(nullptr, 0), 0);
        port->Close();
        EXPECT_TRUE(lqrxtest::WaitFor([&] { return row.node->Size() == before + job.size(); }, 2000));
        EXPECT_BYTES(row.node->Received().substr(before), job);
    }
}

TEST_F(DevicePorts, NodesThatCannotBeOpened) {
    setenv("LQRX_DEV_ROOT", dir.c_str(), 1);
    ASSERT_EQ(mkfifo((dir + "/no_reader").c_str(), 0600), 0);
    struct Row {
        int selection;
        std::string name;
        int result;
    } rows[] = {
        /* 0 */ {10, "", LQRX_PORT_NO_NAME},
        /* 1 */ {10, dir + "/missing", LQRX_PORT_CANNOT_OPEN},
        /* 2 */ {10, dir + "/no_reader", LQRX_PORT_CANNOT_OPEN},  // a FIFO nobody reads
        /* 3 */ {1, "", LQRX_PORT_CANNOT_OPEN},                   // no lp0 below the root
        /* 4 */ {7, "x", LQRX_PORT_BAD_SELECTION},
        /* 5 */ {14, "x", LQRX_PORT_BAD_SELECTION},
        /* 6 */ {-1, "x", LQRX_PORT_BAD_SELECTION},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Open(row.selection, row.name), row.result);
        EXPECT_EQ(Write("x"), 0);  // nothing is open
    }
    EXPECT_EQ(port->Open(10, nullptr, 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_NO_NAME);
}

// The error line names a port by at most the first 200 bytes of its
// description, "..." standing for the rest.
TEST_F(DevicePorts, TheErrorLineNamesAtMost200Bytes) {
    port->ErrorDialogOn();
    const std::string fits = dir + "/" + std::string(200 - 7 - dir.size() - 1, 'a');  // "device " + path: 200
    const std::string longer = fits + "b";
    const std::string deep = dir + "/" + std::string(250, 'c') + "/" + std::string(250, 'd');
    struct Row {
        const std::string& path;
        std::string named;
    } rows[] = {
        /* 0 */ {fits, "device " + fits},
        /* 1 */ {longer, "device " + fits + "..."},
        /* 2 */ {deep, ("device " + deep).substr(0, 200) + "..."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.size());
        lqrxtest::StderrCapture err;
        EXPECT_EQ(Open(10, row.path), LQRX_PORT_CANNOT_OPEN);
        EXPECT_EQ(err.Text(), "lqrxport: " + row.named + ": cannot open: No such file or directory\n");
    }
}

// A device that takes nothing more ends the write at the write time-out with
// the count it took; one whose reader went away ends it at once, without
// SIGPIPE, and says so on standard error.
TEST_F(DevicePorts, StalledAndVanishedReaders) {
    FifoReader fifo(dir + "/fifo");
    ASSERT_TRUE(fifo.ok());
    ASSERT_EQ(Open(10, fifo.path()), 0);
    fifo.Stall(true);
    port->SetTimeouts(0, 0, 0, 0, 150);
    const std::string job(1 << 20, 'x');
    auto start = Clock::now();
    const int taken = Write(job);
    const long ms = ElapsedMs(start);
    EXPECT_GE(ms, 140);
    EXPECT_LT(ms, 1500);
    EXPECT_GT(taken, 0);  // the FIFO's own buffer
    EXPECT_LT(taken, static_cast<int>(job.size()));
    fifo.Stall(false);
    EXPECT_TRUE(lqrxtest::WaitFor([&] { return fifo.Size() == static_cast<std::size_t>(taken); }, 2000));

    fifo.Stop();
    port->ErrorDialogOn();
    lqrxtest::StderrCapture err;
    EXPECT_EQ(Write("after"), 0);
    EXPECT_EQ(err.Text(), "lqrxport: device " + fifo.path() + ": write failed: Broken pipe\n");
    port->Close();
    port->Close();
}

// The write multiplier gives a long job a long time in all, but a device
// that takes nothing for the stall limit (the write constant) ends the write
// then, with the count it took.
TEST_F(DevicePorts, ADeviceThatTakesNothingEndsTheWriteAtTheStallLimit) {
    FifoReader fifo(dir + "/fifo", 4096);
    ASSERT_TRUE(fifo.ok());
    ASSERT_EQ(Open(10, fifo.path()), 0);
    fifo.Stall(true);
    port->SetTimeouts(0, 0, 0, 1, 150);  // 1 ms a byte: 6.15 s in all
    const std::string job(6000, 's');
    auto start = Clock::now();
    const int taken = Write(job);
    const long ms = ElapsedMs(start);
    EXPECT_GE(ms, 140);
    EXPECT_LT(ms, 1500);
    EXPECT_EQ(taken, 4096);  // the FIFO's buffer
    fifo.Stall(false);
    EXPECT_TRUE(lqrxtest::WaitFor([&] { return fifo.Size() == 4096u; }, 2000));
    port->Close();
}

TEST_F(DevicePorts, ARawDeviceAnswers) {
    Pty device;
    ASSERT_TRUE(device.ok());
    ASSERT_EQ(Open(10, device.path()), 0);
    EXPECT_EQ(Write("\x02" "A"), 2);
    EXPECT_EQ(device.Take(2), "\x02" "A");
    device.Answer("OK\r\n");
    port->SetTimeouts(0, 0, 500, 0, 500);
    EXPECT_EQ(Read(4), "OK\r\n");
    port->SetTimeouts(0, 0, 0, 0, 500);
    EXPECT_EQ(Read(4), "");  // nothing there, no wait
}

// ---- serial ports ---------------------------------------------------------

class SerialPorts : public DevicePorts {
protected:
    void SetUp() override {
        DevicePorts::SetUp();
        ASSERT_TRUE(line.ok());
    }
    termios Settings() {
        termios tio{};
        tcgetattr(line.line(), &tio);
        return tio;
    }
    Pty line;
};

TEST_F(SerialPorts, OpensInRawModeAt9600EightNoneOne) {
    ASSERT_EQ(Open(4, line.path()), 0);
    const termios tio = Settings();
    EXPECT_EQ(cfgetospeed(&tio), B9600);
    EXPECT_EQ(cfgetispeed(&tio), B9600);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    // Raw: CR LF and every other byte go out unchanged, answers come back.
    const std::string job = "\x02L\r\nE\r\n\x00\xff";
    EXPECT_EQ(Write(std::string(job.data(), 10)), 10);
    EXPECT_BYTES(line.Take(10), std::string(job.data(), 10));
    line.Answer("00\r\n");
    port->SetTimeouts(0, 0, 500, 0, 500);
    EXPECT_EQ(Read(4), "00\r\n");
}

// PortSetSerial takes each setting to the open port and to the next one. (A
// pseudo-terminal keeps eight bits without parity whatever it is given, so
// byte size and parity are not read back here.)
TEST_F(SerialPorts, SettingsApplyToTheOpenPortAndTheNext) {
    ASSERT_EQ(Open(5, line.path()), 0);
    struct Row {
        int baud_index;
        speed_t speed;
        int byte_size, parity, stop_bits, dsr, cts, xon_xoff;
        tcflag_t cflag;  // of CSTOPB | CRTSCTS
        tcflag_t iflag;  // of IXON | IXOFF
    } rows[] = {
        /* 0 */ {2, B1200, 0, 0, 0, 0, 0, 0, 0, 0},
        /* 1 */ {3, B2400, 8, 0, 2, 0, 0, 0, CSTOPB, 0},
        /* 2 */ {9, B115200, 0, 0, 0, 0, 1, 0, CRTSCTS, 0},
        /* 3 */ {6, B19200, 8, 0, 0, 0, 0, 1, 0, IXON | IXOFF},
        /* 4 */ {15, B1000000, 8, 0, 2, 1, 1, 1, CSTOPB | CRTSCTS, IXON | IXOFF},
        /* 5 */ {0, B300, 8, 0, 0, 0, 0, 0, 0, 0},
        /* 6 */ {16, B1152000, 8, 0, 0, 0, 0, 0, 0, 0},
        /* 7 */ {22, B4000000, 8, 0, 0, 0, 0, 0, 0, 0},
        /* 8 */ {23, B50, 8, 0, 0, 0, 0, 0, 0, 0},
        /* 9 */ {28, B200, 8, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.baud_index);
        ASSERT_EQ(port->SetSerial(row.baud_index, row.byte_size, row.parity, row.stop_bits, row.dsr, row.cts,
                                  row.xon_xoff),
                  0);
        for (int reopen = 0; reopen < 2; ++reopen) {
            SCOPED_TRACE(reopen ? "reopened" : "open");
            const termios tio = Settings();
            EXPECT_EQ(cfgetospeed(&tio), row.speed);
            EXPECT_EQ(tio.c_cflag & (CSTOPB | CRTSCTS), row.cflag);
            EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), row.iflag);
            // A pseudo-terminal has no DSR line: a write does not wait for it.
            EXPECT_EQ(Write("ok"), 2);
            EXPECT_EQ(line.Take(2), "ok");
            port->Close();
            ASSERT_EQ(Open(6, line.path()), 0);
        }
    }
}

TEST_F(SerialPorts, SettingsThePortCannotTake) {
    ASSERT_EQ(Open(4, line.path()), 0);
    ASSERT_EQ(port->SetSerial(8, 8, 0, 0, 0, 0, 0), 0);
    struct Row {
        int baud_index, byte_size, parity, stop_bits, dsr, cts, xon_xoff;
    } rows[] = {
        /* 0 */ {29, 8, 0, 0, 0, 0, 0},  // one past the table
        /* 1 */ {-1, 8, 0, 0, 0, 0, 0},
        /* 2 */ {5, 6, 0, 0, 0, 0, 0},
        /* 3 */ {5, 8, 3, 0, 0, 0, 0},
        /* 4 */ {5, 8, 0, 1, 0, 0, 0},  // one and a half stop bits
        /* 5 */ {5, 8, 0, 0, 2, 0, 0},
        /* 6 */ {5, 8, 0, 0, 0, 2, 0},
        /* 7 */ {5, 8, 0, 0, 0, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
        EXPECT_EQ(port->SetSerial(row.baud_index, row.byte_size, row.parity, row.stop_bits, row.dsr, row.cts,
                                  row.xon_xoff),
                  LQRX_PORT_BAD_SETTING);
    }
    // Seven bits or parity are more than a pseudo-terminal holds: refused,
    // said on standard error, and the line is put back.
    port->ErrorDialogOn();
    {
        lqrxtest::StderrCapture err;
        EXPECT_EQ(port->SetSerial(5, 7, 0, 0, 0, 0, 0), LQRX_PORT_BAD_SETTING);
        EXPECT_EQ(port->SetSerial(5, 8, 1, 0, 0, 0, 0), LQRX_PORT_BAD_SETTING);
        EXPECT_EQ(err.Text(), "lqrxport: serial port " + line.path() + ": the line does not take these settings\n"
                              "lqrxport: serial port " + line.path() + ": the line does not take these settings\n");
    }
    port->ErrorDialogOff();
    // What was set before stays, on the open port and for the next one.
    EXPECT_EQ(cfgetospeed(&static_cast<const termios&>(Settings())), B57600);
    port->Close();
    ASSERT_EQ(Open(4, line.path()), 0);
    const termios tio = Settings();
    EXPECT_EQ(cfgetospeed(&tio), B57600);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
}

// PortOpenNumber(n) and selections 4 to 6 without a name open ttyS<n-1>
// below LQRX_DEV_ROOT; what is not a terminal is not a serial port.
TEST_F(SerialPorts, PortNumbersAndNodesThatAreNoSerialLine) {
    setenv("LQRX_DEV_ROOT", dir.c_str(), 1);
    ASSERT_EQ(symlink(line.path().c_str(), (dir + "/ttyS1").c_str()), 0);
    EXPECT_EQ(port->OpenNumber(2, 0, 0, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(Write("two"), 3);
    EXPECT_EQ(line.Take(3), "two");
    EXPECT_EQ(port->Open(5, nullptr, 0, 0, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(Write("five"), 4);
    EXPECT_EQ(line.Take(4), "five");
    EXPECT_EQ(port->OpenNumber(1, 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_CANNOT_OPEN);  // no ttyS0
    EXPECT_EQ(port->OpenNumber(0, 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_BAD_SELECTION);
    EXPECT_EQ(port->OpenNumber(-3, 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_BAD_SELECTION);
    lqrxtest::WriteFile(dir + "/plain", "");
    EXPECT_EQ(Open(4, dir + "/plain"), LQRX_PORT_CANNOT_OPEN);
    EXPECT_EQ(Write("x"), 0);
}

// Through liblqrx: K_CreatePort with port type 1 and the serial settings of
// K_Set_Prncomport_PC.
class SerialJob : public lqrxtest::LqrxTest {
protected:
    lqrxtest::UseDefaultPort use_default;
};

TEST_F(SerialJob, ALabelOverASerialPortByNumber) {
    Pty line;
    ASSERT_TRUE(line.ok());
    setenv("LQRX_DEV_ROOT", dir.c_str(), 1);
    ASSERT_EQ(symlink(line.path().c_str(), (dir + "/ttyS2").c_str()), 0);
    ASSERT_EQ(K_Set_Prncomport_PC(7, 8, 0, 0, 0, 0, 0), 0);  // 38400
    ASSERT_EQ(K_CreatePort(1, 3, nullptr), 0);
    termios tio{};
    tcgetattr(line.line(), &tio);
    EXPECT_EQ(cfgetospeed(&tio), B38400);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    EXPECT_BYTES(line.Take(lqrxtest::kEmptyLabel.size()), lqrxtest::kEmptyLabel);
    K_ClosePrn();
    K_Set_Prncomport_PC(5, 8, 0, 0, 0, 0, 0);
    unsetenv("LQRX_DEV_ROOT");
}

}  // namespace
