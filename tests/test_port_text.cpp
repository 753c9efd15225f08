// The port library's readers of outside texts: IEEE 1284 device IDs,
// printer entries and printers files, and the "host[:port]" of selection 13.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/printer_text.h"

namespace {

using lqrxport::Device;

// The maker and the model are joined with one blank, whatever the case or the long or short
// spelling of their keys. The maker is dropped when the model already starts with it as a whole
// word: "Acme" and "Acme LX 200" give "Acme LX 200". "AcmeJet" merely begins with the same
// letters, so there both stay.
TEST(PortText, DeviceIdNames) {
    struct Row {
        // A std::string and not a char pointer, because row 11 has a NUL inside the text. Its
        // length of 18 is the 17 characters written plus the literal's own NUL, which is one more
        // control byte at the end and must be trimmed away too.
        std::string id;
        std::string name;
    } rows[] = {
        /* 0 */ {"MFG:Acme;MDL:LX 200;CMD:LQRX;", "Acme LX 200"},
        /* 1 */ {"MANUFACTURER:Acme;MODEL:LX 200;", "Acme LX 200"},
        /* 2 */ {"mfg: Acme ; mdl:  LX\t200 ;", "Acme LX 200"},
        /* 3 */ {"MFG:Acme;MDL:Acme LX 200;", "Acme LX 200"},  // the maker once
        /* 4 */ {"MFG:Acme;MDL:AcmeJet;", "Acme AcmeJet"},
        /* 5 */ {"MDL:LX 200;", "LX 200"},
        /* 6 */ {"MFG:Acme;", "Acme"},
        /* 7 */ {"MFG:Acme;MFG:Other;MDL:A;MDL:B", "Acme A"},  // the first of each
        /* 8 */ {"CMD:LQRX;CLS:PRINTER;", ""},
        /* 9 */ {"", ""},
        /* 10 */ {";;:;MFG;MDL", ""},
        /* 11 */ {std::string("MFG:Ac\0me\x01;MDL:X\x7f", 18), "Ac me X"},  // control bytes are blanks
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(lqrxport::DeviceIdName(row.id), row.name);
    }
}

TEST(PortText, NamesAreCutOnACharacterBoundary) {
    using lqrxport::kMaxNameLength;
    EXPECT_EQ(lqrxport::CleanName(std::string(300, 'a')), std::string(kMaxNameLength, 'a'));
    // "é" (two bytes) across the cut is left out whole.
    std::string text = std::string(kMaxNameLength - 1, 'a') + "\xc3\xa9" + "bc";
    // The first byte of the pair would be the last one that fits, and keeping it alone would leave
    // broken UTF-8. The result is therefore one byte shorter than the limit.
    EXPECT_EQ(lqrxport::CleanName(text), std::string(kMaxNameLength - 1, 'a'));
    // A blank at the cut is not kept at the end.
    EXPECT_EQ(lqrxport::CleanName(std::string(kMaxNameLength - 1, 'a') + "  b"), std::string(kMaxNameLength - 1, 'a'));
    EXPECT_EQ(lqrxport::CleanName("  \r\n "), "");
}

// Brackets are taken off the host, blanks around the text are ignored and a missing port becomes
// 9100. Ports run from 1 to 65535, so both 0 and 65536 are refused, and so are a sign and a colon
// with nothing after it.
TEST(PortText, HostAndPort) {
    struct Row {
        const char* text;
        bool ok;
        const char* host;
        // Compared as text and not as a number: "00080" has to come back as "80".
        const char* port;
    } rows[] = {
        /* 0 */ {"printer", true, "printer", "9100"},
        /* 1 */ {"printer:9101", true, "printer", "9101"},
        /* 2 */ {" 127.0.0.1:1 ", true, "127.0.0.1", "1"},
        /* 3 */ {"[::1]:65535", true, "::1", "65535"},
        /* 4 */ {"[::1]", true, "::1", "9100"},
        /* 5 */ {"::1", true, "::1", "9100"},  // a bare IPv6 address has no port
        /* 6 */ {"fe80::1%eth0", true, "fe80::1%eth0", "9100"},
        /* 7 */ {"printer:00080", true, "printer", "80"},
        /* 8 */ {"printer:0", false, "", ""},
        /* 9 */ {"printer:65536", false, "", ""},
        /* 10 */ {"printer:", false, "", ""},
        /* 11 */ {"printer:+1", false, "", ""},
        /* 12 */ {":9100", false, "", ""},
        /* 13 */ {"", false, "", ""},
        /* 14 */ {"[::1", false, "", ""},
        /* 15 */ {"[::1]x", false, "", ""},
        /* 16 */ {"[::1]:", false, "", ""},
        /* 17 */ {"a b", false, "", ""},
        /* 18 */ {"host/../x", false, "", ""},
        /* 19 */ {"printer:123456", false, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Start values that no row expects, so an accepted text must have set both. What a refused
        // text leaves in them is not checked.
        std::string host = "unset", port = "unset";
        EXPECT_EQ(lqrxport::SplitHostPort(row.text, &host, &port), row.ok);
        if (row.ok) {
            EXPECT_EQ(host, row.host);
            EXPECT_EQ(port, row.port);
        }
    }
    std::string host, port;
    // The longest host accepted and the first length refused.
    EXPECT_TRUE(lqrxport::SplitHostPort(std::string(253, 'h'), &host, &port));
    EXPECT_FALSE(lqrxport::SplitHostPort(std::string(254, 'h'), &host, &port));
}

// The address comes out in one normal form, with the port written out and an IPv6 host in
// brackets. Without them the port of "::1" would read as one more group of the address. An entry
// without a name takes this normal form as its name.
TEST(PortText, PrinterEntries) {
    struct Row {
        const char* entry;
        bool ok;
        const char* name;
        const char* address;
    } rows[] = {
        /* 0 */ {"printer", true, "printer:9100", "printer:9100"},
        /* 1 */ {"Front desk = 10.0.0.7:9101", true, "Front desk", "10.0.0.7:9101"},
        /* 2 */ {"  Back =  [::1] ", true, "Back", "[::1]:9100"},
        /* 3 */ {"::1", true, "[::1]:9100", "[::1]:9100"},
        /* 4 */ {" = 127.0.0.1", true, "127.0.0.1:9100", "127.0.0.1:9100"},  // no name: the address
        /* 5 */ {"Name =", false, "", ""},
        /* 6 */ {"Name = bad host", false, "", ""},
        /* 7 */ {"a = b = c", false, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        std::string name, address;
        EXPECT_EQ(lqrxport::ParsePrinterEntry(row.entry, &name, &address), row.ok);
        if (row.ok) {
            EXPECT_EQ(name, row.name);
            EXPECT_EQ(address, row.address);
        }
    }
}

TEST(PortText, PrintersFile) {
    const std::string file =
        "# printers of the shop\n"
        "Front desk = 10.0.0.7\r\n"
        "\n"
        "   # indented comment\n"
        "not a printer\n"
        "Again = 10.0.0.7:9100\n"   // the same address: listed once, first name kept
        + std::string(lqrxport::kMaxPrinterLine, ' ') + "toolong\n"
        "[::1]:9200";               // the last line needs no line feed
    std::vector<Device> list;
    lqrxport::AddPrinterEntries(file, '\n', &list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Front desk");
    EXPECT_EQ(list[0].path, "10.0.0.7:9100");
    EXPECT_EQ(list[1].name, "[::1]:9200");
    EXPECT_EQ(list[1].path, "[::1]:9200");

    // The environment's list: ";" separates, and nothing is a comment.
    list.clear();
    lqrxport::AddPrinterEntries("A = 127.0.0.1:9101;;B=127.0.0.2;#x", ';', &list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].name, "B");
}

// The 300 names all differ, so none is lost as a duplicate and the limit alone shortens the list.
// The last one kept is p255: the first 256 stay, in their order, and the rest are dropped.
TEST(PortText, ThePrinterListIsBounded) {
    std::string file;
    for (int i = 0; i < 300; ++i) file += "p" + std::to_string(i) + "\n";
    std::vector<Device> list;
    lqrxport::AddPrinterEntries(file, '\n', &list);
    EXPECT_EQ(list.size(), lqrxport::kMaxPrinters);
    EXPECT_EQ(list.back().path, "p255:9100");
}

}  // namespace
