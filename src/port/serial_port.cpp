// Selections 4 to 6 and PortOpenNumber: serial ports in raw mode.
//
// Baud-rate index of PortSetSerial (every rate the Linux kernel takes, the
// rarely used ones after 15):
//   0 300     1 600     2 1200    3 2400    4 4800    5 9600 (initial)
//   6 19200   7 38400   8 57600   9 115200  10 230400  11 460800
//   12 500000 13 576000 14 921600 15 1000000 16 1152000 17 1500000
//   18 2000000 19 2500000 20 3000000 21 3500000 22 4000000
//   23 50     24 75     25 110    26 134    27 150    28 200
// Byte size 7 or 8 (0 is 8); parity 0 none, 1 even, 2 odd; stop bits 0 one,
// 2 two (1, one and a half, has no Linux equivalent and is refused); DSR 1:
// writes wait while the printer holds DSR off; CTS 1: RTS/CTS flow control;
// XON/XOFF 1: software flow control in both directions. Settings are read
// back after they are set: a line that does not hold them refuses them.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "lqrx_port.h"
#include "port/port.h"

namespace lqrxport {

namespace {

constexpr speed_t kBaudRates[] = {B300,     B600,     B1200,    B2400,    B4800,    B9600,    B19200,  B38400,
                                  B57600,   B115200,  B230400,  B460800,  B500000,  B576000,  B921600, B1000000,
                                  B1152000, B1500000, B2000000, B2500000, B3000000, B3500000, B4000000, B50,
                                  B75,      B110,     B134,     B150,     B200};
static_assert(sizeof kBaudRates / sizeof kBaudRates[0] == kBaudIndexes, "one speed for every baud index");

constexpr tcflag_t kLineFlags = CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS;
constexpr tcflag_t kFlowFlags = IXON | IXOFF | IXANY;

// Puts the line in raw mode with the settings s. A line that does not hold
// what it was given (a pseudo-terminal keeps eight bits without parity, some
// adapters lack rates) is put back as it was: LQRX_PORT_BAD_SETTING.
int Apply(int fd, const SerialSettings& s) {
    termios old;
    if (tcgetattr(fd, &old) != 0) return LQRX_PORT_CANNOT_OPEN;
    termios tio = old;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~kLineFlags;
    tio.c_cflag |= s.byte_size == 7 ? CS7 : CS8;
    if (s.parity != 0) {
        tio.c_cflag |= PARENB;
        if (s.parity == 2) tio.c_cflag |= PARODD;
        tio.c_iflag |= INPCK;
    } else {
        tio.c_iflag &= ~INPCK;
    }
    if (s.stop_bits == 2) tio.c_cflag |= CSTOPB;
    if (s.cts) tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~kFlowFlags;
    if (s.xon_xoff) tio.c_iflag |= IXON | IXOFF;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, kBaudRates[s.baud_index]);
    cfsetospeed(&tio, kBaudRates[s.baud_index]);
    // tcsetattr succeeds when any of the settings was taken: read them back.
    termios got;
    bool taken = tcsetattr(fd, TCSANOW, &tio) == 0 && tcgetattr(fd, &got) == 0 &&
                 (got.c_cflag & kLineFlags) == (tio.c_cflag & kLineFlags) &&
                 (got.c_iflag & kFlowFlags) == (tio.c_iflag & kFlowFlags) && cfgetospeed(&got) == cfgetospeed(&tio) &&
                 cfgetispeed(&got) == cfgetispeed(&tio);
    if (taken) return LQRX_PORT_OK;
    int err = errno;
    tcsetattr(fd, TCSANOW, &old);
    errno = err;
    return LQRX_PORT_BAD_SETTING;
}

class SerialPort final : public DevicePort {
public:
    using DevicePort::DevicePort;

    int ApplySerial(const SerialSettings& s) override {
        int rc = Apply(fd_, s);
        if (rc) ReportFailure(settings_, description_, "the line does not take these settings", 0);
        return rc;
    }

    unsigned Write(const unsigned char* bytes, unsigned length, unsigned short label) override {
        if (settings_.serial.dsr && !WaitForDsr(WriteDeadline(settings_.timeouts, length))) {
            ReportFailure(settings_, description_, "the printer holds DSR off", 0);
            return 0;
        }
        return DevicePort::Write(bytes, length, label);
    }

private:
    // True once DSR is on, or when the line cannot tell (a pseudo-terminal).
    bool WaitForDsr(const Deadline& deadline) {
        for (;;) {
            int lines = 0;
            if (ioctl(fd_, TIOCMGET, &lines) != 0 || (lines & TIOCM_DSR)) return true;
            if (deadline.Passed()) return false;
            usleep(10000);
        }
    }
};

}  // namespace

std::string SerialPortPath(int number) { return DevicePath("ttyS" + Decimal(static_cast<unsigned long>(number - 1))); }

std::unique_ptr<Port> OpenSerialPort(const char* path, const Settings& settings, int* error) {
    std::string description = std::string("serial port ") + path;
    int err = 0;
    int fd = OpenDevice(path, &err);
    if (fd < 0) {
        ReportFailure(settings, description, "cannot open", err);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    if (!isatty(fd)) {
        ReportFailure(settings, description, "not a serial line", ENOTTY);
        close(fd);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    if (Apply(fd, settings.serial) != 0) {
        ReportFailure(settings, description, "the line does not take the serial settings", 0);
        close(fd);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    return std::make_unique<SerialPort>(fd, std::move(description), settings);
}

}  // namespace lqrxport
