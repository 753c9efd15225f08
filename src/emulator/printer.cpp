// The printer's stream: what it holds in memory, its system commands and
// downloads, and the label formats it completes.
#include "emulator/printer.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "emulator/format_reader.h"
#include "emulator/images.h"
#include "emulator/reading.h"

namespace lqrxemu {
namespace {

// What a stored graphic or form costs beside its pixels or body: its
// record and its name, kept as the key and in the record.
std::size_t EntryBytes(const std::string& name) { return 256 + 2 * name.size(); }

// Adds delta to the countable tail of text: the trailing digits for '+' and
// '-', the trailing letters and digits for '>' and '<', each position
// wrapping within its own range.
std::string AddToTail(std::string text, char op, long long delta) {
    // Counting down is adding a negative amount, so one loop serves both directions.
    if (op == '-' || op == '<') delta = -delta;
    const bool alnum = op == '>' || op == '<';
    long long carry = delta;
    // Works from the last character to the left and stops when nothing is carried. With '+' and 1,
    // "A09" becomes "A10", and "A99" becomes "A00" because the letter ends the tail. With '>' and
    // 1, "AZ9" becomes "BA0".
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
        // C++ division rounds toward zero, so a negative remainder is moved into range and one
        // more is borrowed from the left: "10" less 1 gives -1, thus digit 9 and a carry of -1,
        // and the result "09".
        if (r < 0) {
            r += radix;
            --q;
        }
        c = char(base + r);
        carry = q;
    }
    return text;
}

}  // namespace

// Gives the text a copy prints, with copies counted from 0. The count moves on once in every
// amount copies: "007" with step 5 and '+' at amount 2 prints as it is on copies 0 and 1 and as
// "012" on copies 2 and 3. An amount below 1 is taken as 1.
std::string CountedData(const Field& field, int copy, int amount) {
    if (!field.count || field.step == 0 || copy <= 0) return field.data;
    const long long groups = copy / std::max(1, amount);
    return AddToTail(field.data, field.count, groups * field.step);
}
// The high byte of the code picks the page and the low byte the slot: 0x1234 is slot 0x34 of page
// 0x12. Null means a code out of range, a page never made or an empty slot.
const Glyph* GlyphMap::Find(int code) const {
    if (code < 0 || code > 65535) return nullptr;
    const auto& page = pages_[std::size_t(code) >> 8];
    return page ? (*page)[std::size_t(code) & 255].get() : nullptr;
}

// For callers that know the glyph is there; a missing one throws, where Find returns null.
const Glyph& GlyphMap::at(int code) const {
    if (const Glyph* g = Find(code)) return *g;
    throw std::out_of_range("no glyph for character " + std::to_string(code));
}

// Stores or replaces one glyph. Copies of a font share their pages of 256 glyphs, and just the
// page written to is copied, so the other fonts go on seeing the old glyph. A code out of range is
// ignored.
void GlyphMap::Set(int code, Glyph glyph) {
    if (code < 0 || code > 65535) return;
    auto& page = pages_[std::size_t(code) >> 8];
    // A page no other copy of the font shares is changed in place (the
    // fence orders this after what the last other holder did with it).
    const bool alone = page && page.use_count() == 1;
    if (alone) std::atomic_thread_fence(std::memory_order_acquire);
    // Only a page that did not exist is counted; the copy of a shared page takes the place of the
    // one this map had.
    if (!page) ++pages_used_;
    std::shared_ptr<Page> mine = !page ? std::make_shared<Page>()
                                 : alone ? std::const_pointer_cast<Page>(page)
                                         : std::make_shared<Page>(*page);
    auto& slot = (*mine)[std::size_t(code) & 255];
    // A replaced glyph leaves the totals before the new one enters. Its memory goes when no other
    // page points to it.
    if (slot) {
        bytes_ -= slot->rows.size();
        --count_;
    }
    bytes_ += glyph.rows.size();
    ++count_;
    slot = std::make_shared<const Glyph>(std::move(glyph));
    page = std::move(mine);
}

void GlyphMap::clear() {
    // Lets go of this map's pages; copies of the font that share them keep theirs.
    pages_ = {};
    count_ = bytes_ = pages_used_ = 0;
}

// A graphic download whose picture has not all arrived.
struct Printer::PendingPicture {
    // scan is built from graphic->format, so graphic has to stay declared before it: members are
    // initialised in the order of their declaration.
    PendingPicture(std::shared_ptr<Graphic> g, std::size_t line, std::size_t max_pixels)
        : graphic(std::move(g)), header(line), scan(graphic->format, max_pixels) {}
    std::shared_ptr<Graphic> graphic;
    std::size_t header;  // bytes of the download line still in the buffer before the picture
    PictureScan scan;
    // Also tells Scan at which byte of the picture the buffer now begins.
    std::size_t dropped = 0;  // bytes of a refused picture given up
    bool noted = false;
};

Printer::Printer() : Printer(std::make_shared<PrinterMemory>()) {}

// Several printers may be given the same memory, which is why access to it goes through its mutex.
Printer::Printer(std::shared_ptr<PrinterMemory> memory, Limits limits)
    : memory_(std::move(memory)), limits_(limits) {}

// Returns a copy made under the lock, so it can be read while the printer goes on. The graphics
// themselves are shared, not copied. A letter other than 'B' gives module A.
std::map<std::string, std::shared_ptr<const Graphic>> Printer::graphics(char module) const {
    std::lock_guard lock(memory_->mutex);
    return module == 'B' ? memory_->module_b : memory_->module_a;
}

std::map<std::string, Form> Printer::forms() const {
    std::lock_guard lock(memory_->mutex);
    return memory_->forms;
}

std::map<std::string, char> Printer::form_modules() const {
    std::lock_guard lock(memory_->mutex);
    std::map<std::string, char> out;
    // The names come in sorted order, so the hint at the end makes each insertion constant time.
    for (const auto& [name, form] : memory_->forms) out.emplace_hint(out.end(), name, form.module);
    return out;
}

std::map<int, std::shared_ptr<const SoftFont>> Printer::fonts() const {
    std::lock_guard lock(memory_->mutex);
    // While the caller holds this map, the fonts have a second owner, and FontForWrite copies a
    // font before it changes it.
    return {memory_->fonts.begin(), memory_->fonts.end()};
}

Settings Printer::settings() const {
    std::lock_guard lock(memory_->mutex);
    return memory_->settings;
}

int Printer::feeds() const {
    std::lock_guard lock(memory_->mutex);
    return memory_->feeds;
}

// Files a note twice: in the list for the next label that prints and in the list of the whole
// stream. Each has its own limit, beyond which notes are just counted.
void Printer::Note_(std::size_t offset, std::string text) {
    Note note = MakeNote(offset, std::move(text));
    if (label_notes_.size() < limits_.max_label_notes) {
        label_notes_.push_back(note);
    } else {
        ++label_notes_dropped_;
    }
    if (notes_.size() < limits_.max_notes) {
        notes_.push_back(std::move(note));
    } else {
        ++notes_dropped_;
    }
}

// Marks n bytes as read without moving the buffer; Feed and Finish drop them later. The resume
// offsets belong to the record that ends here, so they start again at zero for the next.
void Printer::Consume(std::size_t n) {
    pos_ = std::min(buf_.size(), pos_ + n);
    scanned_ = escape_resume_ = 0;
}

void Printer::Refuse(std::size_t offset, std::size_t held) {
    Refuse(offset, "the stream needs " + std::to_string(held) + " bytes, more than its memory budget of " +
                       std::to_string(limits_.max_memory));
}

// Stops reading for good. The note is made first, then the unfinished record and the buffer are
// released, with shrink_to_fit to return the memory as well. Labels already completed stay in
// labels_ and can still be taken.
void Printer::Refuse(std::size_t offset, const std::string& why) {
    Note_(offset, why + ": the rest of it is not read");
    Abandon();
    refused_ = true;
    base_ += buf_.size();
    buf_.clear();
    buf_.shrink_to_fit();
    pos_ = 0;
}

void Printer::Feed(std::string_view bytes) {
    if (refused_) {
        // Skipped bytes still count, so that base_ remains the position in the stream.
        base_ += bytes.size();
        return;
    }
    // Records are read until one needs more bytes, and what is left of it waits at the front of
    // the buffer for the next call.
    buf_.append(bytes.data(), bytes.size());
    while (pos_ < buf_.size()) {
        if (ParseOne() == Step::Done) {
            // Completed labels count until TakeLabels collects them, so a caller that feeds much
            // without taking any runs into the budget.
            if (label_bytes_ > limits_.max_memory) return Refuse(base_ + pos_, label_bytes_);
            continue;
        }
        if (Held() > limits_.max_memory) return Refuse(base_ + pos_, Held());
        // A picture's length is known: it is waited for within the budget.
        // Any other record's end is not, and what follows its start may be
        // its data: none of it is read as commands.
        if (!picture_ && buf_.size() - pos_ > kMaxPending)
            return Refuse(base_ + pos_, "a record longer than the " + std::to_string(kMaxPending) +
                                            " bytes the printer waits for");
        break;
    }
    // Erased once a call instead of after each record, which would move the rest of the buffer
    // every time. base_ grows by the same amount, so base_ plus an index is still the stream
    // offset.
    buf_.erase(0, pos_);
    base_ += pos_;
    pos_ = 0;
}

void Printer::Finish() {
    // picture_ is tested as well, because a picture refused for its size may have given up all its
    // bytes and left an empty buffer.
    while (!refused_ && (pos_ < buf_.size() || picture_)) {
        if (ParseOne() == Step::Done) continue;
        const std::string_view rest(buf_.data() + pos_, buf_.size() - pos_);
        const char* what = "a record";
        std::size_t offset = base_ + pos_;
        // Tested before rest[0], which does not exist when the buffer is empty. The offset is that
        // of the download's STX, so bytes already given up are counted as not used.
        if (picture_) {
            what = "a graphic download";
            offset = picture_->graphic->offset;
        } else if (rest[0] == kEsc) {
            what = "a soft-font command";
        } else if (rest.size() >= 2 && rest[1] == 'L') {
            what = "a label format";
        } else if (rest.size() >= 2 && rest[1] == 'I') {
            what = "a graphic download";
        } else if (rest[0] == kStx) {
            what = "a system command";
        }
        Note_(offset, std::string("the stream ends inside ") + what + " (" +
                          std::to_string(base_ + buf_.size() - offset) + " bytes not used)");
        ended_inside_ = true;
        // Clearing the unfinished record and moving pos_ to the end makes the loop condition
        // false.
        Abandon();
        pos_ = buf_.size();
    }
    base_ += buf_.size();
    buf_.clear();
    pos_ = 0;
}

std::vector<std::shared_ptr<const LabelFormat>> Printer::TakeLabels() {
    std::vector<std::shared_ptr<const LabelFormat>> out;
    // The labels change owner without a copy, and their share of the budget is free again.
    out.swap(labels_);
    label_bytes_ = 0;
    return out;
}

Printer::Step Printer::ParseOne() {
    // Comes first, as the bytes that follow are picture data, even where they look like STX or
    // ESC.
    if (picture_) return ContinuePicture();
    const char c = buf_[pos_];
    if (c == kStx) {
        if (pos_ + 1 >= buf_.size()) return Step::NeedMore;
        const char cmd = buf_[pos_ + 1];
        if (cmd == 'I') return ParseDownload(pos_);  // decodes outside the lock
        // Held for the whole command, so ParseLabel, ParseSystem and ParseEscape use the memory
        // without locking it themselves.
        std::lock_guard lock(memory_->mutex);
        if (cmd == 'L') return ParseLabel(pos_);
        return ParseSystem(pos_);
    }
    if (c == kEsc) {
        std::lock_guard lock(memory_->mutex);
        return ParseEscape(pos_);
    }
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\0') {
        Consume(1);
        return Step::Done;
    }
    // Takes everything up to the next line end, STX or ESC as one note. The first byte is none of
    // these, so the run is never empty and reading moves on. It does not wait for more input: a
    // run split over two calls of Feed gives two notes.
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
    // the line was broken off. A line read in part is looked through again
    // only from where the last look stopped.
    std::size_t cr = at + std::max<std::size_t>(1, scanned_);
    const std::size_t from = cr;
    while (cr < buf_.size() && buf_[cr] != '\r' && buf_[cr] != kStx && buf_[cr] != kEsc) ++cr;
    looked_ += cr - from;
    // A CR at the very end is not enough, since the LF after it decides whether the line is whole.
    // scanned_ then points at the CR, which is looked at again.
    if (cr >= buf_.size() || (buf_[cr] == '\r' && cr + 1 >= buf_.size())) {
        scanned_ = cr - at;
        return Step::NeedMore;
    }
    const std::size_t offset = base_ + at;
    const std::string_view cmd(buf_.data() + at + 1, cr - at - 1);
    if (buf_[cr] != '\r' || buf_[cr + 1] != '\n') {
        Note_(offset, "system command without its line end: " + Preview(cmd));
        // Stops before the byte that broke the line, so a STX or ESC there starts its own record.
        Consume(cr - at);
        return Step::Done;
    }
    const std::string command(cmd);
    Consume(cr + 2 - at);
    auto bad = [&] { Note_(offset, "system command not understood: " + Preview(command)); };
    PrinterMemory& m = *memory_;
    Settings& s = m.settings;
    const std::string_view c = command;
    // Asks for an exact length: KI5 takes two digits, so "KI503" sets the gap to 3 while "KI53" is
    // noted as not understood.
    auto digits_after = [&](std::size_t prefix, std::size_t count) {
        return c.size() == prefix + count && AllDigits(c.substr(prefix));
    };
    if (c == "KI70" || c == "KI71") {
        s.transfer = c[3] - '0';
    } else if (c.starts_with("KI5") && digits_after(3, 2)) {
        s.gap = Number(c.substr(3));
    } else if (c.starts_with("KI9") && c.size() == 7) {
        s.serial = std::string(c.substr(3));
    } else if (c.starts_with("KW") && digits_after(2, 4)) {
        s.label_length = Number(c.substr(2));
    } else if (c.size() == 2 && c[0] == 'V' && IsDigit(c[1])) {
        s.cut_peel = c[1] - '0';
    } else if (c.starts_with("M") && digits_after(1, 4)) {
        s.max_length = Number(c.substr(1));
    } else if (c == "J" || c == "j") {
        s.pause = c[0];
    } else if (c == "qA" || c == "qB" || c == "qC") {
        // qA and qB clear one module, qC both.
        auto clear = [&](char module) {
            auto& graphics = module == 'A' ? m.module_a : m.module_b;
            for (const auto& [name, g] : graphics) {
                // The totals are brought down entry by entry while the sizes can still be read, as
                // the budget checks rely on them.
                m.stored_pixels -= std::size_t(g->image.width) * g->image.height;
                m.entry_bytes -= EntryBytes(name);
            }
            graphics.clear();
            // erase_if calls the test once for each form, so the subtractions inside it are made
            // once too.
            std::erase_if(m.forms, [&](const auto& kv) {
                if (kv.second.module != module) return false;
                m.form_bytes -= kv.second.body.size();
                m.entry_bytes -= EntryBytes(kv.first);
                return true;
            });
        };
        if (c[1] != 'B') clear('A');
        if (c[1] != 'A') clear('B');
    } else if (c.size() == 2 && c[0] == 'S' && c[1] >= 'A' && c[1] <= 'Z') {
        s.feed_speed = c[1];
    } else if (c.starts_with("f") && digits_after(1, 3)) {
        s.backfeed = Number(c.substr(1));
    } else if (c.starts_with("O") && digits_after(1, 4)) {
        s.start_position = Number(c.substr(1));
    } else if (c == "m") {
        s.unit = Unit::Metric;
    } else if (c == "n") {
        s.unit = Unit::Inch;
    } else if (c.starts_with("c") && digits_after(1, 4)) {
        s.sensor = 'c';
        s.continuous_length = Number(c.substr(1));
    } else if (c == "e" || c == "r") {
        s.sensor = c[0];
        // A length belongs to the 'c' sensor alone, so the other two set it back to zero.
        s.continuous_length = 0;
    } else if (c == "F") {
        ++m.feeds;
    } else if (c.size() >= 4 && c[0] == 'x' && (c[1] == 'A' || c[1] == 'B') && c[2] == 'G') {
        auto& graphics = c[1] == 'A' ? m.module_a : m.module_b;
        auto it = graphics.find(std::string(c.substr(3)));
        // Deleting a name that is not stored is accepted without a note.
        if (it != graphics.end()) {
            // Both sums are taken from the entry before erase makes the iterator invalid.
            m.stored_pixels -= std::size_t(it->second->image.width) * it->second->image.height;
            m.entry_bytes -= EntryBytes(it->first);
            graphics.erase(it);
        }
    } else if (c == "XA" || c == "XB") {
        // Keeps the soft fonts downloaded so far; they stay in this printer anyway.
    } else {
        bad();
    }
    return Step::Done;
}

// Takes the lock itself, so it must be called without it; ContinuePicture does so after decoding.
void Printer::StoreGraphic(std::shared_ptr<Graphic> g) {
    std::lock_guard lock(memory_->mutex);
    PrinterMemory& m = *memory_;
    auto& graphics = g->module == 'A' ? m.module_a : m.module_b;
    const std::size_t pixels = std::size_t(g->image.width) * g->image.height;
    auto it = graphics.find(g->name);
    std::size_t freed = 0, entry = EntryBytes(g->name);
    // A graphic of the same name is replaced: its pixels are given back and its entry is already
    // paid for. Storing 1500 pixels over 1000 raises the total by 500.
    if (it != graphics.end()) {
        freed = std::size_t(it->second->image.width) * it->second->image.height;
        entry = 0;
    }
    if (m.stored_pixels - freed + pixels > kMaxStoredPixels ||
        m.bytes() - freed + pixels + entry > limits_.max_memory) {
        Note_(g->offset, "memory full: graphic " + g->name + " is not stored");
        return;
    }
    m.stored_pixels = m.stored_pixels - freed + pixels;
    m.entry_bytes += entry;
    // Labels that hold the old graphic keep it; the table just points to the new one.
    graphics[g->name] = std::move(g);
}

// Reads the line before a picture and hands over to ContinuePicture. Nothing is consumed yet, so
// the line stays in the buffer until the picture is complete or refused.
Printer::Step Printer::ParseDownload(std::size_t at) {
    // STX I, module, format, name, CR, then the picture.
    std::size_t cr = at + std::max<std::size_t>(2, scanned_);
    const std::size_t from = cr;
    while (cr < buf_.size() && buf_[cr] != '\r' && buf_[cr] != '\n' && buf_[cr] != kStx) ++cr;
    looked_ += cr - from;
    if (cr >= buf_.size()) {
        scanned_ = cr - at;
        return Step::NeedMore;
    }
    const std::size_t offset = base_ + at;
    // The name starts at at + 4, so a CR before at + 5 would leave it empty.
    if (buf_[cr] != '\r' || cr < at + 5) {
        Note_(offset, "graphic download record not understood: " + Preview(std::string_view(buf_).substr(at + 1, cr - at - 1)));
        Consume(cr - at);
        return Step::Done;
    }
    auto g = std::make_shared<Graphic>();
    // Not checked here: even for an unknown module the picture's end must be found, or its bytes
    // would be read as commands.
    g->module = buf_[at + 2];
    g->format = buf_[at + 3];
    g->name = buf_.substr(at + 4, cr - at - 4);
    g->offset = offset;
    // Decoding holds the picture's bytes, its scan lines and its image.
    const std::size_t max_pixels = limits_.max_memory / 3;
    picture_ = std::make_unique<PendingPicture>(std::move(g), cr + 1 - at, max_pixels);
    return ContinuePicture();
}

// Called again for every piece that arrives. The scan finds the end of the picture first, and the
// decoder runs once, on the whole of it. It works without the memory lock, so other users of the
// memory do not wait for the decoding.
Printer::Step Printer::ContinuePicture() {
    PendingPicture& p = *picture_;
    // substr throws for a start beyond the end, which the min prevents.
    const std::string_view bytes = std::string_view(buf_).substr(std::min(buf_.size(), pos_ + p.header));
    const std::size_t before = p.scan.looked();
    const PictureScan::Status status = p.scan.Scan(bytes, p.dropped);
    looked_ += p.scan.looked() - before;
    const Graphic& g = *p.graphic;
    // Noted as soon as the size is known, and once, though the bytes may take many more calls to
    // pass.
    if (p.scan.too_large() && !p.noted) {
        Note_(g.offset, "graphic " + g.name + " not stored: " + p.scan.error());
        p.noted = true;
    }
    if (status == PictureScan::NeedMore) {
        if (p.scan.too_large()) {
            // Nothing of a refused picture is kept: what was looked
            // through is given up.
            const std::size_t drop = std::min(p.scan.position() - p.dropped, bytes.size());
            // With position 5000 and 3000 given up before, 2000 more bytes go now, or fewer if the
            // buffer holds fewer.
            Consume(p.header + drop);
            // The download line left with the first drop; counting it again would skip bytes of
            // the picture.
            p.header = 0;
            p.dropped += drop;
        }
        // A picture of acceptable size stays whole in the buffer, as the decoder needs all of it
        // at once.
        return Step::NeedMore;
    }
    if (status == PictureScan::Bad) {
        // Its end is not known; what was read as its picture is not read
        // again as commands.
        if (!p.noted) Note_(g.offset, "graphic " + g.name + " not stored: " + p.scan.error());
        Consume(p.header + (p.scan.position() - p.dropped));
        picture_.reset();
        return Step::Done;
    }
    if (p.scan.too_large()) {
        Consume(p.header + (p.scan.length() - p.dropped));
        picture_.reset();
        return Step::Done;
    }
    // bytes is a view into buf_, so the decoding has to finish before anything changes the buffer.
    DecodedImage d = DecodeByFormat(g.format, bytes.substr(0, p.scan.length()));
    const std::size_t header = p.header;
    // Taken out before the reset, which destroys what p and g refer to; neither may be used below.
    std::shared_ptr<Graphic> graphic = std::move(p.graphic);
    picture_.reset();
    if (d.status != DecodedImage::Ok) {
        Note_(graphic->offset, "graphic " + graphic->name + " not stored: " + d.error);
        Consume(header + d.length);
        return Step::Done;
    }
    Consume(header + d.length);
    if (graphic->module != 'A' && graphic->module != 'B') {
        Note_(graphic->offset, std::string("graphic ") + graphic->name + " for an unknown memory module " +
                                   Preview(std::string(1, graphic->module)));
        return Step::Done;
    }
    graphic->bytes = d.length;
    graphic->image = std::move(d.image);
    StoreGraphic(std::move(graphic));
    return Step::Done;
}

// A label format whose E line has not arrived: what is read of it so far,
// so that more bytes continue the reading instead of starting it again.
struct Printer::PendingLabel {
    // The reader is built from *label and notes, so both have to be declared before it.
    PendingLabel(const std::map<std::string, Form>& forms, std::shared_ptr<LabelFormat> l, std::size_t max_notes,
                 std::size_t& looked)
        : label(std::move(l)), reader(forms, *label, notes, max_notes, looked) {}
    std::shared_ptr<LabelFormat> label;
    std::vector<Note> notes;
    FormatReader reader;
    std::size_t resume = 4;  // from the label's STX, where reading goes on
};

// Defined here, where PendingPicture and PendingLabel are complete types, as their unique_ptr
// members need for deleting them.
Printer::~Printer() = default;

void Printer::Abandon() {
    pending_.reset();
    picture_.reset();
    scanned_ = escape_resume_ = 0;
}

// What counts against the memory budget of one stream: bytes not yet read, labels not yet taken
// and the format being read.
std::size_t Printer::Held() const {
    return buf_.size() - pos_ + label_bytes_ + (pending_ ? pending_->reader.bytes() : 0);
}

Printer::Step Printer::ParseLabel(std::size_t at) {
    const std::size_t offset = base_ + at;
    // The start is STX, L, CR and LF, the four bytes that resume skips at first.
    if (buf_.size() - at < 4) return Step::NeedMore;
    if (buf_[at + 2] != '\r' || buf_[at + 3] != '\n') {
        Note_(offset, "label start not followed by its line end");
        // Drops STX and L alone; what follows is read as new input.
        Consume(2);
        return Step::Done;
    }
    PrinterMemory& m = *memory_;
    if (!pending_) {
        auto label = std::make_shared<LabelFormat>();
        label->offset = offset;
        // The settings are copied when the format begins, so a system command sent before it
        // applies.
        label->settings = m.settings;
        pending_ = std::make_unique<PendingLabel>(m.forms, std::move(label), limits_.max_label_notes, looked_);
    }
    PendingLabel& p = *pending_;
    const std::string_view text = std::string_view(buf_).substr(at);
    const BodyResult r = p.reader.Read(text, p.resume, offset, true, 0, "");
    if (r.end == BodyEnd::NeedMore || r.end == BodyEnd::EndOfText) {
        // Counted from the label's STX, so it holds when the buffer moves.
        p.resume = r.next;
        return Step::NeedMore;
    }
    // Taken out of pending_, so the next label starts afresh on every path below, while the reader
    // stays alive for its counts.
    const std::unique_ptr<PendingLabel> done = std::move(pending_);
    std::shared_ptr<LabelFormat> label = done->label;
    // The format's own notes come before what its end brings.
    for (const Note& n : done->notes) Note_(n.offset, n.text);
    // The reader kept its own limit, and the notes it dropped never reached Note_, so they are
    // added to both counts.
    notes_dropped_ += done->reader.dropped();
    label_notes_dropped_ += done->reader.dropped();
    switch (r.end) {
    case BodyEnd::NeedMore:
    case BodyEnd::EndOfText:
        return Step::NeedMore;
    case BodyEnd::Abandoned:
        Note_(offset, "label format broken off by a system command before its E line");
        Consume(r.next);
        return Step::Done;
    case BodyEnd::Stored: {
        if (r.module != 'A' && r.module != 'B') {
            Note_(offset, "form " + r.form_name + " for an unknown memory module");
        } else if (r.form_name.empty()) {
            Note_(offset, "store line without a form name");
        } else {
            Form form;
            form.module = r.module;
            form.name = r.form_name;
            // The body begins after the four start bytes and ends before the store line: with the
            // store line at 40, it is 36 bytes.
            form.body = buf_.substr(at + 4, r.store_line - 4);
            form.offset = offset;
            auto it = m.forms.find(form.name);
            // Forms of both modules share one table by name, so storing a name again replaces the
            // form even when its module differs.
            const std::size_t freed = it != m.forms.end() ? it->second.body.size() : 0;
            const std::size_t entry = it != m.forms.end() ? 0 : EntryBytes(form.name);
            if (m.bytes() - freed + form.body.size() + entry > limits_.max_memory) {
                Note_(offset, "memory full: form " + form.name + " is not stored");
            } else {
                m.form_bytes = m.form_bytes - freed + form.body.size();
                m.entry_bytes += entry;
                m.forms[form.name] = std::move(form);
            }
        }
        // A form that was not stored is consumed as well, so its lines are not read as commands.
        Consume(r.next);
        return Step::Done;
    }
    case BodyEnd::Printed:
        break;
    }
    // Must come before the next line, where pos_ gives the position just after the label.
    Consume(r.next);
    label->end = base_ + pos_;
    // What the printer holds now is what this label prints with.
    label->settings.unit = m.settings.unit;
    for (const Field& f : label->fields) {
        // The label keeps its own pointers, so it draws the same when a graphic is later deleted
        // or replaced. Module A is searched before B, and a name found in neither is left out.
        if (f.type == "Y") {
            auto it = m.module_a.find(f.data);
            if (it != m.module_a.end()) {
                label->graphics[f.data] = it->second;
            } else if ((it = m.module_b.find(f.data)) != m.module_b.end()) {
                label->graphics[f.data] = it->second;
            }
        } else if (f.type == "9" && AllDigits(f.size)) {
            auto it = m.fonts.find(Number(f.size));
            // This second owner is what makes FontForWrite copy the font on its next change.
            if (it != m.fonts.end()) label->fonts[it->first] = it->second;
        }
    }
    // Takes the notes made since the last printed label, including those of commands and downloads
    // in between. The list is cleared because a moved-from vector need not be empty.
    label->notes = std::move(label_notes_);
    label->more_notes = label_notes_dropped_;
    label_notes_.clear();
    label_notes_dropped_ = 0;
    // An estimate of what the label holds, which Feed compares with the budget once this record is
    // done.
    label_bytes_ += sizeof(LabelFormat) + done->reader.bytes() + label->notes.size() * sizeof(Note);
    labels_.push_back(std::move(label));
    return Step::Done;
}

}  // namespace lqrxemu
