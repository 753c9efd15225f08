// USB and network printers: lists with the two-call buffer protocol, device
// information, and opening a printer by its number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "frame/job_state.h"

using lqrx::Job;

namespace {

class Devices : public lqrxtest::LqrxTest {
protected:
    void TwoUsbPrinters() {
        recport::SetUsbDevices({{"Acme LX200", "/dev/usb/lp0"}, {"Acme LX300", "/dev/usb/lp1"}});
    }
};

TEST_F(Devices, NoUsbPrinters) {
    EXPECT_EQ(K_GetUSBBufferLen(), 0);
    EXPECT_EQ(Job().UsbDeviceCount, 0);
    EXPECT_EQ(recport::CallList(), "PortUsbCount");
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(K_EnumUSB(buffer), LQRX_ENUM_USB_EMPTY);
    EXPECT_STREQ(buffer, "xxxxxxx");
    EXPECT_TRUE(messages.empty());
}

TEST_F(Devices, UsbListWithTheBufferProtocol) {
    TwoUsbPrinters();
    int length = K_GetUSBBufferLen();
    const std::string list = "Acme LX200,Acme LX300";
    EXPECT_EQ(length, static_cast<int>(list.size()));
    EXPECT_EQ(Job().UsbDeviceCount, 2);
    std::vector<char> buffer(length + 2, '#');
    EXPECT_EQ(K_EnumUSB(buffer.data()), 0);
    EXPECT_EQ(std::string(buffer.data()), list);
    EXPECT_EQ(buffer[length + 1], '#');  // length + 1 bytes written, no more
    EXPECT_EQ(K_EnumUSB(nullptr), LQRX_ENUM_USB_EMPTY);
    EXPECT_EQ(recport::CallList(),
              "PortUsbCount PortUsbName(-1,0,0) PortUsbName(-1,0,0) PortUsbName(-1,1,22) PortUsbName(-1,0,0)");
}

// A list that grew between the length call and the list call is cut to the
// room the application allocated then; without a length call the list's
// own length counts.
TEST_F(Devices, AListThatGrewIsCutToTheRoomAllocated) {
    recport::SetUsbDevices({{"Acme LX200", "/dev/usb/lp0"}});
    const int length = K_GetUSBBufferLen();
    ASSERT_EQ(length, 10);
    TwoUsbPrinters();
    std::vector<char> buffer(length + 8, '#');
    EXPECT_EQ(K_EnumUSB(buffer.data()), 0);
    EXPECT_STREQ(buffer.data(), "Acme LX200");
    EXPECT_EQ(buffer[length + 1], '#');

    recport::SetNetPrinters({{"A", "127.0.0.1"}});
    ASSERT_EQ(K_GetNetPrinterBufferLen(), 1);
    recport::SetNetPrinters({{"A", "127.0.0.1"}, {"B", "127.0.0.2"}});
    char list[8] = "#######";
    EXPECT_EQ(K_EnumNetPrinter(list), 0);
    EXPECT_STREQ(list, "A");
    EXPECT_EQ(list[2], '#');

    lqrx::Job().NetListLength = -1;  // as before any length call
    std::vector<char> whole(8, '#');
    EXPECT_EQ(K_EnumNetPrinter(whole.data()), 0);
    EXPECT_STREQ(whole.data(), "A,B");
}

TEST_F(Devices, DeviceInfoRooms) {
    TwoUsbPrinters();
    K_GetUSBBufferLen();
    struct Row {
        int room;       // offered, NUL included
        bool written;   // the name arrives and the length becomes 10
    } rows[] = {
        /* 0 */ {10, false},  // exactly the name's length: no room for the NUL
        /* 1 */ {11, true},
        /* 2 */ {64, true},
        /* 3 */ {0, false},
        /* 4 */ {-5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.room);
        char name[64] = "untouched";
        char path[64] = "untouched";
        int name_len = row.room;
        int path_len = 64;
        EXPECT_EQ(K_GetUSBDeviceInfo(1, name, &name_len, path, &path_len), 0);
        EXPECT_STREQ(name, row.written ? "Acme LX200" : "untouched");
        EXPECT_EQ(name_len, row.written ? 10 : row.room);
        EXPECT_STREQ(path, "/dev/usb/lp0");
        EXPECT_EQ(path_len, 12);
    }
    char name[64];
    int name_len = 64;
    EXPECT_EQ(K_GetUSBDeviceInfo(2, name, &name_len, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "Acme LX300");
}

TEST_F(Devices, DeviceNumbersAreCheckedAgainstTheLastCount) {
    char name[32];
    int len = 32;
    // Before any length call the count is 0.
    EXPECT_EQ(K_GetUSBDeviceInfo(1, name, &len, nullptr, nullptr), LQRX_USB_DEVICE_NUMBER);
    EXPECT_EQ(K_CreateUSBPort(1), LQRX_USB_DEVICE_NUMBER);
    EXPECT_EQ(K_CreateNetPort(1), LQRX_NET_DEVICE_NUMBER);
    TwoUsbPrinters();
    K_GetUSBBufferLen();
    recport::SetUsbDevices({});  // the list shrank since; the count is kept
    for (int n : {0, -1, 3}) {
        EXPECT_EQ(K_GetUSBDeviceInfo(n, name, &len, nullptr, nullptr), LQRX_USB_DEVICE_NUMBER) << n;
        EXPECT_EQ(K_CreateUSBPort(n), LQRX_USB_DEVICE_NUMBER) << n;
    }
    recport::Reset();
    EXPECT_EQ(K_GetUSBDeviceInfo(2, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(recport::Calls().empty());  // both items skipped
    EXPECT_EQ(K_CreateUSBPort(2), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Devices, CreateUsbPortOpensPortTypeFourByNumber) {
    TwoUsbPrinters();
    K_GetUSBBufferLen();
    recport::Reset();
    TwoUsbPrinters();
    EnableCommandLog();
    ASSERT_EQ(K_CreateUSBPort(2), 0);
    ASSERT_EQ(recport::Opens().size(), 1u);
    EXPECT_EQ(recport::Opens()[0].selection, 11);
    EXPECT_EQ(recport::Opens()[0].name, "2");
    EXPECT_EQ(CommandLog(),
              "K_CreateUSBPort()\r\n\tnPort: 2\r\n"
              "K_CreatePort()\r\n\tnPortType: 4\r\n\tnPort: 0\r\n\tfilename: 2\r\n");
    // A failing open is K_CreatePort's failure, reported under its caption.
    recport::SetOpenResult(3);
    messages.clear();
    EXPECT_EQ(K_CreateUSBPort(1), 3);
    EXPECT_EQ(MessageIds(), std::vector<int>{LQRX_MSG_PORT_OPEN});
    EXPECT_EQ(messages.at(0).caption, "K_CreatePort()");
}

TEST_F(Devices, NetworkPrinters) {
    recport::SetNetPrinters({{"Front desk", "127.0.0.7:9100"}, {"Back", "[::1]:9101"}});
    EXPECT_EQ(K_GetNetPrinterBufferLen(), 15);
    EXPECT_EQ(Job().NetPrinterCount, 2);
    char list[16];
    EXPECT_EQ(K_EnumNetPrinter(list), 0);
    EXPECT_STREQ(list, "Front desk,Back");
    EXPECT_EQ(K_EnumNetPrinter(nullptr), LQRX_ENUM_NET_EMPTY);
    recport::Reset();
    recport::SetNetPrinters({{"Front desk", "127.0.0.7:9100"}, {"Back", "[::1]:9101"}});
    EnableCommandLog();
    ASSERT_EQ(K_CreateNetPort(2), 0);
    EXPECT_EQ(recport::CallList(), "PortNetName(1,20) PortSetTimeouts(0,0,0,1000,30000) PortOpen PortProcessDialogOn");
    EXPECT_EQ(recport::Opens().at(0).selection, 13);
    EXPECT_EQ(recport::Opens().at(0).name, "[::1]:9101");
    EXPECT_EQ(CommandLog(),
              "K_CreateNetPort()\r\n\tnPort: 2\r\n"
              "K_CreatePort()\r\n\tnPortType: 5\r\n\tnPort: 0\r\n\tfilename: [::1]:9101\r\n");
    EXPECT_EQ(K_CreateNetPort(3), LQRX_NET_DEVICE_NUMBER);
}

TEST_F(Devices, NoNetworkPrinters) {
    EXPECT_EQ(K_GetNetPrinterBufferLen(), 0);
    EXPECT_EQ(recport::CallList(), "PortNetCount");
    char list[4];
    EXPECT_EQ(K_EnumNetPrinter(list), LQRX_ENUM_NET_EMPTY);
}

// A connection text of 20 bytes or more is cut by the port library to the
// 20-byte text; the library never reads past it.
TEST_F(Devices, NetNameIsAlwaysTerminated) {
    recport::SetNetPrinters({{"Long", "printer.example.invalid:9100"}});
    K_GetNetPrinterBufferLen();
    ASSERT_EQ(K_CreateNetPort(1), 0);
    EXPECT_EQ(recport::Opens().at(0).name, "printer.example.inv");
}

TEST_F(Devices, TraceRecords) {
    EnableCommandLog();
    K_GetUSBBufferLen();
    K_EnumUSB(nullptr);
    int len = 7;
    K_GetUSBDeviceInfo(1, nullptr, &len, nullptr, nullptr);
    K_GetNetPrinterBufferLen();
    K_EnumNetPrinter(nullptr);
    // An address has the digits of a pointer: 16 in a 64-bit program, 8 in a 32-bit one.
    const std::string null = "0x" + std::string(2 * sizeof(void*), '0');
    EXPECT_EQ(CommandLog(),
              "K_GetUSBBufferLen()\r\n"
              "K_EnumUSB()\r\n\tpbuf address: " + null + "\r\n"
              "K_GetUSBDeviceInfo()\r\n\tnPort: 1\r\n\tpDeviceName address: " + null + "\r\n\tpDeviceNameLen: 7\r\n"
              "\tpDevicePath address: " + null + "\r\n\tpDevicePathLen: (NULL)\r\n"
              "K_GetNetPrinterBufferLen()\r\n"
              "K_EnumNetPrinter()\r\n\tpbuf address: " + null + "\r\n");
}

}  // namespace
