/*
 * Turns the lines of a label format into fields and settings. Read walks the text line by line,
 * hands lines starting with 1 to 4 to ReadField, applies the others to the label or to the state
 * in force, and calls itself for a recalled form. State, counters and search hints live in the
 * reader, so a label cut short can be read on from the returned position with the same object.
 * Logic, mirror and terminator set inside a recalled form stay in force for the lines behind the
 * recall.
 */
#include "emulator/format_reader.h"

#include <algorithm>
#include <cstring>

namespace lqrxemu {
namespace {

// Bounds the recursion of Read: a recall passes depth + 1, so a form that recalls itself comes to
// an end.
constexpr int kMaxFormDepth = 8;
// A label reads at most this many recall lines and holds at most this many
// fields, however its forms recall one another.
constexpr int kMaxRecalls = 64;
constexpr std::size_t kMaxFields = 4096;

// A factor or bar width character: 0-9 as digits, then A for 10 upward.
int FactorValue(char c) {
    if (IsDigit(c)) return c - '0';
    // 'A' is 65, so 65 - 55 gives 10 and 'Z' gives 35; lower case letters give the same values.
    // Other characters give -1, which ReadField refuses.
    if (c >= 'A' && c <= 'Z') return c - 55;
    if (c >= 'a' && c <= 'z') return c - 87;
    return -1;
}

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ValidFieldType(std::string_view type) {
    // std::strchr also finds the closing null of its string, so the last test keeps a null byte
    // from passing as a type.
    if (type.size() == 3) return type[0] == 'W' && type[1] == '1' && std::strchr("Ddck", type[2]) && type[2];
    const char c = type[0];
    if (IsDigit(c) || c == ':' || c == ';' || c == 'X' || c == 'Y' || c == 'z' || c == 'u') return true;
    const char upper = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    return (upper >= 'A' && upper <= 'T') || upper == 'V';
}

}  // namespace

BodyResult FormatReader::Read(std::string_view text, std::size_t pos, std::size_t base, bool top, int depth,
                              const std::string& form) {
    BodyResult r;
    top_ = top;
    while (true) {
        if (pos >= text.size()) {
            r.end = top ? BodyEnd::NeedMore : BodyEnd::EndOfText;
            r.next = pos;
            return r;
        }
        const std::size_t line_offset = top ? base + pos : base;
        // next stays on the STX itself, so whoever reads on from there still finds it.
        if (top && text[pos] == kStx) {
            r.end = BodyEnd::Abandoned;
            r.next = pos;
            return r;
        }
        const bool field_line = text[pos] >= '1' && text[pos] <= '4';
        std::size_t cr;
        bool terminated = false;
        if (field_line && state_.terminator != 0) {
            // The data runs to the terminator byte, which the line end
            // follows; the search starts behind the record's head.
            const std::size_t head = pos + 1 < text.size() && text[pos + 1] == 'W' ? 17 : 15;
            const char terminator = char(state_.terminator);
            const std::size_t t = Find(text, std::string_view(&terminator, 1), std::min(text.size(), pos + head), pos, top, 0);
            // The terminator, CR and LF take three bytes; with fewer at hand the label's own line
            // waits for more.
            if (t == std::string_view::npos || t + 3 > text.size()) {
                if (top) return NeedMore(r, pos, std::min(t, Seen(text)), 0);
                if (t == std::string_view::npos) {
                    AddNote(line_offset, "field without its terminator byte");
                    return End(r, text.size());
                }
            }
            if (t + 3 > text.size() || text[t + 1] != '\r' || text[t + 2] != '\n') {
                const std::size_t nl = Find(text, "\r\n", t, pos, top, 1);
                if (nl == std::string_view::npos && top) return NeedMore(r, pos, t, Seen(text));
                AddNote(line_offset, "terminator byte not followed by the line end");
                // The field is dropped and its terminator with it; otherwise the next field would
                // be searched for the same byte.
                state_.terminator = 0;
                if (nl == std::string_view::npos) return End(r, text.size());
                pos = nl + 2;
                continue;
            }
            // The line keeps its terminator byte here; ReadField takes it off when told that the
            // line is terminated.
            cr = t + 1;
            terminated = true;
        } else {
            cr = Find(text, "\r\n", pos, pos, top, 0);
            if (cr == std::string_view::npos) {
                if (top) {
                    // A STX before any line end breaks the format off.
                    const std::size_t stx = Find(text, std::string_view(&kStx, 1), pos, pos, top, 1);
                    if (stx != std::string_view::npos) {
                        AddNote(line_offset, "line broken off: " + Preview(text.substr(pos, stx - pos)));
                        pos = stx;
                        continue;
                    }
                    return NeedMore(r, pos, Seen(text), Seen(text));
                }
                // The last line of a stored form may lack its line end.
                cr = text.size();
            }
        }
        const std::string_view line = text.substr(pos, cr - pos);
        const std::size_t next = std::min(text.size(), cr + 2);
        if (field_line) {
            ReadField(line, line_offset, terminated, form);
            // Going on here skips the reset of last_field_ at the loop's end, so a counting line
            // can still refer to this field. An empty line skips it too.
            pos = next;
            continue;
        }
        if (line.empty()) {
            pos = next;
            continue;
        }
        const char c = line[0];
        const std::string_view rest = line.substr(1);
        auto bad = [&] { AddNote(line_offset, "label line not understood: " + Preview(line)); };
        if (c == 'E' && rest.empty()) {
            if (top) {
                r.end = BodyEnd::Printed;
                r.next = next;
                return r;
            }
            AddNote(line_offset, "print line inside the stored form " + form + " ignored");
        } else if (c == 's' && rest.size() >= 2) {
            if (top) {
                r.end = BodyEnd::Stored;
                r.module = rest[0];
                r.form_name = std::string(rest.substr(1));
                r.store_line = pos;
                r.next = next;
                return r;
            }
            AddNote(line_offset, "store line inside the stored form " + form + " ignored");
        } else if (c == 'A' && (rest == "1" || rest == "2")) {
            state_.logic = rest == "1" ? Logic::Xor : Logic::Or;
        } else if (c == 'H' && rest.size() == 2 && AllDigits(rest)) {
            label_.settings.darkness = Number(rest);
        } else if (c == 'P' && rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z') {
            label_.settings.speed = rest[0];
        } else if (c == 'C' && rest.size() == 4 && AllDigits(rest)) {
            label_.settings.margin = Number(rest);
        } else if (c == 'z' && rest.empty()) {
            label_.settings.zero = true;
        } else if (c == 'r' && !rest.empty()) {
            const std::string name(rest);
            auto it = forms_.find(name);
            if (it == forms_.end()) {
                RecallNote(line_offset, "form " + name + " is not stored");
            } else if (depth >= kMaxFormDepth) {
                RecallNote(line_offset, "form " + name + " recalled too deep");
            } else if (++recalls_ > kMaxRecalls) {
                // The test for equality gives one note, on the 65th recall, and silence after it.
                if (recalls_ == kMaxRecalls + 1)
                    RecallNote(line_offset, "more than " + std::to_string(kMaxRecalls) +
                                                " forms recalled into one label: the others are left out");
            } else {
                label_.recalled.push_back(name);
                // The nested call shares state and label but sets top_ to false, so top_ must be
                // put back, or notes on the label's own following lines would be lost.
                Read(it->second.body, 0, line_offset, false, depth + 1, name);
                top_ = top;
            }
        } else if (c == 'D' && rest.size() >= 2 && AllDigits(rest)) {
            // D12 gives width 1 and height 2; D110 gives width 1 and height 10, with a note.
            label_.settings.dot_width = rest[0] - '0';
            label_.settings.dot_height = Number(rest.substr(1));
            if (rest.size() != 2) AddNote(line_offset, "size record with more than two digits: read as width " +
                                                      std::string(1, rest[0]) + ", height " + std::string(rest.substr(1)));
        } else if (c == 'M' && rest.empty()) {
            state_.mirror = !state_.mirror;
        } else if (c == 'T' && rest.size() == 2 && HexValue(rest[0]) >= 0 && HexValue(rest[1]) >= 0) {
            // T0D gives 0 * 16 + 13 = 13; T00 gives 0, which means no terminator.
            state_.terminator = HexValue(rest[0]) * 16 + HexValue(rest[1]);
        } else if ((c == '+' || c == '-' || c == '>' || c == '<') && rest.size() == 2 && AllDigits(rest)) {
            // ReadField sets last_field_ only once a field is stored, so a counting line behind a
            // field it refused does not change an earlier one.
            if (!last_field_ || label_.fields.empty()) {
                AddNote(line_offset, "counting line without a field before it");
            } else {
                label_.fields.back().count = c;
                label_.fields.back().step = Number(rest);
            }
        } else if (c == '^' && rest.size() == 2 && AllDigits(rest)) {
            label_.amount = Number(rest);
        } else if (c == 'Q' && rest.size() == 4 && AllDigits(rest)) {
            label_.quantity = Number(rest);
        } else if (c == ':' && rest.size() == 4 && AllDigits(rest)) {
            label_.settings.cut = Number(rest);
        } else {
            bad();
        }
        last_field_ = false;
        pos = next;
    }
}

void FormatReader::ReadField(std::string_view line, std::size_t offset, bool terminated, const std::string& form) {
    // A terminator serves one field only, so it is cleared first, even when the record is refused
    // below.
    state_.terminator = 0;
    last_field_ = false;
    if (label_.fields.size() >= kMaxFields) {
        if (!fields_full_) {
            RecallNote(offset, "more than " + std::to_string(kMaxFields) + " fields in one label: the others are left out");
            fields_full_ = true;
        }
        return;
    }
    Field f;
    f.offset = offset;
    f.rotation = line[0] - '0';
    const bool wide_type = line.size() > 1 && line[1] == 'W';
    const std::size_t head = wide_type ? 17 : 15;
    // The parts of the head are cut out by position below, so the length must be checked before
    // them.
    if (line.size() < head) {
        AddNote(offset, "field record shorter than its head: " + Preview(line));
        return;
    }
    f.type = std::string(line.substr(1, wide_type ? 3 : 1));
    // With a one-letter type the factors stand at 2 and 3, the size at 4 to 6, the row at 7 to 10,
    // the column at 11 to 14 and the data from 15 on; a three-letter type moves them all by two.
    const std::size_t k = wide_type ? 4 : 2;
    f.hfactor = FactorValue(line[k]);
    f.vfactor = FactorValue(line[k + 1]);
    f.size = std::string(line.substr(k + 2, 3));
    const std::string_view row = line.substr(k + 5, 4), col = line.substr(k + 9, 4);
    if (!ValidFieldType(f.type)) {
        AddNote(offset, "field type not understood: " + Preview(f.type));
        return;
    }
    if (f.hfactor < 0 || f.vfactor < 0 || !AllDigits(row) || !AllDigits(col)) {
        AddNote(offset, "field record head not understood: " + Preview(line.substr(0, head)));
        return;
    }
    f.row = Number(row);
    f.column = Number(col);
    // Read searched for the terminator from behind the head, so a terminated line has at least one
    // byte there and the subtraction stays at zero or above: 20 bytes with a head of 15 leave 4 of
    // data.
    f.data = std::string(line.substr(head, line.size() - head - (terminated ? 1 : 0)));
    f.mirrored = state_.mirror;
    f.logic = state_.logic;
    f.form = form;
    bytes_ += sizeof(Field) + f.data.size() + f.form.size();
    label_.fields.push_back(std::move(f));
    last_field_ = true;
}

}  // namespace lqrxemu
