// The plain-text description of a label and the names of its fields.
#include "emulator/renderer_impl.h"

#include <cstdio>
#include <string>

namespace lqrxemu {

// Puts a label into words for a plain-text report. Summary builds one string line by line: the
// size drawn, the settings, the fields, what the printer holds, and the notes of both parser and
// renderer. It takes an already rendered label, so Render has to run first. FieldKind names each
// field and leaves the barcode letters to BarcodeName, whose names the renderer also uses when it
// reports a barcode it could not encode.
const char* BarcodeName(char type) {
    // Lower case is folded to upper, so e and E give the same name.
    switch (type >= 'a' && type <= 'z' ? char(type - 32) : type) {
    case 'A': return "Code 39";
    case 'B': return "UPC-A";
    case 'C': return "UPC-E";
    case 'D': return "Interleaved 2 of 5";
    case 'E': return "Code 128";
    case 'F': return "EAN-13";
    case 'G': return "EAN-8";
    case 'H': return "HIBC";
    case 'I': return "Codabar";
    case 'J': return "Interleaved 2 of 5 with check digit";
    case 'K': return "Plessey";
    case 'L': return "Interleaved 2 of 5 with check digit and bearer bars";
    case 'M': return "UPC 2-digit add-on";
    case 'N': return "UPC 5-digit add-on";
    case 'O': return "Code 93";
    case 'P': return "POSTNET";
    case 'Q': return "GS1-128";
    case 'R': return "GS1-128 (R)";
    case 'S': return "GS1-128 (S)";
    case 'T': return "Telepen";
    case 'V': return "FIM";
    default: return "barcode";
    }
}

// Whole type names are compared before the first letter is looked at. Otherwise z, u and the W1
// types would reach BarcodeName, which knows none of their letters and answers just barcode.
std::string FieldKind(const Field& f) {
    const std::string& t = f.type;
    // Empty data counts as a line, and the test for it keeps the first character from being read
    // as a shape letter.
    if (t == "X") return !f.data.empty() && f.data[0] == 'b' ? "box" : "line";
    if (t == "Y") return "graphic";
    if (t == "z") return "PDF417";
    if (t == "u") return "MaxiCode";
    if (t == "W1D" || t == "W1d") return "QR Code";
    if (t == "W1c") return "Data Matrix";
    if (t == "W1k") return "GS1 DataBar";
    if (IsDigit(t[0]) || t[0] == ':' || t[0] == ';') return "text";
    return BarcodeName(t[0]);
}

// The copy counts from 0 as in Render and should be the copy that was rendered, or the data listed
// will not match the picture. Stored objects are listed as the printer holds them at the time of
// this call.
std::string Summary(const LabelFormat& label, int copy, const RenderedLabel& rendered, const Printer& printer,
                    const RenderOptions& options) {
    std::string o;
    auto line = [&](const std::string& s) { o += s + "\n"; };
    // Keeps the report readable whatever bytes the data holds: printable ASCII stays, while
    // quotes, backslashes and other bytes become hex escapes, so byte 0x1D shows as \x1d.
    auto quoted = [](const std::string& s) {
        std::string q = "\"";
        // Taken as unsigned so that bytes from 0x80 up print as two hex digits, not as a
        // sign-extended number that would overrun the escape.
        for (unsigned char c : s) {
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
                q += char(c);
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                q += buf;
            }
        }
        return q + "\"";
    };
    const Settings& s = label.settings;
    line("label: copy " + std::to_string(copy + 1) + " of " + std::to_string(label.quantity) + " (format at offset " +
         std::to_string(label.offset) + "), " + std::to_string(rendered.image.width) + " x " +
         std::to_string(rendered.image.height) + " dots at " + std::to_string(options.dpi) + " dpi");
    std::string set = "settings: unit ";
    set += s.unit == Unit::Dots ? "dots" : s.unit == Unit::Inch ? "1/100 inch" : "1/10 mm";
    set += ", size record D" + std::to_string(s.dot_width) + std::to_string(s.dot_height);
    set += ", amount " + std::to_string(label.amount) + ", quantity " + std::to_string(label.quantity);
    // Settings for which 0 is a value worth reporting, such as darkness, gap and backfeed, are
    // left out when negative. Those tested for plain truth are left out when 0.
    if (s.darkness >= 0) set += ", darkness " + std::to_string(s.darkness);
    if (s.speed) set += std::string(", speed ") + s.speed;
    if (s.feed_speed) set += std::string(", feed speed ") + s.feed_speed;
    if (s.backfeed >= 0) set += ", backfeed " + std::to_string(s.backfeed);
    if (s.gap >= 0) set += ", gap " + std::to_string(s.gap);
    // Shown relative to 220, so a stored 250 reads as 30 and a stored 200 as -20.
    if (s.start_position >= 0) set += ", start position " + std::to_string(s.start_position - 220);
    if (s.margin) set += ", margin " + std::to_string(s.margin);
    if (s.sensor) set += std::string(", sensor ") + s.sensor;
    if (s.continuous_length) set += ", continuous length " + std::to_string(s.continuous_length);
    if (s.label_length) set += ", label length " + std::to_string(s.label_length) + "/100 inch";
    if (s.max_length) set += ", maximum length " + std::to_string(s.max_length);
    // Three states: negative says nothing, 0 is direct thermal, anything above is thermal
    // transfer.
    if (s.transfer >= 0) set += s.transfer ? ", thermal transfer" : ", direct thermal";
    if (s.cut_peel >= 0) set += ", cut/peel " + std::to_string(s.cut_peel);
    if (s.pause) set += std::string(", pause mode ") + s.pause;
    if (!s.serial.empty()) set += ", serial " + s.serial;
    if (s.zero) set += ", zero line";
    if (s.cut) set += ", cut every " + std::to_string(s.cut);
    line(set);
    for (const auto& name : label.recalled) line("recalled form: " + name);
    line("fields: " + std::to_string(label.fields.size()));
    for (std::size_t i = 0; i < label.fields.size(); ++i) {
        const Field& f = label.fields[i];
        // CountedData gets the same copy and amount as in Render, so a counting field shows the
        // value that was drawn.
        std::string t = "  " + std::to_string(i + 1) + ". " + FieldKind(f) + " (type " + f.type + ") at x " +
                        std::to_string(f.column) + " y " + std::to_string(f.row) + ", rotation " +
                        std::to_string(f.rotation) + ", factors " + std::to_string(f.hfactor) + " " +
                        std::to_string(f.vfactor) + ", size " + f.size + ": " + quoted(CountedData(f, copy, label.amount));
        if (f.count) t += std::string(", counting ") + f.count + std::to_string(f.step);
        if (f.mirrored) t += ", mirrored";
        // Only the inverting logic is mentioned; a field with another logic gets no remark here.
        if (f.logic == Logic::Xor) t += ", logic 1 (inverting)";
        if (!f.form.empty()) t += ", from form " + f.form;
        line(t);
    }
    // This heading appears even when the printer holds nothing, unlike the two sections of notes
    // below.
    line("stored objects:");
    for (char module : {'A', 'B'})
        for (const auto& [name, g] : printer.graphics(module))
            line(std::string("  graphic ") + module + " " + name + ": " + std::to_string(g->image.width) + " x " +
                 std::to_string(g->image.height) + ", format " + g->format);
    // The map runs from form name to module, so forms come in name order with the modules mixed,
    // while graphics are grouped by module.
    for (const auto& [name, module] : printer.form_modules()) line(std::string("  form ") + module + " " + name);
    for (const auto& [number, font] : printer.fonts())
        line("  soft font " + std::to_string(number) + ": " + std::to_string(font->glyphs.size()) + " characters, cell " +
             std::to_string(font->cell_width) + " x " + std::to_string(font->cell_height));
    if (!label.notes.empty()) {
        line("not understood:");
        for (const Note& n : label.notes) line("  offset " + std::to_string(n.offset) + ": " + n.text);
        // more_notes counts notes beyond those kept in the list, so the report still tells how
        // many there were.
        if (label.more_notes) line("  and " + std::to_string(label.more_notes) + " more");
    }
    if (!rendered.notes.empty()) {
        // These notes come from the renderer and concern the picture, whereas those above come
        // from the format and carry its offsets.
        line("drawn approximately or not at all:");
        for (const auto& n : rendered.notes) line("  " + n);
    }
    return o;
}

}  // namespace lqrxemu
