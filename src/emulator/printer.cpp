#include "emulator/printer.h"

#include <algorithm>
#include <cstring>

#include "emulator/images.h"

namespace lqrxemu {
namespace {

constexpr char kStx = 0x02;
constexpr char kEsc = 0x1B;
constexpr int kMaxFormDepth = 8;
// A label reads at most this many recall lines and holds at most this many
// fields, however its forms recall one another.
constexpr int kMaxRecalls = 64;
constexpr std::size_t kMaxFields = 4096;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit);
}

// The value of a string of at most nine digits.
int Number(std::string_view s) {
    int v = 0;
    for (char c : s.substr(0, 9)) v = v * 10 + (c - '0');
    return v;
}

// A factor or bar width character: 0-9 as digits, then A for 10 upward.
int FactorValue(char c) {
    if (IsDigit(c)) return c - '0';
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

// A short, printable preview of bytes for notes.
std::string Preview(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < 24; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (bytes.size() > 24) out += "...";
    return out;
}

bool ValidFieldType(std::string_view type) {
    if (type.size() == 3) return type[0] == 'W' && type[1] == '1' && std::strchr("Ddck", type[2]) && type[2];
    const char c = type[0];
    if (IsDigit(c) || c == ':' || c == ';' || c == 'X' || c == 'Y' || c == 'z' || c == 'u') return true;
    const char upper = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    return (upper >= 'A' && upper <= 'T') || upper == 'V';
}

// Adds delta to the countable tail of text: the trailing digits for '+' and
// '-', the trailing letters and digits for '>' and '<', each position
// wrapping within its own range.
std::string AddToTail(std::string text, char op, long long delta) {
    if (op == '-' || op == '<') delta = -delta;
    const bool alnum = op == '>' || op == '<';
    long long carry = delta;
    for (std::size_t i = text.size(); i-- > 0 && carry != 0;) {
        char& c = text[i];
        int base, radix;
        if (IsDigit(c)) {
            base = '0';
            radix = 10;
        } else if (alnum && c >= 'A' && c <= 'Z') {
            base = 'A';
            radix = 26;
        } else if (alnum && c >= 'a' && c <= 'z') {
            base = 'a';
            radix = 26;
        } else {
            break;
        }
        long long v = (c - base) + carry;
        long long q = v / radix, r = v % radix;
        if (r < 0) {
            r += radix;
            --q;
        }
        c = char(base + r);
        carry = q;
    }
    return text;
}

struct BodyState {
    Logic logic = Logic::Or;
    bool mirror = false;
    int terminator = 0;
};

enum class BodyEnd { Printed, Stored, NeedMore, Abandoned, EndOfText };

struct BodyResult {
    BodyEnd end = BodyEnd::EndOfText;
    std::size_t next = 0;  // position behind the last line read
    char module = 'A';
    std::string form_name;
    std::size_t store_line = 0;  // where the store line starts
};

}  // namespace

std::string CountedData(const Field& field, int copy, int amount) {
    if (!field.count || field.step == 0 || copy <= 0) return field.data;
    const long long groups = copy / std::max(1, amount);
    return AddToTail(field.data, field.count, groups * field.step);
}

Printer::Printer() = default;

void Printer::Note_(std::size_t offset, std::string text) { notes_.push_back({offset, std::move(text)}); }

void Printer::Consume(std::size_t n) { pos_ = std::min(buf_.size(), pos_ + n); }

void Printer::Feed(std::string_view bytes) {
    buf_.append(bytes.data(), bytes.size());
    while (pos_ < buf_.size()) {
        if (ParseOne() == Step::Done) continue;
        if (buf_.size() - pos_ > kMaxPending) {
            Note_(base_ + pos_, "a record longer than the printer waits for: its first byte is skipped");
            Abandon();
            Consume(1);
            continue;
        }
        break;
    }
    buf_.erase(0, pos_);
    base_ += pos_;
    pos_ = 0;
}

void Printer::Finish() {
    while (pos_ < buf_.size()) {
        if (ParseOne() == Step::Done) continue;
        const std::string_view rest(buf_.data() + pos_, buf_.size() - pos_);
        const char* what = "a record";
        if (rest[0] == kEsc) {
            what = "a soft-font command";
        } else if (rest.size() >= 2 && rest[1] == 'L') {
            what = "a label format";
        } else if (rest.size() >= 2 && rest[1] == 'I') {
            what = "a graphic download";
        } else if (rest[0] == kStx) {
            what = "a system command";
        }
        Note_(base_ + pos_, std::string("the stream ends inside ") + what + " (" + std::to_string(rest.size()) +
                                " bytes not used)");
        Abandon();
        pos_ = buf_.size();
    }
    buf_.clear();
    base_ += pos_;
    pos_ = 0;
}

std::vector<std::shared_ptr<const LabelFormat>> Printer::TakeLabels() {
    std::vector<std::shared_ptr<const LabelFormat>> out;
    out.swap(labels_);
    return out;
}

Printer::Step Printer::ParseOne() {
    const char c = buf_[pos_];
    if (c == kStx) {
        if (pos_ + 1 >= buf_.size()) return Step::NeedMore;
        const char cmd = buf_[pos_ + 1];
        if (cmd == 'L') return ParseLabel(pos_);
        if (cmd == 'I') return ParseDownload(pos_);
        return ParseSystem(pos_);
    }
    if (c == kEsc) return ParseEscape(pos_);
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\0') {
        Consume(1);
        return Step::Done;
    }
    std::size_t end = pos_;
    while (end < buf_.size() && buf_[end] != kStx && buf_[end] != kEsc && buf_[end] != '\r' && buf_[end] != '\n')
        ++end;
    const std::string_view run(buf_.data() + pos_, end - pos_);
    Note_(base_ + pos_, std::to_string(run.size()) + " bytes not understood: " + Preview(run));
    Consume(run.size());
    return Step::Done;
}

Printer::Step Printer::ParseSystem(std::size_t at) {
    // A system command is one line; a STX or ESC before its line end means
    // the line was broken off.
    std::size_t cr = at + 1;
    while (cr < buf_.size() && buf_[cr] != '\r' && buf_[cr] != kStx && buf_[cr] != kEsc) ++cr;
    if (cr >= buf_.size() || (buf_[cr] == '\r' && cr + 1 >= buf_.size())) return Step::NeedMore;
    const std::size_t offset = base_ + at;
    const std::string_view cmd(buf_.data() + at + 1, cr - at - 1);
    if (buf_[cr] != '\r' || buf_[cr + 1] != '\n') {
        Note_(offset, "system command without its line end: " + Preview(cmd));
        Consume(cr - at);
        return Step::Done;
    }
    Consume(cr + 2 - at);
    auto bad = [&] { Note_(offset, "system command not understood: " + Preview(cmd)); };
    Settings& s = settings_;
    auto digits_after = [&](std::size_t prefix, std::size_t count) {
        return cmd.size() == prefix + count && AllDigits(cmd.substr(prefix));
    };
    if (cmd == "KI70" || cmd == "KI71") {
        s.transfer = cmd[3] - '0';
    } else if (cmd.starts_with("KI5") && digits_after(3, 2)) {
        s.gap = Number(cmd.substr(3));
    } else if (cmd.starts_with("KI9") && cmd.size() == 7) {
        s.serial = std::string(cmd.substr(3));
    } else if (cmd.starts_with("KW") && digits_after(2, 4)) {
        s.label_length = Number(cmd.substr(2));
    } else if (cmd.size() == 2 && cmd[0] == 'V' && IsDigit(cmd[1])) {
        s.cut_peel = cmd[1] - '0';
    } else if (cmd.starts_with("M") && digits_after(1, 4)) {
        s.max_length = Number(cmd.substr(1));
    } else if (cmd == "J" || cmd == "j") {
        s.pause = cmd[0];
    } else if (cmd == "qA" || cmd == "qB" || cmd == "qC") {
        // qA and qB clear one module, qC both.
        auto clear = [&](char module) {
            auto& graphics = module == 'A' ? module_a_ : module_b_;
            for (const auto& [name, g] : graphics) stored_pixels_ -= std::size_t(g->image.width) * g->image.height;
            graphics.clear();
            std::erase_if(forms_, [&](const auto& kv) { return kv.second.module == module; });
        };
        if (cmd[1] != 'B') clear('A');
        if (cmd[1] != 'A') clear('B');
    } else if (cmd.size() == 2 && cmd[0] == 'S' && cmd[1] >= 'A' && cmd[1] <= 'Z') {
        s.feed_speed = cmd[1];
    } else if (cmd.starts_with("f") && digits_after(1, 3)) {
        s.backfeed = Number(cmd.substr(1));
    } else if (cmd.starts_with("O") && digits_after(1, 4)) {
        s.start_position = Number(cmd.substr(1));
    } else if (cmd == "m") {
        s.unit = Unit::Metric;
    } else if (cmd == "n") {
        s.unit = Unit::Inch;
    } else if (cmd.starts_with("c") && digits_after(1, 4)) {
        s.sensor = 'c';
        s.continuous_length = Number(cmd.substr(1));
    } else if (cmd == "e" || cmd == "r") {
        s.sensor = cmd[0];
        s.continuous_length = 0;
    } else if (cmd == "F") {
        ++feeds_;
    } else if (cmd.size() >= 4 && cmd[0] == 'x' && (cmd[1] == 'A' || cmd[1] == 'B') && cmd[2] == 'G') {
        auto& graphics = cmd[1] == 'A' ? module_a_ : module_b_;
        auto it = graphics.find(std::string(cmd.substr(3)));
        if (it != graphics.end()) {
            stored_pixels_ -= std::size_t(it->second->image.width) * it->second->image.height;
            graphics.erase(it);
        }
    } else if (cmd == "XA" || cmd == "XB") {
        // Keeps the soft fonts downloaded so far; they stay in this printer anyway.
    } else {
        bad();
    }
    return Step::Done;
}

void Printer::StoreGraphic(std::shared_ptr<Graphic> g) {
    auto& graphics = g->module == 'A' ? module_a_ : module_b_;
    const std::size_t pixels = std::size_t(g->image.width) * g->image.height;
    auto it = graphics.find(g->name);
    std::size_t freed = 0;
    if (it != graphics.end()) freed = std::size_t(it->second->image.width) * it->second->image.height;
    if (stored_pixels_ - freed + pixels > kMaxStoredPixels) {
        Note_(g->offset, "memory full: graphic " + g->name + " is not stored");
        return;
    }
    stored_pixels_ = stored_pixels_ - freed + pixels;
    graphics[g->name] = std::move(g);
}

Printer::Step Printer::ParseDownload(std::size_t at) {
    // STX I, module, format, name, CR, then the picture.
    std::size_t cr = at + 2;
    while (cr < buf_.size() && buf_[cr] != '\r' && buf_[cr] != '\n' && buf_[cr] != kStx) ++cr;
    if (cr >= buf_.size()) return Step::NeedMore;
    const std::size_t offset = base_ + at;
    if (buf_[cr] != '\r' || cr < at + 5) {
        Note_(offset, "graphic download record not understood: " + Preview(std::string_view(buf_).substr(at + 1, cr - at - 1)));
        Consume(cr - at);
        return Step::Done;
    }
    auto g = std::make_shared<Graphic>();
    g->module = buf_[at + 2];
    g->format = buf_[at + 3];
    g->name = buf_.substr(at + 4, cr - at - 4);
    g->offset = offset;
    const std::string_view picture = std::string_view(buf_).substr(cr + 1);
    DecodedImage d = DecodeByFormat(g->format, picture);
    if (d.status == DecodedImage::NeedMore) return Step::NeedMore;
    if (d.status == DecodedImage::Bad) {
        Note_(offset, "graphic " + g->name + " not stored: " + d.error);
        Consume(cr + 1 - at + d.length);
        return Step::Done;
    }
    Consume(cr + 1 - at + d.length);
    if (g->module != 'A' && g->module != 'B') {
        Note_(offset, std::string("graphic ") + g->name + " for an unknown memory module " + Preview(std::string(1, g->module)));
        return Step::Done;
    }
    g->bytes = d.length;
    g->image = std::move(d.image);
    StoreGraphic(std::move(g));
    return Step::Done;
}

std::shared_ptr<SoftFont> Printer::FontForWrite(int number) {
    auto& slot = fonts_[number];
    if (!slot) {
        slot = std::make_shared<SoftFont>();
        slot->number = number;
    } else if (slot.use_count() > 1) {
        slot = std::make_shared<SoftFont>(*slot);  // labels keep the font as it was
    }
    return slot;
}

Printer::Step Printer::ParseEscape(std::size_t at) {
    // ESC, a parameter character, a group character, then value and letter
    // pairs; an upper-case letter ends the command. W carries data bytes.
    const std::size_t offset = base_ + at;
    if (at + 2 >= buf_.size()) return Step::NeedMore;
    const char param = buf_[at + 1], group = buf_[at + 2];
    if (param < '!' || param > '/' || group < '`' || group > '~') {
        Note_(offset, "escape sequence not understood: " + Preview(std::string_view(buf_).substr(at, 3)));
        Consume(1);
        return Step::Done;
    }
    std::size_t p = at + 3;
    while (true) {
        std::size_t v = p;
        if (v < buf_.size() && (buf_[v] == '+' || buf_[v] == '-')) ++v;
        const std::size_t digits = v;
        while (v < buf_.size() && (IsDigit(buf_[v]) || buf_[v] == '.') && v - digits < 16) ++v;
        if (v >= buf_.size()) return Step::NeedMore;
        const char letter = buf_[v];
        const bool upper = letter >= '@' && letter <= '^', lower = letter >= '`' && letter <= '~';
        if (!upper && !lower) {
            Note_(offset, "escape sequence not understood: " + Preview(std::string_view(buf_).substr(at, v + 1 - at)));
            Consume(v - at);
            return Step::Done;
        }
        const std::string_view text(buf_.data() + digits, v - digits);
        const bool numeric = AllDigits(text) && text.size() <= 9;
        const long value = numeric ? Number(text) : -1;
        const char key = char(upper ? letter : letter - 32);
        std::size_t after = v + 1;
        if (key == 'W') {
            if (!numeric || value > (1 << 20)) {
                Note_(offset, "soft-font data count out of range: " + Preview(text));
                Consume(after - at);
                return Step::Done;
            }
            if (buf_.size() - after < std::size_t(value)) return Step::NeedMore;
            const std::string_view data(buf_.data() + after, std::size_t(value));
            after += std::size_t(value);
            if (param == ')' && group == 's') {
                if (font_number_ < 0) {
                    Note_(offset, "font header without a font number");
                } else if (data.size() < 12) {
                    Note_(offset, "font header shorter than its descriptor");
                } else {
                    auto font = FontForWrite(font_number_);
                    auto be16 = [&](std::size_t i) {
                        return int16_t(uint16_t(uint8_t(data[i]) << 8 | uint8_t(data[i + 1])));
                    };
                    font->glyphs.clear();
                    font->has_header = true;
                    font->baseline = be16(6);
                    font->cell_width = be16(8);
                    font->cell_height = be16(10);
                    font->resolution = data.size() >= 88 ? (uint8_t(data[86]) | uint8_t(data[87]) << 8) : 0;
                    if (data[2] != 0) Note_(offset, "font header of a format other than bitmap");
                }
            } else if (param == '(' && group == 's') {
                auto it = fonts_.find(font_number_);
                if (font_number_ < 0 || it == fonts_.end() || !it->second->has_header) {
                    Note_(offset, "character data for a font without its header");
                } else if (char_code_ < 0 || char_code_ > 65535) {
                    Note_(offset, "character data without a character code");
                } else if (data.size() < 16 || data[0] != 4 || data[3] != 1) {
                    Note_(offset, "character " + std::to_string(char_code_) + ": descriptor not understood");
                } else if (data[1] != 0) {
                    Note_(offset, "character " + std::to_string(char_code_) + ": continuation blocks not supported");
                } else {
                    auto be16 = [&](std::size_t i) {
                        return int16_t(uint16_t(uint8_t(data[i]) << 8 | uint8_t(data[i + 1])));
                    };
                    Glyph g;
                    g.left = be16(6);
                    g.top = be16(8);
                    g.width = uint16_t(be16(10));
                    g.height = uint16_t(be16(12));
                    g.advance_quarters = be16(14);
                    const std::size_t start = 2 + std::size_t(uint8_t(data[2]));
                    const std::size_t need = std::size_t(g.height) * ((g.width + 7) / 8);
                    if (start > data.size() || data.size() - start < need) {
                        Note_(offset, "character " + std::to_string(char_code_) + ": bitmap shorter than its size");
                    } else {
                        g.rows.assign(data.begin() + start, data.begin() + start + need);
                        FontForWrite(font_number_)->glyphs[char_code_] = std::move(g);
                    }
                }
            } else {
                Note_(offset, "escape sequence with data not understood: " + Preview(std::string_view(buf_).substr(at, v + 1 - at)));
            }
        } else if (param == '*' && group == 'c' && key == 'D' && numeric) {
            font_number_ = int(value);
        } else if (param == '*' && group == 'c' && key == 'E' && numeric) {
            char_code_ = int(value);
        } else {
            Note_(offset, "escape sequence not understood: " + Preview(std::string_view(buf_).substr(at, v + 1 - at)));
        }
        p = after;
        if (upper) break;
    }
    Consume(p - at);
    return Step::Done;
}

namespace {

// Reads the lines of a label format (or of a stored form recalled into one)
// into the format. Notes are collected apart, since a format that is not yet
// complete is read again when more bytes arrive.
class FormatReader {
public:
    FormatReader(const std::map<std::string, Form>& forms, LabelFormat& label, std::vector<Note>& notes)
        : forms_(forms), label_(label), notes_(notes) {}

    // text: the bytes; base: stream offset of text[0] (for a form, every
    // note points at its recall line); top: the label's own lines.
    BodyResult Read(std::string_view text, std::size_t pos, std::size_t base, bool top, int depth,
                    const std::string& form) {
        BodyResult r;
        while (true) {
            if (pos >= text.size()) {
                r.end = top ? BodyEnd::NeedMore : BodyEnd::EndOfText;
                r.next = pos;
                return r;
            }
            const std::size_t line_offset = top ? base + pos : base;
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
                const std::size_t t = text.find(char(state_.terminator), std::min(text.size(), pos + head));
                if (t == std::string_view::npos || t + 3 > text.size()) {
                    if (top) return NeedMore(r, pos);
                    if (t == std::string_view::npos) {
                        AddNote(line_offset, "field without its terminator byte");
                        return End(r, text.size());
                    }
                }
                if (t + 3 > text.size() || text[t + 1] != '\r' || text[t + 2] != '\n') {
                    const std::size_t nl = text.find("\r\n", t);
                    if (nl == std::string_view::npos && top) return NeedMore(r, pos);
                    AddNote(line_offset, "terminator byte not followed by the line end");
                    state_.terminator = 0;
                    if (nl == std::string_view::npos) return End(r, text.size());
                    pos = nl + 2;
                    continue;
                }
                cr = t + 1;
                terminated = true;
            } else {
                cr = text.find("\r\n", pos);
                if (cr == std::string_view::npos) {
                    if (top) {
                        // A STX before any line end breaks the format off.
                        const std::size_t stx = text.find(kStx, pos);
                        if (stx != std::string_view::npos) {
                            AddNote(line_offset, "line broken off: " + Preview(text.substr(pos, stx - pos)));
                            pos = stx;
                            continue;
                        }
                        return NeedMore(r, pos);
                    }
                    cr = text.size();
                }
            }
            const std::string_view line = text.substr(pos, cr - pos);
            const std::size_t next = std::min(text.size(), cr + 2);
            if (field_line) {
                ReadField(line, line_offset, terminated, form);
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
                    AddNote(line_offset, "form " + name + " is not stored");
                } else if (depth >= kMaxFormDepth) {
                    AddNote(line_offset, "form " + name + " recalled too deep");
                } else if (++recalls_ > kMaxRecalls) {
                    if (recalls_ == kMaxRecalls + 1)
                        AddNote(line_offset, "more than " + std::to_string(kMaxRecalls) +
                                                 " forms recalled into one label: the others are left out");
                } else {
                    label_.recalled.push_back(name);
                    Read(it->second.body, 0, line_offset, false, depth + 1, name);
                }
            } else if (c == 'D' && rest.size() >= 2 && AllDigits(rest)) {
                label_.settings.dot_width = rest[0] - '0';
                label_.settings.dot_height = Number(rest.substr(1));
                if (rest.size() != 2) AddNote(line_offset, "size record with more than two digits: read as width " +
                                                          std::string(1, rest[0]) + ", height " + std::string(rest.substr(1)));
            } else if (c == 'M' && rest.empty()) {
                state_.mirror = !state_.mirror;
            } else if (c == 'T' && rest.size() == 2 && HexValue(rest[0]) >= 0 && HexValue(rest[1]) >= 0) {
                state_.terminator = HexValue(rest[0]) * 16 + HexValue(rest[1]);
            } else if ((c == '+' || c == '-' || c == '>' || c == '<') && rest.size() == 2 && AllDigits(rest)) {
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

private:
    // The lines before `pos` are read; reading goes on there.
    static BodyResult& NeedMore(BodyResult& r, std::size_t pos) {
        r.end = BodyEnd::NeedMore;
        r.next = pos;
        return r;
    }
    static BodyResult& End(BodyResult& r, std::size_t next) {
        r.end = BodyEnd::EndOfText;
        r.next = next;
        return r;
    }

    void AddNote(std::size_t offset, std::string text) { notes_.push_back({offset, std::move(text)}); }

    void ReadField(std::string_view line, std::size_t offset, bool terminated, const std::string& form) {
        state_.terminator = 0;
        last_field_ = false;
        if (label_.fields.size() >= kMaxFields) {
            if (!fields_full_) {
                AddNote(offset, "more than " + std::to_string(kMaxFields) + " fields in one label: the others are left out");
                fields_full_ = true;
            }
            return;
        }
        Field f;
        f.offset = offset;
        f.rotation = line[0] - '0';
        const bool wide_type = line.size() > 1 && line[1] == 'W';
        const std::size_t head = wide_type ? 17 : 15;
        if (line.size() < head) {
            AddNote(offset, "field record shorter than its head: " + Preview(line));
            return;
        }
        f.type = std::string(line.substr(1, wide_type ? 3 : 1));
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
        f.data = std::string(line.substr(head, line.size() - head - (terminated ? 1 : 0)));
        f.mirrored = state_.mirror;
        f.logic = state_.logic;
        f.form = form;
        label_.fields.push_back(std::move(f));
        last_field_ = true;
    }

    const std::map<std::string, Form>& forms_;
    LabelFormat& label_;
    std::vector<Note>& notes_;
    BodyState state_;
    bool last_field_ = false;
    int recalls_ = 0;
    bool fields_full_ = false;
};

}  // namespace

// A label format whose E line has not arrived: what is read of it so far,
// so that more bytes continue the reading instead of starting it again.
struct Printer::PendingLabel {
    PendingLabel(const std::map<std::string, Form>& forms, std::shared_ptr<LabelFormat> l)
        : label(std::move(l)), reader(forms, *label, notes) {}
    std::shared_ptr<LabelFormat> label;
    std::vector<Note> notes;
    FormatReader reader;
    std::size_t resume = 4;  // from the label's STX, where reading goes on
};

Printer::~Printer() = default;

void Printer::Abandon() { pending_.reset(); }

Printer::Step Printer::ParseLabel(std::size_t at) {
    const std::size_t offset = base_ + at;
    if (buf_.size() - at < 4) return Step::NeedMore;
    if (buf_[at + 2] != '\r' || buf_[at + 3] != '\n') {
        Note_(offset, "label start not followed by its line end");
        Consume(2);
        return Step::Done;
    }
    if (!pending_) {
        auto label = std::make_shared<LabelFormat>();
        label->offset = offset;
        label->settings = settings_;
        pending_ = std::make_unique<PendingLabel>(forms_, std::move(label));
    }
    PendingLabel& p = *pending_;
    const std::string_view text = std::string_view(buf_).substr(at);
    const BodyResult r = p.reader.Read(text, p.resume, offset, true, 0, "");
    if (r.end == BodyEnd::NeedMore || r.end == BodyEnd::EndOfText) {
        p.resume = r.next;
        return Step::NeedMore;
    }
    const std::unique_ptr<PendingLabel> done = std::move(pending_);
    std::shared_ptr<LabelFormat> label = done->label;
    const std::vector<Note>& notes = done->notes;
    switch (r.end) {
    case BodyEnd::NeedMore:
    case BodyEnd::EndOfText:
        return Step::NeedMore;
    case BodyEnd::Abandoned:
        notes_.insert(notes_.end(), notes.begin(), notes.end());
        Note_(offset, "label format broken off by a system command before its E line");
        Consume(r.next);
        return Step::Done;
    case BodyEnd::Stored: {
        notes_.insert(notes_.end(), notes.begin(), notes.end());
        if (r.module != 'A' && r.module != 'B') {
            Note_(offset, "form " + r.form_name + " for an unknown memory module");
        } else if (r.form_name.empty()) {
            Note_(offset, "store line without a form name");
        } else {
            Form form;
            form.module = r.module;
            form.name = r.form_name;
            form.body = buf_.substr(at + 4, r.store_line - 4);
            form.offset = offset;
            forms_[form.name] = std::move(form);
        }
        Consume(r.next);
        return Step::Done;
    }
    case BodyEnd::Printed:
        break;
    }
    notes_.insert(notes_.end(), notes.begin(), notes.end());
    Consume(r.next);
    label->end = base_ + pos_;
    // What the printer holds now is what this label prints with.
    label->settings.unit = settings_.unit;
    for (const Field& f : label->fields) {
        if (f.type == "Y") {
            auto it = module_a_.find(f.data);
            if (it != module_a_.end()) {
                label->graphics[f.data] = it->second;
            } else if ((it = module_b_.find(f.data)) != module_b_.end()) {
                label->graphics[f.data] = it->second;
            }
        } else if (f.type == "9" && AllDigits(f.size)) {
            auto it = fonts_.find(Number(f.size));
            if (it != fonts_.end()) label->fonts[it->first] = it->second;
        }
    }
    label->notes.assign(notes_.begin() + long(notes_reported_), notes_.end());
    notes_reported_ = notes_.size();
    labels_.push_back(std::move(label));
    return Step::Done;
}

}  // namespace lqrxemu
