// Hand-made pieces of LQRX streams for the virtual printer's tests: PCX
// pictures encoded the way the library encodes them, soft-font downloads,
// and a shortcut that interprets a whole stream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/printer.h"

namespace emutest {

inline constexpr char STX = 0x02;
inline constexpr char ESC = 0x1B;

// A one-bit PCX picture, rows padded to four bytes, runs within a row.
inline std::string Pcx(int w, int h, const std::function<bool(int, int)>& black) {
    const int stride = ((w + 7) / 8 + 3) & ~3;
    std::string out(128, '\0');
    auto le16 = [&](int at, int v) {
        out[at] = char(v & 0xFF);
        out[at + 1] = char((v >> 8) & 0xFF);
    };
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 1;
    le16(8, w - 1);
    le16(10, h - 1);
    le16(12, 3);
    le16(14, 3);
    out[65] = 1;
    le16(66, stride);
    le16(68, 1);
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row(std::size_t(stride), 0xFF);
        for (int x = 0; x < w; ++x)
            if (black(x, y)) row[std::size_t(x >> 3)] &= uint8_t(~(0x80 >> (x & 7)));
        for (std::size_t i = 0; i < row.size();) {
            std::size_t run = 1;
            while (i + run < row.size() && row[i + run] == row[i] && run < 63) ++run;
            if (run > 1 || row[i] >= 0xC0) out += char(0xC0 + run);
            out += char(row[i]);
            i += run;
        }
    }
    return out;
}

// The delete and download records of a graphic, with its picture.
inline std::string Download(const std::string& name, const std::string& picture, char module = 'A', char format = 'P') {
    return std::string(1, STX) + "x" + module + "G" + name + "\r\n" + STX + "I" + module + format + name + "\r" + picture;
}

struct SoftGlyph {
    int code;
    int left, top, width, height, advance;
    std::vector<std::string> rows;  // '#' black
};

inline std::string Be16(int v) { return {char((v >> 8) & 0xFF), char(v & 0xFF)}; }

// A bitmap soft font: header command and one character command a glyph.
inline std::string SoftFont(int number, int baseline, int cell_w, int cell_h, const std::vector<SoftGlyph>& glyphs) {
    std::string header(90, '\0');
    auto put = [&](int at, int v) {
        header[at] = char((v >> 8) & 0xFF);
        header[at + 1] = char(v & 0xFF);
    };
    put(0, 26);
    header[3] = 1;
    put(6, baseline);
    put(8, cell_w);
    put(10, cell_h);
    header[13] = 1;
    put(14, 21);
    header[86] = char(0xCB);
    header[88] = '0';
    header[89] = '0';
    std::string out = std::string(1, ESC) + "*c" + std::to_string(number) + "D" + ESC + ")s90W" + header;
    for (const SoftGlyph& g : glyphs) {
        std::string bits;
        const int bpr = (g.width + 7) / 8;
        for (const std::string& row : g.rows) {
            std::string packed(std::size_t(bpr), '\0');
            for (int x = 0; x < g.width; ++x)
                if (row[std::size_t(x)] == '#') packed[std::size_t(x / 8)] |= char(0x80 >> (x % 8));
            bits += packed;
        }
        std::string desc = {4, 0, 14, 1, 0, 0};
        desc += Be16(g.left) + Be16(g.top) + Be16(g.width) + Be16(g.height) + Be16(g.advance * 4);
        out += std::string(1, ESC) + "*c" + std::to_string(g.code) + "E" + ESC + "(s" +
               std::to_string(desc.size() + bits.size()) + "W" + desc + bits;
    }
    return out + "\r\n";
}

// A label format around the given lines (each without its CR LF).
inline std::string Label(const std::vector<std::string>& lines, int copies = 1, int amount = 1) {
    std::string out = std::string(1, STX) + "L\r\n";
    for (const auto& l : lines) out += l + "\r\n";
    char trailer[32];
    std::snprintf(trailer, sizeof trailer, "^%02d\r\nQ%04d\r\nE\r\n", amount, copies);
    return out + trailer;
}

// The printer's notes, one "offset: text" line each.
inline std::string NotesText(const lqrxemu::Printer& p) {
    std::string out;
    for (const auto& n : p.notes()) out += std::to_string(n.offset) + ": " + n.text + "\n";
    return out;
}

inline std::vector<std::shared_ptr<const lqrxemu::LabelFormat>> Interpret(lqrxemu::Printer& printer, std::string_view s) {
    printer.Feed(s);
    printer.Finish();
    return printer.TakeLabels();
}

}  // namespace emutest
