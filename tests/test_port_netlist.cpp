// The network printer list of the default port library: LQRX_NET_PRINTERS,
// the per-user and the system printers file, the connection texts of
// PortNetName, and opening a listed printer through liblqrx.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "lqrx_port.h"
#include "port_fixture.h"
#include "printer_emulator.h"

namespace {

namespace fs = std::filesystem;
using lqrxtest::PrinterEmulator;

void WritePrintersFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    lqrxtest::WriteFile(path, text);
}

class NetPrinters : public lqrxtest::PortTest {
protected:
    std::string Name(int index) {
        char buffer[20];
        std::memset(buffer, '#', sizeof buffer);
        port->NetName(index, buffer, sizeof buffer);
        EXPECT_NE(std::memchr(buffer, '\0', sizeof buffer), nullptr);
        return buffer;
    }
    std::string List(int index) {
        std::string buffer(static_cast<std::size_t>(port->NetList(index, nullptr, 0)) + 1, '#');
        port->NetList(index, buffer.data(), static_cast<int>(buffer.size()));
        buffer.pop_back();
        return buffer;
    }
};

// The environment first, then the user's file, then the system's; an
// address already listed is not listed again.
TEST_F(NetPrinters, EnvironmentUserAndSystemPrinters) {
    setenv("LQRX_NET_PRINTERS", "Desk = 127.0.0.1:9101; [::1]:9102", 1);
    WritePrintersFile(dir + "/lqrx/printers",
                      "# mine\n"
                      "Shelf = 127.0.0.2\n"
                      "Desk again = 127.0.0.1:9101\n");
    const std::string system = dir + "/etc/printers";
    WritePrintersFile(system, "127.0.0.3:9103\n\nnot a printer\n");
    setenv("LQRX_SYSTEM_PRINTERS", system.c_str(), 1);
    ASSERT_EQ(port->NetCount(), 4);
    EXPECT_EQ(List(-1), "Desk\n[::1]:9102\nShelf\n127.0.0.3:9103");
    struct Row {
        int index;
        const char* list;
        const char* name;  // the connection text
    } rows[] = {
        /* 0 */ {0, "Desk", "127.0.0.1:9101"},
        /* 1 */ {1, "[::1]:9102", "[::1]:9102"},
        /* 2 */ {2, "Shelf", "127.0.0.2:9100"},
        /* 3 */ {3, "127.0.0.3:9103", "127.0.0.3:9103"},
        /* 4 */ {4, "", ""},
        /* 5 */ {-2, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(List(row.index), row.list);
        EXPECT_EQ(Name(row.index), row.name);
    }
}

TEST_F(NetPrinters, TheUserFileFallsBackToHome) {
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string saved = home ? home : "";
    setenv("HOME", dir.c_str(), 1);
    WritePrintersFile(dir + "/.config/lqrx/printers", "Home = 127.0.0.4\n");
    EXPECT_EQ(port->NetCount(), 1);
    EXPECT_EQ(List(0), "Home");
    // A relative XDG_CONFIG_HOME is not used; HOME is.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(port->NetCount(), 1);
    setenv("HOME", saved.c_str(), 1);
    unsetenv("LQRX_NET_PRINTERS");
    setenv("XDG_CONFIG_HOME", (dir + "/none").c_str(), 1);
    EXPECT_EQ(port->NetCount(), 0);
    EXPECT_EQ(port->NetList(-1, nullptr, 0), 0);
    EXPECT_EQ(Name(0), "");
}

// A connection text that does not fit the 20 bytes of PortNetName is handed
// out as "#N", and selection 13 opens "#N" as printer N of the list.
TEST_F(NetPrinters, LongAddressesOpenByTheirNumber) {
    PrinterEmulator printer({.ipv6 = true});
    ASSERT_TRUE(printer.ok());
    const std::string address = "[0:0:0:0:0:0:0:1]:" + std::to_string(printer.port());
    setenv("LQRX_NET_PRINTERS", ("Short = 127.0.0.9;Long = " + address).c_str(), 1);
    ASSERT_EQ(port->NetCount(), 2);
    EXPECT_EQ(Name(1), "#2");
    ASSERT_EQ(port->Open(13, "#2", 0, 0, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(Write("long"), 4);
    port->Close();
    EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return printer.Received() == "long"; }, 2000));
    for (const char* name : {"#3", "#0", "#", "#2x", "#-1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(port->Open(13, name, 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_NOT_AVAILABLE);
    }
}

// Through liblqrx: the list with the buffer protocol and a label on the
// printer chosen by its number.
class NetJob : public lqrxtest::LqrxTest {
protected:
    lqrxtest::UseDefaultPort use_default;
};

TEST_F(NetJob, ListAndALabelByNumber) {
    PrinterEmulator v4({}), v6({.ipv6 = true});
    ASSERT_TRUE(v4.ok() && v6.ok());
    setenv("LQRX_NET_PRINTERS",
           ("Front = " + v4.Address() + ";Back = [0:0:0:0:0:0:0:1]:" + std::to_string(v6.port())).c_str(), 1);
    const int length = K_GetNetPrinterBufferLen();
    ASSERT_EQ(length, 10);
    std::vector<char> list(static_cast<std::size_t>(length) + 1, '#');
    ASSERT_EQ(K_EnumNetPrinter(list.data()), 0);
    EXPECT_EQ(std::string(list.data(), list.size()), std::string("Front\nBack") + '\0');
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(K_CreateNetPort(n), 0);
        EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
        K_ClosePrn();
    }
    for (PrinterEmulator* printer : {&v4, &v6}) {
        EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return printer->Received().size() == lqrxtest::kEmptyLabel.size(); },
                                               2000));
        EXPECT_BYTES(printer->Received(), lqrxtest::kEmptyLabel);
    }
    EXPECT_EQ(K_CreateNetPort(3), LQRX_NET_DEVICE_NUMBER);
    unsetenv("LQRX_NET_PRINTERS");
}

}  // namespace
