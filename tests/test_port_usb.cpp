// USB printers of the default port library: the list read from a fake sysfs
// tree (LQRX_SYSFS_ROOT), device nodes below LQRX_DEV_ROOT that are FIFOs or
// a pseudo-terminal, and opening a printer by number or path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device_endpoints.h"
#include "fixture.h"
#include "lqrx_port.h"
#include "port_fixture.h"

namespace {

namespace fs = std::filesystem;
using lqrxtest::FifoReader;
using lqrxtest::Pty;

// lp0: a device ID; lp1: only its USB product string; lp3: neither; lp10:
// sorted by number after lp3. Other entries of the class are not printers.
void MakeSysfs(const std::string& root) {
    // The files are in the devices tree and the class tree has just links to it. The ID file
    // belongs to the interface directory, the product file to the USB device one level above, so a
    // reader has to follow the link and then go up for the product.
    const std::string devices = root + "/sys/devices/usb1";
    const std::string usbmisc = root + "/sys/class/usbmisc";
    struct Printer {
        const char* lp;
        // An empty string is not the same as null here: lp3 gets an ID file with nothing in it,
        // lp1 gets none.
        const char* id;       // null: no ieee1284_id file
        const char* product;  // null: no product file
    } printers[] = {
        {"lp0", "MFG:Acme;MDL:LX 200;CMD:LQRX;CLS:PRINTER;\n", "ignored when there is an ID"},
        {"lp1", nullptr, "LX 300 Label Printer\n"},
        {"lp3", "", nullptr},
        {"lp10", "MANUFACTURER:Zeta;MODEL:Zeta Z1;", nullptr},
    };
    fs::create_directories(usbmisc);
    // Gives each printer a device directory of its own, 1-1 to 1-4. It is unrelated to the lp
    // number: lp10 is on 1-4.
    int port = 1;
    for (const Printer& p : printers) {
        const std::string device = devices + "/1-" + std::to_string(port);
        const std::string interface = device + "/1-" + std::to_string(port) + ":1.0";
        fs::create_directories(interface);
        if (p.id) lqrxtest::WriteFile(interface + "/ieee1284_id", p.id);
        if (p.product) lqrxtest::WriteFile(device + "/product", p.product);
        // As in sysfs: the class entry's "device" links to the interface.
        fs::create_directories(usbmisc + "/" + p.lp);
        // The target is relative to the directory that holds the link: from sys/class/usbmisc/lp0,
        // three steps up lead to sys. This way the tree works below whatever root the test was
        // given.
        fs::create_directory_symlink("../../../devices/usb1/1-" + std::to_string(port) + "/1-" +
                                         std::to_string(port) + ":1.0",
                                     usbmisc + "/" + p.lp + "/device");
        ++port;
    }
    // Neither may be listed: one has another prefix, the other has "lp" without a number after it.
    // The count of 4 in the tests depends on both being skipped.
    fs::create_directories(usbmisc + "/hiddev0");
    fs::create_directories(usbmisc + "/lpx");
}

class UsbPrinters : public lqrxtest::PortTest {
protected:
    void SetUp() override {
        PortTest::SetUp();
        MakeSysfs(dir);
        // Just the directory, without nodes. The list comes from sysfs alone, and a test that
        // opens a printer makes the node it needs.
        fs::create_directories(dir + "/dev/usb");
        setenv("LQRX_SYSFS_ROOT", (dir + "/sys").c_str(), 1);
        setenv("LQRX_DEV_ROOT", (dir + "/dev").c_str(), 1);
    }
    std::string Node(const char* lp) const { return dir + "/dev/usb/" + lp; }
    int Open(const std::string& name) { return port->Open(11, name.c_str(), 0, 0, 0, 0, 0, 0, 0, 1); }
    // Calls fn twice, with a buffer and with null and size 0, and expects the same length from
    // both. The buffer has one extra '#' behind the size it tells fn, which shows a write past the
    // end. The size must be at least 1, as the returned text ends at the NUL that fn writes.
    std::string Text(int (*fn)(int, char*, int), int index, int size = 256) {
        std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '#');
        int length = fn(index, buffer.data(), size);
        EXPECT_EQ(length, fn(index, nullptr, 0));
        EXPECT_EQ(buffer[static_cast<std::size_t>(size)], '#');  // never beyond size
        return buffer.data();
    }
};

TEST_F(UsbPrinters, ListNamesAndPaths) {
    // Counting is what reads the tree; the names and paths below come from that list. They cover
    // an ID preferred to the product string, a product string alone, and the made-up name for lp3,
    // whose ID is empty.
    ASSERT_EQ(port->UsbCount(), 4);
    const std::string names = "Acme LX 200\nLX 300 Label Printer\nUSB printer lp3\nZeta Z1";
    EXPECT_EQ(port->UsbName(-1, nullptr, 0), static_cast<int>(names.size()));
    EXPECT_EQ(Text(port->UsbName, -1), names);
    EXPECT_EQ(Text(port->UsbPath, -1), Node("lp0") + "\n" + Node("lp1") + "\n" + Node("lp3") + "\n" + Node("lp10"));
    // Indexes start at 0 here, while the numbers that open a printer start at 1. Index 4 is one
    // past the end, and -2 shows that -1 is the one negative index with a meaning.
    struct Row {
        int index;
        const char* name;
        std::string path;
    } rows[] = {
        /* 0 */ {0, "Acme LX 200", Node("lp0")},
        /* 1 */ {1, "LX 300 Label Printer", Node("lp1")},
        /* 2 */ {2, "USB printer lp3", Node("lp3")},
        /* 3 */ {3, "Zeta Z1", Node("lp10")},
        /* 4 */ {4, "", ""},
        /* 5 */ {-2, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(Text(port->UsbName, row.index), row.name);
        EXPECT_EQ(Text(port->UsbPath, row.index), row.path);
    }
    // A buffer too small takes what fits and the NUL; the result is the
    // whole length either way.
    EXPECT_EQ(Text(port->UsbName, 0, 5), "Acme");
    // Room for the NUL and nothing else.
    EXPECT_EQ(Text(port->UsbName, 0, 1), "");
    char untouched[4] = "abc";
    // With size 0 not even the NUL is written, though the pointer is good; the length of "Acme LX
    // 200" is still returned.
    EXPECT_EQ(port->UsbName(0, untouched, 0), 11);
    EXPECT_STREQ(untouched, "abc");
}

TEST_F(UsbPrinters, TheListIsReadAgainWhenCounted) {
    ASSERT_EQ(port->UsbCount(), 4);
    fs::remove_all(dir + "/sys/class/usbmisc/lp1");
    EXPECT_EQ(Text(port->UsbName, 1), "LX 300 Label Printer");  // the last list, until counted again
    EXPECT_EQ(port->UsbCount(), 3);
    // lp3 has moved from index 2 to 1, so an index holds only until the next count.
    EXPECT_EQ(Text(port->UsbName, 1), "USB printer lp3");
    // The variable is looked up again at the count. A root that does not exist is an empty list
    // and not an error.
    setenv("LQRX_SYSFS_ROOT", (dir + "/nothing").c_str(), 1);
    EXPECT_EQ(port->UsbCount(), 0);
    EXPECT_EQ(port->UsbName(-1, nullptr, 0), 0);
}

TEST_F(UsbPrinters, OpensByNumberOrPathAndReadsAnswers) {
    // FIFOs are enough where the test just writes. lp1 also has to answer, so it is a
    // pseudo-terminal, linked to the node's name because the system chooses its path. lp3 is left
    // without a node for the failing open below.
    FifoReader lp0(Node("lp0")), lp10(Node("lp10"));
    Pty lp1;
    ASSERT_TRUE(lp0.ok() && lp10.ok() && lp1.ok());
    ASSERT_EQ(symlink(lp1.path().c_str(), Node("lp1").c_str()), 0);
    ASSERT_EQ(port->UsbCount(), 4);

    ASSERT_EQ(Open("1"), 0);
    EXPECT_EQ(Write("to lp0"), 6);
    EXPECT_TRUE(lqrxtest::WaitFor([&] { return lp0.Received() == "to lp0"; }, 2000));

    // Opened without a close in between: the new printer takes the place of the old one, and the
    // write arrives at lp10.
    ASSERT_EQ(Open(Node("lp10")), 0);
    EXPECT_EQ(Write("by path"), 7);
    EXPECT_TRUE(lqrxtest::WaitFor([&] { return lp10.Received() == "by path"; }, 2000));

    ASSERT_EQ(Open("2"), 0);
    // The literal is split because A is a hexadecimal digit: "\x02A" would be the single byte
    // 0x2A.
    EXPECT_EQ(Write("\x02" "A"), 2);
    EXPECT_EQ(lp1.Take(2), "\x02" "A");
    lp1.Answer("ready");
    port->SetTimeouts(0, 0, 500, 0, 500);
    EXPECT_EQ(Read(5), "ready");

    // The list has the numbers 1 to 4. 99999999999 does not fit 32 bits and must be refused as out
    // of range, not cut down to some number that may be listed.
    struct Row {
        const char* name;
        int result;
    } rows[] = {
        /* 0 */ {"3", LQRX_PORT_CANNOT_OPEN},  // listed, but no node
        /* 1 */ {"5", LQRX_PORT_NOT_AVAILABLE},
        /* 2 */ {"0", LQRX_PORT_NOT_AVAILABLE},
        /* 3 */ {"99999999999", LQRX_PORT_NOT_AVAILABLE},
        /* 4 */ {"", LQRX_PORT_NO_NAME},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Open(row.name), row.result);
        // A failed open leaves no port open. If printer 2 from above were still connected, this
        // write would reach it and return 1.
        EXPECT_EQ(Write("x"), 0);
    }
    EXPECT_EQ(port->Open(11, nullptr, 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_NO_NAME);
}

// Through liblqrx: the list with the buffer protocol, the device
// information, and a label on the printer chosen by its number.
class UsbJob : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        MakeSysfs(dir);
        fs::create_directories(dir + "/dev/usb");
        setenv("LQRX_SYSFS_ROOT", (dir + "/sys").c_str(), 1);
        setenv("LQRX_DEV_ROOT", (dir + "/dev").c_str(), 1);
    }
    // The environment belongs to the whole process, so without this the fake roots would still be
    // set for the tests that follow.
    void TearDown() override {
        unsetenv("LQRX_SYSFS_ROOT");
        unsetenv("LQRX_DEV_ROOT");
        LqrxTest::TearDown();
    }
    lqrxtest::UseDefaultPort use_default;
};

TEST_F(UsbJob, ListInformationAndALabelByNumber) {
    const std::string names = "Acme LX 200\nLX 300 Label Printer\nUSB printer lp3\nZeta Z1";
    // The length does not include the NUL, so the caller's buffer needs one byte more.
    const int length = K_GetUSBBufferLen();
    ASSERT_EQ(length, static_cast<int>(names.size()));
    std::vector<char> list(static_cast<std::size_t>(length) + 1, '#');
    ASSERT_EQ(K_EnumUSB(list.data()), 0);
    // Compares the whole buffer, including its last byte: the '#' there must have become the NUL.
    EXPECT_EQ(std::string(list.data(), list.size()), names + '\0');

    char name[32];
    char path[512];
    // The lengths go in as the sizes of the buffers and come back as the lengths of the texts,
    // without the NUL: name_len goes from 32 to 7.
    int name_len = sizeof name, path_len = sizeof path;
    // Numbers start at 1 as for opening, so 4 is lp10, the last of the list, and 5 is refused.
    ASSERT_EQ(K_GetUSBDeviceInfo(4, name, &name_len, path, &path_len), 0);
    EXPECT_STREQ(name, "Zeta Z1");
    EXPECT_EQ(name_len, 7);
    EXPECT_EQ(path, dir + "/dev/usb/lp10");
    EXPECT_EQ(K_GetUSBDeviceInfo(5, name, &name_len, path, &path_len), LQRX_USB_DEVICE_NUMBER);

    FifoReader lp0(dir + "/dev/usb/lp0");
    ASSERT_TRUE(lp0.ok());
    ASSERT_EQ(K_CreateUSBPort(1), 0);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    K_ClosePrn();
    // Waits for the size first, as the bytes may arrive after the close has returned; the
    // comparison then shows which bytes differ.
    EXPECT_TRUE(lqrxtest::WaitFor([&] { return lp0.Size() == lqrxtest::kEmptyLabel.size(); }, 2000));
    EXPECT_BYTES(lp0.Received(), lqrxtest::kEmptyLabel);

    // No node for printer 3: the open fails as K_CreatePort reports it.
    K_Set_ErrorDlg(0);
    EXPECT_EQ(K_CreateUSBPort(3), LQRX_PORT_CANNOT_OPEN);
    // With the dialog off the failure is still reported, as exactly one message.
    EXPECT_EQ(MessageIds(), std::vector<int>{LQRX_MSG_PORT_OPEN});
    K_Set_ErrorDlg(1);
}

}  // namespace
