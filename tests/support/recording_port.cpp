/*
 * Plays the part of a port without touching a device: the exported C functions log themselves in
 * one shared State, g, and answer from values that the recport functions put there beforehand. A
 * test sets results, limits, read data or device lists first, lets the library under test make its
 * calls, then reads the record back. Opens and writes are logged by bare name, with their
 * arguments kept in lists of their own, while calls with plain integer arguments go into the log
 * through Join.
 */
#include "recording_port.h"

#include <cstring>
#include <string>

#include "lqrx_port.h"

namespace recport {

namespace {
struct State {
    std::vector<std::string> calls;
    std::vector<Write> writes;
    std::vector<Open> opens;
    bool open = false;
    int open_result = 0;
    // Negative means no limit, which leaves 0 free for a port that takes nothing at all.
    long write_limit = -1;
    // A flag of its own, because any int, 0 and -1 included, may be the result to return.
    bool lie = false;
    int write_lie = 0;
    std::string read_data;
    // With 0 there is no cap per call, and a read is bounded only by the caller's room and the
    // data left.
    unsigned per_read = 0;
    int read_calls = 0;
    int serial_result = 0;
    std::array<int, 7> serial{};
    std::vector<Device> usb;
    std::vector<Device> net;
} g;

std::string Join(const char* name, std::initializer_list<int> values) {
    std::string s = name;
    s += '(';
    bool first = true;
    for (int v : values) {
        if (!first) s += ',';
        s += std::to_string(v);
        first = false;
    }
    return s + ')';
}

// Returns the full length of the text without its NUL, even when the copy is cut short or there is
// no buffer, so a caller can ask for the length first. "abcdef" with size 4 writes "abc" and a NUL
// and returns 6. A null buffer or a size of 0 or less writes nothing.
int CopyText(const std::string& text, char* buffer, int size) {
    if (buffer && size > 0) {
        std::size_t n = text.size() < static_cast<std::size_t>(size - 1) ? text.size() : static_cast<std::size_t>(size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(text.size());
}

std::string List(const std::vector<Device>& devices) {
    std::string all;
    for (const Device& d : devices) {
        if (!all.empty()) all += ',';
        all += d.name;
    }
    return all;
}
}  // namespace

// The vectors behind Calls, Writes and Opens are emptied in place: a reference to the list stays
// good, but one to an element does not.
void Reset() { g = State{}; }
const std::vector<std::string>& Calls() { return g.calls; }
std::string CallList() {
    std::string s;
    for (const std::string& c : g.calls) {
        if (!s.empty()) s += ' ';
        s += c;
    }
    return s;
}
const std::vector<Write>& Writes() { return g.writes; }
const std::vector<Open>& Opens() { return g.opens; }
bool IsOpen() { return g.open; }
void SetOpenResult(int result) { g.open_result = result; }
void LimitNextWrite(long bytes) { g.write_limit = bytes; }
void LieOnNextWrite(int result) {
    g.write_lie = result;
    g.lie = true;
}
// Replaces whatever an earlier call left unread instead of adding to it.
void QueueRead(const std::string& bytes, unsigned per_read) {
    g.read_data = bytes;
    g.per_read = per_read;
}
int ReadCalls() { return g.read_calls; }
void SetSerialResult(int result) { g.serial_result = result; }
std::array<int, 7> LastSerial() { return g.serial; }
void SetUsbDevices(std::vector<Device> devices) { g.usb = std::move(devices); }
void SetNetPrinters(std::vector<Device> printers) { g.net = std::move(printers); }

}  // namespace recport

using recport::g;

extern "C" {

RECPORT_API int LQRX_PORT_CALL PortOpen(int selection, const char* name, int r1, int r2, int r3, int r4, int r5, int r6, int r7,
                         int last) {
    g.calls.push_back("PortOpen");
    // A std::string can't be built from a null pointer, so null is stored as "" and the flag
    // before it tells the two apart.
    g.opens.push_back({false, selection, name == nullptr, name ? name : "", {r1, r2, r3, r4, r5, r6, r7, last}});
    // A failed open also clears the flag left by an earlier open that worked.
    g.open = g.open_result == 0;
    return g.open_result;
}

RECPORT_API int LQRX_PORT_CALL PortOpenNumber(int number, int r1, int r2, int r3, int r4, int r5, int r6, int r7, int last) {
    g.calls.push_back("PortOpenNumber");
    g.opens.push_back({true, number, true, "", {r1, r2, r3, r4, r5, r6, r7, last}});
    g.open = g.open_result == 0;
    return g.open_result;
}

RECPORT_API void LQRX_PORT_CALL PortClose(void) {
    g.calls.push_back("PortClose");
    g.open = false;
}

RECPORT_API int LQRX_PORT_CALL PortWrite(unsigned short label, unsigned int length, const unsigned char* bytes, int mode) {
    g.calls.push_back("PortWrite");
    unsigned taken = length;
    if (g.write_limit >= 0 && static_cast<unsigned long>(g.write_limit) < length)
        taken = static_cast<unsigned>(g.write_limit);
    // The limit is spent by this write even if it was too large to matter: 40 against a length of
    // 25 takes all 25 and is gone.
    g.write_limit = -1;
    // Built with an explicit length, so NUL bytes in the data are kept.
    g.writes.push_back({label, std::string(reinterpret_cast<const char*>(bytes), taken), mode});
    // Only the returned number is false; the entry in writes still holds the bytes taken.
    if (g.lie) {
        g.lie = false;
        return g.write_lie;
    }
    return static_cast<int>(taken);
}

RECPORT_API int LQRX_PORT_CALL PortRead(unsigned char* buffer, unsigned int room) {
    g.calls.push_back(recport::Join("PortRead", {static_cast<int>(room)}));
    ++g.read_calls;
    std::size_t n = g.read_data.size();
    if (n > room) n = room;
    // The smallest of data left, room and per_read wins. Ten queued bytes with per_read 4 and room
    // 16 come out as 4, 4 and 2, and after that each read returns 0.
    if (g.per_read && n > g.per_read) n = g.per_read;
    std::memcpy(buffer, g.read_data.data(), n);
    g.read_data.erase(0, n);
    return static_cast<int>(n);
}

RECPORT_API void LQRX_PORT_CALL PortSetTimeouts(int a, int b, int c, int d, int e) {
    g.calls.push_back(recport::Join("PortSetTimeouts", {a, b, c, d, e}));
}

RECPORT_API void LQRX_PORT_CALL PortErrorDialogOn(void) { g.calls.push_back("PortErrorDialogOn"); }
RECPORT_API void LQRX_PORT_CALL PortErrorDialogOff(void) { g.calls.push_back("PortErrorDialogOff"); }
RECPORT_API void LQRX_PORT_CALL PortProcessDialogOn(void) { g.calls.push_back("PortProcessDialogOn"); }
RECPORT_API void LQRX_PORT_CALL PortProcessDialogOff(void) { g.calls.push_back("PortProcessDialogOff"); }

// The parameter names pass over g, which would hide the shared state used in the body.
RECPORT_API int LQRX_PORT_CALL PortSetSerial(int a, int b, int c, int d, int e, int f, int h) {
    g.calls.push_back(recport::Join("PortSetSerial", {a, b, c, d, e, f, h}));
    g.serial = {a, b, c, d, e, f, h};
    return g.serial_result;
}

RECPORT_API int LQRX_PORT_CALL PortUsbCount(void) {
    g.calls.push_back("PortUsbCount");
    return static_cast<int>(g.usb.size());
}

RECPORT_API int LQRX_PORT_CALL PortUsbName(int index, char* buffer, int size) {
    // The buffer is logged as 1 or 0, since its address would differ from run to run.
    g.calls.push_back(recport::Join("PortUsbName", {index, buffer ? 1 : 0, size}));
    // Has to come before the range check, which would turn -1 into a plain 0.
    if (index == -1) return recport::CopyText(recport::List(g.usb), buffer, size);
    if (index < 0 || static_cast<std::size_t>(index) >= g.usb.size()) return 0;
    return recport::CopyText(g.usb[index].name, buffer, size);
}

// Unlike PortUsbName there is no joined list here: -1 is out of range like any other bad index,
// returns 0 and leaves the buffer alone.
RECPORT_API int LQRX_PORT_CALL PortUsbPath(int index, char* buffer, int size) {
    g.calls.push_back(recport::Join("PortUsbPath", {index, buffer ? 1 : 0, size}));
    if (index < 0 || static_cast<std::size_t>(index) >= g.usb.size()) return 0;
    return recport::CopyText(g.usb[index].path, buffer, size);
}

RECPORT_API int LQRX_PORT_CALL PortNetCount(void) {
    g.calls.push_back("PortNetCount");
    return static_cast<int>(g.net.size());
}

// Hands out the path, while PortNetList gives the names of the same devices. With no result to
// return, the caller learns neither of a cut text nor of a bad index.
RECPORT_API void LQRX_PORT_CALL PortNetName(int index, char* buffer, int size) {
    g.calls.push_back(recport::Join("PortNetName", {index, size}));
    if (index < 0 || static_cast<std::size_t>(index) >= g.net.size()) return;
    recport::CopyText(g.net[index].path, buffer, size);
}

RECPORT_API int LQRX_PORT_CALL PortNetList(int index, char* buffer, int size) {
    g.calls.push_back(recport::Join("PortNetList", {index, buffer ? 1 : 0, size}));
    if (index == -1) return recport::CopyText(recport::List(g.net), buffer, size);
    if (index < 0 || static_cast<std::size_t>(index) >= g.net.size()) return 0;
    return recport::CopyText(g.net[index].name, buffer, size);
}

}  // extern "C"
