// The reader of label formats: the lines of a format, and of the stored
// forms it recalls, into the format's fields and settings.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/printer.h"
#include "emulator/reading.h"

namespace lqrxemu {

// What the lines read so far leave in force for the lines after them.
struct BodyState {
    Logic logic = Logic::Or;
    bool mirror = false;
    int terminator = 0;
};

// How a reading ended: at the print line, at the store line, short of
// either (more bytes wanted), broken off by a system command, or at the end
// of a recalled form.
enum class BodyEnd { Printed, Stored, NeedMore, Abandoned, EndOfText };

struct BodyResult {
    BodyEnd end = BodyEnd::EndOfText;
    std::size_t next = 0;  // position behind the last line read
    char module = 'A';
    std::string form_name;
    std::size_t store_line = 0;  // where the store line starts
};

// Reads the lines of a label format (or of a stored form recalled into one)
// into the format. Notes are collected apart, since a format broken off
// reports them before its own. A stored form's lines were noted when it was
// stored: read again for a recall, only what the recall itself meets is
// noted (a form missing, recalls too deep or too many, fields too many).
class FormatReader {
public:
    FormatReader(const std::map<std::string, Form>& forms, LabelFormat& label, std::vector<Note>& notes,
                 std::size_t max_notes, std::size_t& looked)
        : forms_(forms), label_(label), notes_(notes), max_notes_(max_notes), looked_(looked) {}
    // Notes beyond the kept ones.
    std::size_t dropped() const { return dropped_; }
    // Bytes the fields read so far hold, roughly.
    std::size_t bytes() const { return bytes_; }

    // text: the bytes; base: stream offset of text[0] (for a form, every
    // note points at its recall line); top: the label's own lines.
    BodyResult Read(std::string_view text, std::size_t pos, std::size_t base, bool top, int depth,
                    const std::string& form);

private:
    // The lines before `pos` are read; reading goes on there, and the line
    // there is looked through again only from where this look ended: its
    // first search (line end or terminator) from `first`, its second (the
    // STX that breaks it off, or the line end behind the terminator) from
    // `second`.
    BodyResult& NeedMore(BodyResult& r, std::size_t pos, std::size_t first, std::size_t second) {
        r.end = BodyEnd::NeedMore;
        r.next = pos;
        hint_line_ = pos;
        hints_[0] = first;
        hints_[1] = second;
        return r;
    }
    // Where a search that found nothing in text may go on when more comes:
    // what it looks for may start in the last two bytes.
    static std::size_t Seen(std::string_view text) { return text.size() >= 2 ? text.size() - 2 : 0; }
    // text.find(what, from), counted in looked_; in the label's own line at
    // `line` read before, from where search `which` stopped the last time.
    std::size_t Find(std::string_view text, std::string_view what, std::size_t from, std::size_t line, bool top, int which) {
        if (top && line == hint_line_) from = std::max(from, std::min(hints_[which], text.size()));
        const std::size_t found = text.find(what, from);
        looked_ += (found == std::string_view::npos ? text.size() : found) - std::min(from, text.size());
        return found;
    }
    static BodyResult& End(BodyResult& r, std::size_t next) {
        r.end = BodyEnd::EndOfText;
        r.next = next;
        return r;
    }

    // A note about the lines read; inside a recalled form they were noted
    // when the form was stored.
    void AddNote(std::size_t offset, std::string text) {
        if (top_) RecallNote(offset, std::move(text));
    }
    void RecallNote(std::size_t offset, std::string text) {
        if (notes_.size() < max_notes_) {
            notes_.push_back(MakeNote(offset, std::move(text)));
        } else {
            ++dropped_;
        }
    }

    void ReadField(std::string_view line, std::size_t offset, bool terminated, const std::string& form);

    const std::map<std::string, Form>& forms_;
    LabelFormat& label_;
    std::vector<Note>& notes_;
    std::size_t max_notes_;
    std::size_t& looked_;
    std::size_t dropped_ = 0, bytes_ = 0;
    std::size_t hint_line_ = std::string_view::npos, hints_[2] = {0, 0};
    bool top_ = true;
    BodyState state_;
    bool last_field_ = false;
    int recalls_ = 0;
    bool fields_full_ = false;
};

}  // namespace lqrxemu
