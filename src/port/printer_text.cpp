/*
 * Turns printer text into names and addresses that can be shown and compared. A list goes from
 * AddPrinterEntries, which cuts it up, through AddPrinterEntry to ParsePrinterEntry, which has
 * SplitHostPort check the address and CleanName tidy the label. DeviceIdName builds its name from
 * a device ID string and ends in CleanName too. No state is kept between calls: results go to the
 * caller's strings and list. Text that may have been cut short has to pass KeepWholeLines before
 * it is split.
 */
#include "port/printer_text.h"

#include <cctype>

namespace lqrxport {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The result points into the caller's text, so it must not outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Colons and percent signs are let through for IPv6 addresses and their zones; blanks, slashes and
// brackets are refused.
bool ValidHostByte(unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '%';
}

}  // namespace

std::string Decimal(unsigned long n) {
    char digits[24];
    int i = sizeof digits;
    // Digits are filled in from the end, and the loop runs at least once so that 0 gives "0".
    do {
        digits[--i] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    return std::string(digits + i, sizeof digits - i);
}

std::string CleanName(std::string_view text) {
    std::string out;
    out.reserve(text.size() < kMaxNameLength ? text.size() : kMaxNameLength);
    bool space = false;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) c = ' ';
        if (c == ' ') {
            // A blank is only remembered here and written before the next visible byte, so runs
            // shrink to one and none leads or trails.
            space = !out.empty();
            continue;
        }
        if (space) {
            // The blank needs room for a byte after it, or it would end the name.
            if (out.size() + 1 >= kMaxNameLength) break;
            out += ' ';
            space = false;
        }
        if (out.size() >= kMaxNameLength) break;
        out += static_cast<char>(c);
    }
    // Never leave half a UTF-8 character behind the cut.
    if (out.size() >= kMaxNameLength) {
        std::size_t end = out.size();
        // Steps back over continuation bytes to the lead byte. With E2 82 at the end, the lead
        // asks for 3 bytes but 2 are there, so both go.
        std::size_t start = end;
        while (start > 0 && (static_cast<unsigned char>(out[start - 1]) & 0xC0) == 0x80) --start;
        if (start > 0) {
            unsigned char lead = static_cast<unsigned char>(out[start - 1]);
            std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (end - (start - 1) < need) out.resize(start - 1);
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    return out;
}

std::string DeviceIdName(std::string_view id) {
    std::string_view maker, model;
    while (!id.empty()) {
        std::size_t end = id.find(';');
        std::string_view field = id.substr(0, end);
        id = end == std::string_view::npos ? std::string_view() : id.substr(end + 1);
        std::size_t colon = field.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = Trim(field.substr(0, colon));
        std::string_view value = Trim(field.substr(colon + 1));
        // The first value that isn't empty wins; later duplicates are ignored.
        if (maker.empty() && (SameKey(key, "MFG") || SameKey(key, "MANUFACTURER"))) maker = value;
        if (model.empty() && (SameKey(key, "MDL") || SameKey(key, "MODEL"))) model = value;
    }
    std::string joined(maker);
    // Many printers repeat the maker at the start of the model.
    std::string_view shown_model = model;
    // "MFG:AB;MDL:AB 12" gives "AB 12", but "MDL:AB12" gives "AB AB12", as no blank ends the maker
    // there. The size test also keeps the index within the model.
    if (!maker.empty() && model.size() > maker.size() && SameKey(model.substr(0, maker.size()), maker) &&
        Blank(model[maker.size()]))
        joined.clear();
    if (!joined.empty() && !shown_model.empty()) joined += ' ';
    joined += shown_model;
    return CleanName(joined);
}

// Both outputs are written only on success.
bool SplitHostPort(std::string_view text, std::string* host, std::string* port) {
    text = Trim(text);
    std::string_view h, p;
    if (!text.empty() && text.front() == '[') {
        std::size_t close = text.find(']');
        if (close == std::string_view::npos) return false;
        h = text.substr(1, close - 1);
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            p = rest.substr(1);
            if (p.empty()) return false;
        }
    } else {
        std::size_t first = text.find(':');
        // Exactly one colon splits host from port. With two or more, as in "fe80::1", the whole
        // text is the host, so an IPv6 address needs brackets to carry a port.
        if (first != std::string_view::npos && text.find(':', first + 1) == std::string_view::npos) {
            h = text.substr(0, first);
            p = text.substr(first + 1);
            if (p.empty()) return false;
        } else {
            h = text;  // no port, or a bare IPv6 address
        }
    }
    if (h.empty() || h.size() > 253) return false;
    for (unsigned char c : h)
        if (!ValidHostByte(c)) return false;
    unsigned value = 9100;
    if (!p.empty()) {
        // Five digits at most keep the sum below 100000, so it cannot overflow before the range
        // check.
        if (p.size() > 5) return false;
        value = 0;
        for (unsigned char c : p) {
            if (!std::isdigit(c)) return false;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) return false;
    }
    *host = std::string(h);
    *port = Decimal(value);
    return true;
}

bool ParsePrinterEntry(std::string_view entry, std::string* name, std::string* address) {
    entry = Trim(entry);
    std::string_view label, where = entry;
    std::size_t eq = entry.find('=');
    if (eq != std::string_view::npos) {
        label = Trim(entry.substr(0, eq));
        where = Trim(entry.substr(eq + 1));
    }
    std::string host, port;
    if (!SplitHostPort(where, &host, &port)) return false;
    *address = host.find(':') != std::string::npos ? "[" + host + "]:" + port : host + ":" + port;
    *name = label.empty() ? *address : CleanName(label);
    // A label of nothing but control bytes cleans to an empty name.
    if (name->empty()) *name = *address;
    return true;
}

// Duplicates are found by the normalized address: "prn1" and "prn1:9100" are one printer, and the
// first name stays. New entries go at the end, so the positions that NetworkAddress counts by
// don't shift.
void AddPrinterEntry(std::string_view entry, std::vector<Device>* list) {
    std::string name, address;
    if (list->size() >= kMaxPrinters || !ParsePrinterEntry(entry, &name, &address)) return;
    for (const Device& d : *list)
        if (d.path == address) return;
    list->push_back({name, address});
}

// Text that reaches the limit counts as cut short, and its last line is dropped: "prn12" cut to
// "prn1" would still parse, as another printer. Without any newline nothing is kept.
void KeepWholeLines(std::string* text) {
    if (text->size() < kMaxPrintersFile) return;
    const std::size_t last = text->rfind('\n');
    text->resize(last == std::string::npos ? 0 : last);
}

void AddPrinterEntries(std::string_view text, char separator, std::vector<Device>* list) {
    while (!text.empty()) {
        std::size_t end = text.find(separator);
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Only line-separated text has comments, blank lines and a length limit; with other
        // separators each piece goes straight to the parser.
        if (separator == '\n') {
            std::size_t first = line.find_first_not_of(" \t\r");
            if (first == std::string_view::npos || line[first] == '#' || line.size() > kMaxPrinterLine) continue;
        }
        AddPrinterEntry(line, list);
    }
}

}  // namespace lqrxport
