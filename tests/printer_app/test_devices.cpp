// Printers on the library's own ports: the device URIs, a PNG printed on the
// library's network port to lqrx-render, and the "devices" sub-command
// listing what the library's device lists find.
#include <termios.h>

#include "app_fixture.h"
#include "device_uri.h"

namespace {

using namespace apptest;
using lqrxapp::DeviceTarget;
using lqrxapp::ParseDeviceUri;

// What the port library is asked to open, as "selection name [serial settings]",
// or "refused".
std::string Opened(const std::string& uri) {
    DeviceTarget target;
    std::string why;
    if (!ParseDeviceUri(uri, target, why)) return "refused";
    std::string text = std::to_string(target.selection) + " " + target.name;
    if (target.selection == 4) {
        const auto& s = target.serial;
        text += " baud#" + std::to_string(s.baud_index) + " " + std::to_string(s.byte_size) + "/" +
                std::to_string(s.parity) + "/" + std::to_string(s.stop_bits) + " dsr" + std::to_string(s.dsr) +
                " cts" + std::to_string(s.cts) + " xon" + std::to_string(s.xon_xoff);
    }
    return text;
}

TEST(DeviceUri, NamesOnePortOfThePortLibraryOrIsRefused) {
    const std::pair<std::string, std::string> cases[] = {
        {"lqrx-tcp://127.0.0.1:9101", "13 127.0.0.1:9101"},
        {"lqrx-tcp://printer.example:9100/", "13 printer.example:9100"},
        {"lqrx-tcp://printer.example", "13 printer.example:9100"},
        {"lqrx-tcp://[::1]:9102", "13 [::1]:9102"},
        {"lqrx-tcp://[::1]", "13 [::1]:9100"},
        {"lqrx-usb:/dev/usb/lp0", "11 /dev/usb/lp0"},
        {"lqrx-parallel:/dev/lp0", "1 /dev/lp0"},
        {"lqrx-file:/tmp/labels.lqrx", "0 /tmp/labels.lqrx"},
        {"lqrx-file:/U", "0 /U"},
        {"lqrx-serial:/dev/ttyUSB0", "4 /dev/ttyUSB0 baud#5 8/0/0 dsr0 cts0 xon0"},
        {"lqrx-serial:/dev/ttyS1?baud=115200&bits=7&parity=even&stop=2&flow=rtscts",
         "4 /dev/ttyS1 baud#9 7/1/2 dsr0 cts1 xon0"},
        {"lqrx-serial:/dev/ttyS1?flow=xonxoff&baud=300", "4 /dev/ttyS1 baud#0 8/0/0 dsr0 cts0 xon1"},
        {"lqrx-serial:/dev/ttyS1?flow=dsr", "4 /dev/ttyS1 baud#5 8/0/0 dsr1 cts0 xon0"},
        // Refused: no host, a port outside 1..65535 or not a number, a path
        // that is not absolute or plain, settings a port does not have.
        {"lqrx-tcp://", "refused"},
        {"lqrx-tcp://:9100", "refused"},
        {"lqrx-tcp://host:0", "refused"},
        {"lqrx-tcp://host:65536", "refused"},
        {"lqrx-tcp://host:91a", "refused"},
        {"lqrx-tcp://host:", "refused"},
        {"lqrx-tcp://[::1", "refused"},
        {"lqrx-tcp://[::1]x", "refused"},
        {"lqrx-tcp://user@host", "refused"},
        {std::string("lqrx-tcp://pri\0nter:9100", 24), "refused"},
        {"lqrx-tcp://pri nter", "refused"},
        {"lqrx-tcp://host/queue", "refused"},
        {"lqrx-usb:lp0", "refused"},
        {"lqrx-usb:", "refused"},
        {"lqrx-file:/tmp/../etc/x", "refused"},
        {"lqrx-file:/tmp/dir/", "refused"},
        {"lqrx-file:/.", "refused"},
        {"lqrx-file:/..", "refused"},
        {"lqrx-file:/tmp/..", "refused"},
        {"lqrx-file:/", "refused"},
        {"lqrx-file:-", "refused"},
        {"lqrx-parallel:/dev/lp0?baud=9600", "refused"},
        {"lqrx-serial:/dev/ttyS0?baud=9601", "refused"},
        {"lqrx-serial:/dev/ttyS0?bits=6", "refused"},
        {"lqrx-serial:/dev/ttyS0?stop=1.5", "refused"},
        {"lqrx-serial:/dev/ttyS0?speed=9600", "refused"},
        {"lqrx-serial:/dev/ttyS0?baud", "refused"},
        {"socket://127.0.0.1:9100", "refused"},
        {"lqrx-tcp:127.0.0.1", "refused"},
    };
    for (const auto& [uri, want] : cases) EXPECT_EQ(Opened(uri), want) << uri;
}

TEST_F(PrinterApp, APngPrintsPixelForPixelOnTheLibrarysNetworkPort) {
    ASSERT_EQ(AddPrinter("net", "lqrx-tcp://127.0.0.1:" + std::to_string(render_port_)), 0) << Log();
    const Gray picture = TestPicture();
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", picture));
    ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 2, "auto", "net"), 0) << ReadAll(dir_ + "/ipptool-errors");
    for (int i = 1; i <= 2; ++i) ASSERT_TRUE(NextLabelIs(picture, "label: copy " + std::to_string(i) + " of 2"));
    EXPECT_EQ(WaitForJob("net", 1, 9), 0) << Log();
    // Raw LQRX goes the same way, untouched.
    Sink sink;
    ASSERT_EQ(AddPrinter("raw", "lqrx-tcp://127.0.0.1:" + std::to_string(sink.port())), 0) << Log();
    const std::string raw = RawLqrx("\x02L\r\nD11\r\nE\r\n");
    ASSERT_EQ(PrintRaw(raw, "raw"), 0);
    EXPECT_EQ(sink.Receive(), raw);
}

// The network printers of LQRX_NET_PRINTERS and a USB printer of the kernel's
// list (a sysfs tree of the test's own) as lqrx-printer-app lists them, with
// PAPPL's own devices around them.
TEST_F(PrinterApp, DevicesListsWhatTheLibrarysDeviceListsFind) {
    const std::string sys = dir_ + "/sys", dev = dir_ + "/dev";
    std::filesystem::create_directories(sys + "/class/usbmisc/lp3/device");
    WriteText(sys + "/class/usbmisc/lp3/device/ieee1284_id", "MFG:LQRX;MDL:LX-200;CMD:LQRX;");
    const std::string port = std::to_string(render_port_);
    setenv("LQRX_NET_PRINTERS", ("Lab printer = 127.0.0.1:" + port + ";[::1]:9109").c_str(), 1);
    setenv("LQRX_SYSFS_ROOT", sys.c_str(), 1);
    setenv("LQRX_DEV_ROOT", dev.c_str(), 1);
    const std::string listed = RunApp({"devices", "-o", "verbose"});
    const std::string plain = RunApp({"devices"});
    unsetenv("LQRX_NET_PRINTERS");
    unsetenv("LQRX_SYSFS_ROOT");
    unsetenv("LQRX_DEV_ROOT");
    const std::string ours = "lqrx-tcp://127.0.0.1:" + port + "\n    LQRX Lab printer (127.0.0.1:" + port +
                             ")\n"
                             "lqrx-tcp://[::1]:9109\n    LQRX [::1]:9109 ([::1]:9109)\n";
    const std::string usb = "lqrx-usb:" + dev + "/usb/lp3\n    LQRX LQRX LX-200 (USB)\n";
    EXPECT_NE(listed.find(ours), std::string::npos) << listed;
    EXPECT_NE(listed.find(usb), std::string::npos) << listed;
    EXPECT_NE(plain.find("lqrx-tcp://127.0.0.1:" + port + "\nlqrx-tcp://[::1]:9109\n"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("    "), std::string::npos) << plain;
    // The listed URI is a printer's device as it stands.
    ASSERT_EQ(AddPrinter("listed", "lqrx-tcp://127.0.0.1:" + port), 0) << Log();
    const Gray picture = TestPicture();
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", picture));
    ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 1, "auto", "listed"), 0);
    ASSERT_NE(NextLabel().first, "") << Log();
}

// Raw LQRX through the local ports: a file, and a serial line (a
// pseudo-terminal, whose other side the test reads), byte for byte.
TEST_F(PrinterApp, RawLqrxReachesAFileAndASerialLineUntouched) {
    const std::string raw = RawLqrx("\x02L\r\nD11\r\n121100000100010local port\r\nE\r\n");

    ASSERT_EQ(AddPrinter("file", "lqrx-file:" + dir_ + "/out.lqrx"), 0) << Log();
    ASSERT_EQ(PrintRaw(raw, "file"), 0);
    ASSERT_EQ(WaitForJob("file", 1, 9), 0) << Log();
    EXPECT_EQ(ReadAll(dir_ + "/out.lqrx"), raw);

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    termios raw_mode{};
    ASSERT_EQ(tcgetattr(master, &raw_mode), 0);
    cfmakeraw(&raw_mode);
    ASSERT_EQ(tcsetattr(master, TCSANOW, &raw_mode), 0);
    const std::string line = ptsname(master);
    ASSERT_EQ(AddPrinter("serial", "lqrx-serial:" + line + "?baud=115200"), 0) << Log();
    ASSERT_EQ(PrintRaw(raw, "serial"), 0);
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < raw.size() && std::chrono::steady_clock::now() < end) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[512];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) got.append(buf, std::size_t(n));
    }
    EXPECT_EQ(got, raw) << Log();
    EXPECT_EQ(WaitForJob("serial", 1, 9), 0) << Log();
    close(master);
}

// A device URI of the library's schemes that names no port is refused when
// the printer is made.
TEST_F(PrinterApp, APrinterOnABadDeviceUriIsRefused) {
    for (const char* uri : {"lqrx-tcp://host:0", "lqrx-serial:/dev/ttyS0?baud=12"}) {
        SCOPED_TRACE(uri);
        EXPECT_NE(AddPrinter("bad", uri), 0);
    }
}

}  // namespace
