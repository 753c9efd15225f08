// The PCL escape sequences of the stream: soft-font headers and character
// downloads into the printer's memory.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "emulator/printer.h"
#include "emulator/reading.h"

namespace lqrxemu {
namespace {

// What a soft font costs before its first glyph.
constexpr std::size_t kFontBytes = sizeof(SoftFont) + 256;

}  // namespace

// Hands out the font ready to be changed. A number met for the first time gets an empty font, and
// its fixed cost is added here, so the budget has to be checked before the call. A font that a
// label still holds is replaced in the table by a copy, and the label's own stays as it was. The
// caller holds the memory lock.
std::shared_ptr<SoftFont> Printer::FontForWrite(int number) {
    auto& slot = memory_->fonts[number];
    if (!slot) {
        slot = std::make_shared<SoftFont>();
        slot->number = number;
        memory_->font_bytes += kFontBytes;
    } else if (slot.use_count() > 1) {
        // Labels keep the font as it was; the copy shares its glyphs.
        slot = std::make_shared<SoftFont>(*slot);
    } else {
        // Changed in place: after whatever a label that held it did with it.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return slot;
}

Printer::Step Printer::ParseEscape(std::size_t at) {
    // ESC, a parameter character, a group character, then value and letter
    // pairs; an upper-case letter ends the command. W carries data bytes.
    // The pairs already applied are not read again when more bytes come.
    const std::size_t offset = base_ + at;
    if (at + 2 >= buf_.size()) return Step::NeedMore;
    const char param = buf_[at + 1], group = buf_[at + 2];
    // Only the ESC is dropped here; the bytes after it are read again as ordinary input.
    if (param < '!' || param > '/' || group < '`' || group > '~') {
        Note_(offset, "escape sequence not understood: " + Preview(std::string_view(buf_).substr(at, 3)));
        Consume(1);
        return Step::Done;
    }
    PrinterMemory& m = *memory_;
    // escape_resume_ counts from the ESC, so it stays right when Feed moves the rest of the buffer
    // to the front.
    std::size_t p = at + std::max<std::size_t>(3, escape_resume_);
    while (true) {
        // Saved at the start of each pair: when the data of a W is still on its way, the pairs
        // before it are neither applied nor noted twice.
        escape_resume_ = p - at;
        std::size_t v = p;
        if (v < buf_.size() && (buf_[v] == '+' || buf_[v] == '-')) ++v;
        // At most 16 characters of digits and points are taken. A seventeenth then stands where
        // the letter should be and ends the sequence as not understood.
        const std::size_t digits = v;
        while (v < buf_.size() && (IsDigit(buf_[v]) || buf_[v] == '.') && v - digits < 16) ++v;
        if (v >= buf_.size()) return Step::NeedMore;
        const char letter = buf_[v];
        const bool upper = letter >= '@' && letter <= '^', lower = letter >= '`' && letter <= '~';
        if (!upper && !lower) {
            Note_(offset, "escape sequence not understood: " + Preview(std::string_view(buf_).substr(at, v + 1 - at)));
            // The byte that broke the sequence stays in the buffer, as it may be an ESC or STX
            // that starts the next record.
            Consume(v - at);
            return Step::Done;
        }
        const std::string_view text(buf_.data() + digits, v - digits);
        // Nine digits at most keep the value below 2^31, so the casts to int further down lose
        // nothing.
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
                } else if (!m.fonts.contains(font_number_) && m.bytes() + kFontBytes > limits_.max_memory) {
                    Note_(offset, "memory full: soft font " + std::to_string(font_number_) + " is not stored");
                } else {
                    // A new header empties the font. The glyph bytes are taken off the total
                    // before clear(), which sets the map's own count to zero.
                    auto font = FontForWrite(font_number_);
                    m.font_bytes -= font->glyphs.bytes();
                    font->glyphs.clear();
                    font->has_header = true;
                    font->baseline = int16_t(Be16(data, 6));
                    font->cell_width = int16_t(Be16(data, 8));
                    font->cell_height = int16_t(Be16(data, 10));
                    // Low byte first, unlike the big-endian fields above: 0x2C 0x01 gives 300. A
                    // header shorter than 88 bytes leaves 0.
                    font->resolution = data.size() >= 88 ? (uint8_t(data[86]) | uint8_t(data[87]) << 8) : 0;
                    if (data[2] != 0) Note_(offset, "font header of a format other than bitmap");
                }
            } else if (param == '(' && group == 's') {
                auto it = m.fonts.find(font_number_);
                if (font_number_ < 0 || it == m.fonts.end() || !it->second->has_header) {
                    Note_(offset, "character data for a font without its header");
                } else if (char_code_ < 0 || char_code_ > 65535) {
                    Note_(offset, "character data without a character code");
                } else if (data.size() < 16 || data[0] != 4 || data[3] != 1) {
                    Note_(offset, "character " + std::to_string(char_code_) + ": descriptor not understood");
                } else if (data[1] != 0) {
                    Note_(offset, "character " + std::to_string(char_code_) + ": continuation blocks not supported");
                } else {
                    Glyph g;
                    g.left = int16_t(Be16(data, 6));
                    g.top = int16_t(Be16(data, 8));
                    g.width = uint16_t(Be16(data, 10));
                    g.height = uint16_t(Be16(data, 12));
                    g.advance_quarters = int16_t(Be16(data, 14));
                    // The length in data[2] counts from byte 2, so 14 puts the first row at byte
                    // 16.
                    const std::size_t start = 2 + std::size_t(uint8_t(data[2]));
                    // Rows are padded to whole bytes: 20 dots wide and 30 high needs 30 * 3 = 90
                    // bytes.
                    const std::size_t need = std::size_t(g.height) * ((g.width + 7) / 8);
                    const Glyph* old = it->second->glyphs.Find(char_code_);
                    const std::size_t freed = old ? old->rows.size() : 0;
                    // The first test has to come first: with start beyond the data, the unsigned
                    // subtraction in the second would wrap to a huge number.
                    if (start > data.size() || data.size() - start < need) {
                        Note_(offset, "character " + std::to_string(char_code_) + ": bitmap shorter than its size");
                    } else if (m.bytes() - freed + need + GlyphMap::kMostAdded > limits_.max_memory) {
                        Note_(offset, "memory full: character " + std::to_string(char_code_) + " of soft font " +
                                          std::to_string(font_number_) + " is not stored");
                    } else {
                        g.rows.assign(data.begin() + start, data.begin() + start + need);
                        // Fetched only after the checks passed, so a refused character does not
                        // cause a copy of a font that labels share.
                        GlyphMap& glyphs = FontForWrite(font_number_)->glyphs;
                        // Measured before and after Set, so the total follows both a replaced
                        // glyph and a page that had to be added.
                        const std::size_t before = glyphs.bytes();
                        glyphs.Set(char_code_, std::move(g));
                        m.font_bytes = m.font_bytes - before + glyphs.bytes();
                    }
                }
            } else {
                Note_(offset, "escape sequence with data not understood: " + Preview(std::string_view(buf_).substr(at, v + 1 - at)));
            }
        } else if (param == '*' && group == 'c' && key == 'D' && numeric) {
            // Font number and character code outlive the sequence, and later W data uses them. In
            // ESC *c5d65E the lower-case d selects font 5 and goes on, and the E selects character
            // 65 and ends the command.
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

}  // namespace lqrxemu
