// The virtual LQRX printer: reads the byte stream a host sends, keeps the
// printer's state (memory modules with graphics and forms, soft fonts, the
// settings) and turns every label format it completes into a printed label.
// Bytes it does not understand are noted with their offset and skipped;
// nothing is guessed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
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

struct SoftFont {
    int number = 0;
    bool has_header = false;
    int baseline = 0;
    int cell_width = 0;
    int cell_height = 0;
    int resolution = 0;  // from the header's extra data, 0 when not given
    std::map<int, Glyph> glyphs;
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

class Printer {
public:
    Printer();
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    // Bytes of the stream, in any pieces; complete records are read at once.
    void Feed(std::string_view bytes);
    // The stream has ended: what is left is reported as cut short.
    void Finish();

    // Label formats completed since the last call.
    std::vector<std::shared_ptr<const LabelFormat>> TakeLabels();

    // Everything not understood so far, in stream order.
    const std::vector<Note>& notes() const { return notes_; }
    // The graphics memory module 'A' or 'B' holds, by name.
    const std::map<std::string, std::shared_ptr<const Graphic>>& graphics(char module) const {
        return module == 'B' ? module_b_ : module_a_;
    }
    // The stored forms by name (each knows its module).
    const std::map<std::string, Form>& forms() const { return forms_; }
    // The soft fonts by number.
    const std::map<int, std::shared_ptr<SoftFont>>& fonts() const { return fonts_; }
    // The system settings now in force.
    const Settings& settings() const { return settings_; }
    // Bytes of the stream read to their end; what follows waits for more.
    std::size_t consumed() const { return base_; }
    // Label feeds (STX F) so far.
    int feeds() const { return feeds_; }

    // Largest record the printer waits for before giving up on it.
    static constexpr std::size_t kMaxPending = std::size_t(64) << 20;
    // Memory the modules hold, in picture pixels, all graphics together.
    static constexpr std::size_t kMaxStoredPixels = std::size_t(1) << 28;

private:
    struct PendingLabel;
    enum class Step { Done, NeedMore };
    // Forgets a label format read in part (its bytes are given up).
    void Abandon();
    Step ParseOne();
    Step ParseSystem(std::size_t at);
    Step ParseDownload(std::size_t at);
    Step ParseEscape(std::size_t at);
    Step ParseLabel(std::size_t at);
    void Note_(std::size_t offset, std::string text);
    void Consume(std::size_t n);
    void StoreGraphic(std::shared_ptr<Graphic> g);
    std::shared_ptr<SoftFont> FontForWrite(int number);

    std::string buf_;
    std::size_t pos_ = 0;   // read position in buf_
    std::size_t base_ = 0;  // stream offset of buf_[0]
    std::vector<Note> notes_;
    std::size_t notes_reported_ = 0;  // notes already handed to a label
    std::map<std::string, std::shared_ptr<const Graphic>> module_a_, module_b_;
    std::size_t stored_pixels_ = 0;
    std::map<std::string, Form> forms_;  // by name; module in the form
    std::map<int, std::shared_ptr<SoftFont>> fonts_;
    int font_number_ = -1;  // ESC *c#D
    int char_code_ = -1;    // ESC *c#E
    Settings settings_;
    int feeds_ = 0;
    std::vector<std::shared_ptr<const LabelFormat>> labels_;
    std::unique_ptr<PendingLabel> pending_;
};

}  // namespace lqrxemu
