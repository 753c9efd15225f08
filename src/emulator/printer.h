// The virtual LQRX printer: reads the byte stream a host sends, keeps the
// printer's state (memory modules with graphics and forms, soft fonts, the
// settings) and turns every label format it completes into a printed label.
// Bytes it does not understand are noted with their offset and skipped;
// nothing is guessed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/bitmap.h"

namespace lqrxemu {

struct Note {
    std::size_t offset = 0;  // of the first byte the note is about
    std::string text;
};

struct Graphic {
    char module = 'A';
    char format = 'P';
    std::string name;
    std::size_t offset = 0;  // of its download record
    std::size_t bytes = 0;   // of its picture
    Bitmap image;
};

struct Glyph {
    int left = 0;    // left offset of the bitmap in the cell
    int top = 0;     // rows from the bitmap's top down to the baseline
    int width = 0;
    int height = 0;
    int advance_quarters = 0;  // delta X in quarter dots
    std::vector<uint8_t> rows;  // height rows of (width + 7) / 8 bytes, most significant bit left, 1 black
    bool Dot(int x, int y) const { return (rows[std::size_t(y) * ((width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1; }
};

// The glyphs of a soft font by character code (0 to 65535), in pages of 256
// shared between the copies of the font: a copy costs one table of page
// pointers, a new glyph copies one page of glyph pointers, never a bitmap.
class GlyphMap {
public:
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::size_t count(int code) const { return Find(code) ? 1 : 0; }
    // The glyph for the code, nullptr when there is none.
    const Glyph* Find(int code) const;
    // Throws std::out_of_range when there is none.
    const Glyph& at(int code) const;
    void Set(int code, Glyph glyph);
    void clear();
    // Bytes the glyphs hold: their bitmaps, and the pages and records that
    // find them.
    std::size_t bytes() const { return bytes_ + count_ * kGlyphBytes + pages_used_ * sizeof(Page); }
    // What one more glyph may add to bytes() beside its bitmap.
    static constexpr std::size_t kMostAdded = 256 * sizeof(std::shared_ptr<const Glyph>) + 160;

private:
    using Page = std::array<std::shared_ptr<const Glyph>, 256>;
    // A glyph's record, its shared owner and its bitmap's header.
    static constexpr std::size_t kGlyphBytes = 160;
    static_assert(kMostAdded == sizeof(Page) + kGlyphBytes);
    std::array<std::shared_ptr<const Page>, 256> pages_{};
    std::size_t count_ = 0, bytes_ = 0, pages_used_ = 0;
};

struct SoftFont {
    int number = 0;
    bool has_header = false;
    int baseline = 0;
    int cell_width = 0;
    int cell_height = 0;
    int resolution = 0;  // from the header's extra data, 0 when not given
    GlyphMap glyphs;
};

enum class Unit { Dots, Inch, Metric };  // dots; hundredths of an inch (n); tenths of a millimetre (m)

// One field record of a label format as the printer read it.
struct Field {
    std::size_t offset = 0;
    int rotation = 1;
    std::string type;    // font or object character: "2", "9", "A", "X", "Y", "z", "u", or "W1D" and the like
    int hfactor = 1;     // horizontal factor or wide-bar width
    int vfactor = 1;     // vertical factor or narrow-bar width
    std::string size;    // the three-character size field
    int row = 0;         // y
    int column = 0;      // x
    std::string data;
    bool mirrored = false;
    Logic logic = Logic::Or;
    char count = 0;      // '+', '-', '>', '<' or 0
    int step = 0;
    std::string form;    // the stored form it came from, if recalled
};

// The label settings a format prints with; system settings are the
// printer's at the moment the format was completed.
struct Settings {
    Unit unit = Unit::Dots;
    int darkness = -1;          // H, -1 when not given
    char speed = 0;             // P
    char feed_speed = 0;        // STX S
    int backfeed = -1;          // STX f
    int gap = -1;               // STX KI5
    int start_position = -1;    // STX O, as sent (the host's value plus 220)
    int margin = 0;             // C, a column offset
    char sensor = 0;            // 'c', 'e', 'r'
    int continuous_length = 0;  // STX c, hundredths of an inch
    int label_length = 0;       // STX KW, hundredths of an inch
    int max_length = 0;         // STX M
    int transfer = -1;          // STX KI70 / KI71
    int cut_peel = -1;          // STX V
    char pause = 0;             // STX J / j
    std::string serial;         // STX KI9...
    bool zero = false;          // z
    int dot_width = 1;          // size record
    int dot_height = 1;
    int cut = 0;                // the cut record's count, 0 for none
};

struct LabelFormat {
    std::size_t offset = 0;   // of its STX L
    std::size_t end = 0;      // one past its E line
    Settings settings;
    std::vector<Field> fields;
    std::vector<std::string> recalled;  // form names
    int quantity = 1;
    int amount = 1;
    std::vector<Note> notes;  // what was not understood since the previous label
    std::size_t more_notes = 0;  // notes beyond those kept in `notes`
    // What the printer held when the label was completed.
    std::map<std::string, std::shared_ptr<const Graphic>> graphics;  // by name
    std::map<int, std::shared_ptr<const SoftFont>> fonts;
};

// A field's data on one copy: the counting line applied (copy / amount) times.
std::string CountedData(const Field& field, int copy, int amount);

struct Form {
    char module = 'A';
    std::string name;
    std::string body;  // the format's lines, from behind STX L CR LF to the store line
    std::size_t offset = 0;
};

// What a stream may cost the printer. Every limit holds per stream; the
// printer's memory (graphics, forms, soft fonts) holds at most max_memory
// bytes for all streams together.
struct Limits {
    // Bytes a stream may hold at once while it is read (the record waited
    // for, the label format being read, the labels not yet taken) and bytes
    // the printer's memory may hold. A stream past it is refused with a
    // note: the rest of it is not read.
    std::size_t max_memory = std::size_t(256) << 20;
    // Notes kept for the whole stream and for one label; the others are counted.
    std::size_t max_notes = 1000;
    std::size_t max_label_notes = 100;
};

// The printer's memory, which outlives streams: graphics in memory modules A
// and B, stored forms, soft fonts, the system settings and the feed count.
// Several streams may read into one memory at once; each record is applied
// under its lock.
struct PrinterMemory {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const Graphic>> module_a, module_b;
    std::size_t stored_pixels = 0;
    std::map<std::string, Form> forms;  // by name; module in the form
    std::size_t form_bytes = 0;
    std::map<int, std::shared_ptr<SoftFont>> fonts;
    std::size_t font_bytes = 0;  // the fonts now stored, with their glyphs
    // What the graphics and forms cost beside their pixels and bodies:
    // their names and records.
    std::size_t entry_bytes = 0;
    Settings settings;
    int feeds = 0;
    // Bytes the memory holds.
    std::size_t bytes() const { return stored_pixels + form_bytes + font_bytes + entry_bytes; }
};

// One stream read into a printer's memory: the records read in part, the
// label format being read, the notes and the labels completed belong to the
// stream; what the records store goes into the memory.
class Printer {
public:
    Printer();
    explicit Printer(std::shared_ptr<PrinterMemory> memory, Limits limits = {});
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    // Bytes of the stream, in any pieces; complete records are read at once.
    void Feed(std::string_view bytes);
    // The stream has ended: what is left is reported as cut short.
    void Finish();

    // Label formats completed since the last call.
    std::vector<std::shared_ptr<const LabelFormat>> TakeLabels();

    // What was not understood so far, in stream order: the first
    // Limits::max_notes notes; notes_dropped() counts the others.
    const std::vector<Note>& notes() const { return notes_; }
    std::size_t notes_dropped() const { return notes_dropped_; }
    // Notes made so far, those kept and those counted.
    std::size_t notes_made() const { return notes_.size() + notes_dropped_; }
    // Finish found the stream ended inside a record (one of the notes says so).
    bool ended_inside() const { return ended_inside_; }
    // The stream went past its memory budget, or sent a record longer
    // than kMaxPending other than a picture: nothing more of it is read.
    bool refused() const { return refused_; }
    // What the printer's memory holds now (copies, taken under its lock).
    // The graphics memory module 'A' or 'B' holds, by name.
    std::map<std::string, std::shared_ptr<const Graphic>> graphics(char module) const;
    // The stored forms by name (each knows its module).
    std::map<std::string, Form> forms() const;
    // The stored forms' names, each with its module: what forms() says
    // without a copy of their bodies.
    std::map<std::string, char> form_modules() const;
    // The soft fonts by number.
    std::map<int, std::shared_ptr<const SoftFont>> fonts() const;
    // The system settings now in force.
    Settings settings() const;
    // Label feeds (STX F) so far.
    int feeds() const;
    // Bytes of the stream read to their end; what follows waits for more.
    std::size_t consumed() const { return base_; }
    const std::shared_ptr<PrinterMemory>& memory() const { return memory_; }
    const Limits& limits() const { return limits_; }
    // Bytes looked through so far to find where records end: a record that
    // arrives in pieces is looked through once, not again with every piece.
    std::size_t looked_through() const { return looked_; }

    // Largest record the printer waits for, a picture aside, before it
    // refuses the stream.
    static constexpr std::size_t kMaxPending = std::size_t(64) << 20;
    // Memory the modules hold, in picture pixels, all graphics together.
    static constexpr std::size_t kMaxStoredPixels = std::size_t(1) << 28;

private:
    struct PendingLabel;
    struct PendingPicture;
    enum class Step { Done, NeedMore };
    // Forgets a record read in part (its bytes are given up).
    void Abandon();
    Step ParseOne();
    Step ParseSystem(std::size_t at);
    Step ParseDownload(std::size_t at);
    Step ContinuePicture();
    Step ParseEscape(std::size_t at);
    Step ParseLabel(std::size_t at);
    void Note_(std::size_t offset, std::string text);
    void Consume(std::size_t n);
    void StoreGraphic(std::shared_ptr<Graphic> g);
    std::shared_ptr<SoftFont> FontForWrite(int number);
    // Reads nothing more of the stream, noting why at the offset.
    void Refuse(std::size_t offset, std::size_t held);
    void Refuse(std::size_t offset, const std::string& why);
    std::size_t Held() const;

    std::shared_ptr<PrinterMemory> memory_;
    Limits limits_;
    std::string buf_;
    std::size_t pos_ = 0;   // read position in buf_
    std::size_t base_ = 0;  // stream offset of buf_[0]
    // How far past pos_ the record there was already looked through, and
    // where an escape sequence goes on (0: from its start).
    std::size_t scanned_ = 0, escape_resume_ = 0;
    std::size_t looked_ = 0;
    std::vector<Note> notes_;
    std::size_t notes_dropped_ = 0;
    std::vector<Note> label_notes_;  // since the previous label
    std::size_t label_notes_dropped_ = 0;
    int font_number_ = -1;  // ESC *c#D
    int char_code_ = -1;    // ESC *c#E
    bool refused_ = false;
    bool ended_inside_ = false;
    std::vector<std::shared_ptr<const LabelFormat>> labels_;
    std::size_t label_bytes_ = 0;  // of the labels not yet taken, roughly
    std::unique_ptr<PendingLabel> pending_;
    std::unique_ptr<PendingPicture> picture_;
};

}  // namespace lqrxemu
