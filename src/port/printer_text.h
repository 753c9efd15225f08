// Texts that come from outside the library: IEEE 1284 device IDs of USB
// printers, entries of the printers files and of LQRX_NET_PRINTERS, and the
// "host[:port]" texts that selection 13 opens. All of them are bounded and
// never trusted to be well formed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lqrxport {

// A printer of a device list.
struct Device {
    std::string name;  // for people
    std::string path;  // what opens it: a device node, or "host:port"
};

// At most this many network printers are listed.
inline constexpr std::size_t kMaxPrinters = 256;
// Lines of a printers file longer than this are skipped.
inline constexpr std::size_t kMaxPrinterLine = 1024;

// The decimal digits of n (std::to_string would export a symbol of the
// standard library from the port library).
std::string Decimal(unsigned long n);

// At most this many bytes of a name are kept.
inline constexpr std::size_t kMaxNameLength = 255;

// The text with control bytes as spaces, runs of spaces as one, trimmed, and
// cut to kMaxNameLength bytes (on a UTF-8 character boundary).
std::string CleanName(std::string_view text);

// "manufacturer model" of an IEEE 1284 device ID ("MFG:Acme;MDL:LX 200;...",
// keys MFG/MANUFACTURER and MDL/MODEL, in any case); empty when it has
// neither.
std::string DeviceIdName(std::string_view id);

// Splits "host", "host:port", "[v6 address]", "[v6 address]:port" or a bare
// IPv6 address. The port is "9100" when none is given. False for an empty
// host, a port that is not 1 to 65535, or stray brackets.
bool SplitHostPort(std::string_view text, std::string* host, std::string* port);

// One printer entry: "host[:port]" or "name = host[:port]", blanks around
// the parts ignored. False for an empty or invalid entry.
bool ParsePrinterEntry(std::string_view entry, std::string* name, std::string* address);

// Adds one entry to the network printer list (name: the label, path: the
// "host:port" address), unless it is invalid, its address is listed
// already, or the list is full.
void AddPrinterEntry(std::string_view entry, std::vector<Device>* list);

// At most this many bytes of a printers file are read.
inline constexpr std::size_t kMaxPrintersFile = 64 * 1024;

// What a read of the first kMaxPrintersFile bytes of a printers file keeps:
// all of it, or, when the read filled the limit, its whole lines only (a cut
// last line is not a line).
void KeepWholeLines(std::string* text);

// Adds the entries of a printers file (separator '\n': blank lines, lines
// starting with "#" and lines longer than kMaxPrinterLine are skipped) or of
// LQRX_NET_PRINTERS (separator ';').
void AddPrinterEntries(std::string_view text, char separator, std::vector<Device>* list);

}  // namespace lqrxport
