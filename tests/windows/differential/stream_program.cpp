// Fixed jobs through the public interface, written to file ports: every
// command family whose bytes the library makes itself (settings, system
// commands, text, barcodes, lines and boxes, forms, counting fields, the
// two-dimensional symbols, pictures from BMP files of every depth and from
// memory, the Chinese bitmap fonts). The same program is built for Linux and
// for Windows; compare_streams.py runs every build and compares what they
// wrote.
//
//   lqrx_stream_program
//
// Works in the current folder: writes its pictures, font files, form and
// setting files there, the first job to stream.prn, a second one (opened by
// port type, with the settings the process keeps) to second.prn and the
// one-bit image of a saved conversion to saved.bmp. Every call must succeed
// and no message may come, but for the version box and the refusals at the
// buffers' edges, which must give their code and one message each (all of
// them are written to messages.txt); the first failure is named on standard
// error (with the messages that came) and the program exits 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lqrx.h"

namespace {

int messages = 0;
int last_message = -1;
std::string message_log;  // every message, one a line, written to messages.txt

void Sink(int message_id, const char* caption, const char* text, const char* detail, int icon, void*) {
    ++messages;
    last_message = message_id;
    message_log += std::to_string(message_id) + " " + std::to_string(icon) + " " + (caption ? caption : "(null)") +
                   " | " + (text ? text : "(null)") + " | " + (detail ? detail : "(null)") + "\n";
    std::fprintf(stderr, "message %d (icon %d): %s: %s (%s)\n", message_id, icon, caption ? caption : "",
                 text ? text : "", detail ? detail : "no detail");
}

// Every call is checked where it is made: its status and that it raised no
// message. The first failure ends the program: what follows it would only
// repeat it.
void Check(int line, const char* call, long got, long want) {
    if (got != want || messages) {
        std::fprintf(stderr, "line %d: %s returned %ld (expected %ld), %d message(s)\n", line, call, got, want,
                     messages);
        std::exit(1);
    }
}

// A refusal (or a message asked for): the status, and exactly one message
// of the given id.
void CheckOneMessage(int line, const char* call, long got, long want, int message) {
    if (got != want || messages != 1 || last_message != message) {
        std::fprintf(stderr, "line %d: %s returned %ld (expected %ld with one message), %d message(s), the last %d "
                     "(expected %d)\n", line, call, got, want, messages, last_message, message);
        std::exit(1);
    }
    messages = 0;
    last_message = -1;
}

#define OK(call) Check(__LINE__, #call, static_cast<long>(call), 0)
#define REFUSED(call, want, message) CheckOneMessage(__LINE__, #call, static_cast<long>(call), want, message)
#define SHOWS(call, want, message) CheckOneMessage(__LINE__, #call, static_cast<long>(call), want, message)
#define RETURNS(call, want) Check(__LINE__, #call, static_cast<long>(call), static_cast<long>(want))
#define SILENT(call) (call, Check(__LINE__, #call, 0, 0))

bool WriteFile(const char* name, const std::string& bytes) {
    FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && whole;
}

#define WRITE(name, bytes)                                                      \
    do {                                                                        \
        if (!WriteFile(name, bytes)) {                                          \
            std::fprintf(stderr, "cannot write %s\n", name);                    \
            std::exit(1);                                                       \
        }                                                                       \
    } while (0)

void Put16(std::string& b, std::size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::size_t at, unsigned v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

struct Rgb {
    unsigned char r, g, b;
};

// Colours on both sides of the one-bit threshold (R + G + B = 383) and right
// at it, spread so that a wrong pixel, row or channel changes the picture.
Rgb ColourAt(int x, int y, int seed) {
    static const Rgb kNearThreshold[] = {
        {128, 128, 127}, {128, 128, 126}, {255, 128, 0}, {255, 127, 0}, {0, 0, 255}, {255, 255, 0},
        {127, 128, 128}, {120, 130, 132}, {200, 100, 82}, {200, 100, 83}, {10, 250, 123}, {250, 10, 122},
    };
    const unsigned v = static_cast<unsigned>(x * 37 + y * 11 + seed * 5);
    if ((x + y + seed) % 3 == 0) return kNearThreshold[v % (sizeof kNearThreshold / sizeof kNearThreshold[0])];
    return Rgb{static_cast<unsigned char>((x * 37 + y * 11 + seed) & 0xFF),
               static_cast<unsigned char>((x * 13 + y * 29 + seed * 3) & 0xFF),
               static_cast<unsigned char>((x * 7 + y * 53 + seed * 7) & 0xFF)};
}

// A BMP of `bits` per pixel (1, 4, 8, 16, 24, 32), bottom row first, with a
// file header or (file_header false) packed as the memory conversion takes
// it. Pictures with a colour table take their colours from ColourAt too;
// colours_used (biClrUsed) shortens the colour table; the pixels then use
// only its entries.
std::string MakeBmp(int bits, int width, int height, int seed, bool file_header = true, unsigned colours_used = 0) {
    const unsigned colours = bits <= 8 ? (colours_used ? colours_used : 1u << bits) : 0u;
    const unsigned stride = ((static_cast<unsigned>(bits * width) + 31) / 32) * 4;
    const std::size_t head = file_header ? 14 : 0;
    const std::size_t table_at = head + 40;
    const std::size_t pixels_at = table_at + colours * 4;
    std::string b(pixels_at + std::size_t{stride} * static_cast<unsigned>(height), '\0');
    if (file_header) {
        b[0] = 'B';
        b[1] = 'M';
        Put32(b, 2, static_cast<unsigned>(b.size()));
        Put32(b, 10, static_cast<unsigned>(pixels_at));
    }
    Put32(b, head + 0, 40);
    Put32(b, head + 4, static_cast<unsigned>(width));
    Put32(b, head + 8, static_cast<unsigned>(height));
    Put16(b, head + 12, 1);
    Put16(b, head + 14, static_cast<unsigned>(bits));
    Put32(b, head + 20, stride * static_cast<unsigned>(height));
    Put32(b, head + 24, 8000);  // 203 dots per inch
    Put32(b, head + 28, 8000);
    Put32(b, head + 32, colours_used);
    for (unsigned i = 0; i < colours; ++i) {
        const Rgb c = ColourAt(static_cast<int>(i), static_cast<int>(i / 3), seed);
        b[table_at + i * 4] = static_cast<char>(c.b);
        b[table_at + i * 4 + 1] = static_cast<char>(c.g);
        b[table_at + i * 4 + 2] = static_cast<char>(c.r);
        b[table_at + i * 4 + 3] = static_cast<char>(i & 0xFF);  // reserved, ignored
    }
    for (int y = 0; y < height; ++y) {
        const std::size_t row = pixels_at + std::size_t{stride} * static_cast<unsigned>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const Rgb c = ColourAt(x, y, seed);
            const unsigned index = static_cast<unsigned>(x * 3 + y * 5 + seed) % (colours ? colours : 1);
            switch (bits) {
            case 1:
                if (index) b[row + static_cast<unsigned>(x) / 8] |= static_cast<char>(0x80 >> (x % 8));
                break;
            case 4:
                b[row + static_cast<unsigned>(x) / 2] |= static_cast<char>(x % 2 ? index : index << 4);
                break;
            case 8:
                b[row + static_cast<unsigned>(x)] = static_cast<char>(index);
                break;
            case 16:  // 5-5-5
                Put16(b, row + static_cast<unsigned>(x) * 2,
                      static_cast<unsigned>((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3)));
                break;
            case 24:
                b[row + static_cast<unsigned>(x) * 3] = static_cast<char>(c.b);
                b[row + static_cast<unsigned>(x) * 3 + 1] = static_cast<char>(c.g);
                b[row + static_cast<unsigned>(x) * 3 + 2] = static_cast<char>(c.r);
                break;
            case 32:
                b[row + static_cast<unsigned>(x) * 4] = static_cast<char>(c.b);
                b[row + static_cast<unsigned>(x) * 4 + 1] = static_cast<char>(c.g);
                b[row + static_cast<unsigned>(x) * 4 + 2] = static_cast<char>(c.r);
                b[row + static_cast<unsigned>(x) * 4 + 3] = static_cast<char>(x * 9 + y);  // unused byte
                break;
            }
        }
    }
    return b;
}

// A two-colour BMP whose first colour is white: K_Get_Graphic sends it with
// its table rewritten and its pixel bytes inverted.
std::string WhiteFirstBmp(int width, int height) {
    std::string b = MakeBmp(1, width, height, 3);
    const std::size_t table = 14 + 40;
    const unsigned char white_black[8] = {255, 255, 255, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) b[table + static_cast<unsigned>(i)] = static_cast<char>(white_black[i]);
    return b;
}

// The seven files of the Chinese bitmap fonts: one record per glyph index
// of each file's range, every record's bits its own.
struct FontFile {
    const char* name;
    int font;  // 0: 15-dot cells of 30 bytes, 1: 24-dot cells of 72 bytes
    unsigned first, last;
};
const FontFile kFontFiles[] = {
    {"STDFONT1.15", 0, 0x8800, 0x8C3A}, {"STDFONTS.15", 0, 0x8C3B, 0xBB25}, {"SPCFONT.15", 0, 0x8400, 0x8597},
    {"SPCFSUPP.15", 0, 0x8001, 0x816D}, {"STDFONT.24", 1, 0x8800, 0xBB25},  {"SPCFONT.24", 1, 0x8400, 0x8597},
    {"SPCFSUPP.24", 1, 0x8001, 0x816D},
};

void WriteFontFiles() {
    for (const FontFile& f : kFontFiles) {
        const unsigned size = f.font ? 72 : 30;
        std::string bytes;
        bytes.reserve((f.last - f.first + 1) * size);
        for (unsigned g = f.first; g <= f.last; ++g)
            for (unsigned i = 0; i < size; ++i) {
                unsigned v = g * 2654435761u + i * 40503u + static_cast<unsigned>(f.font) * 101u;
                v ^= v >> 13;
                bytes += static_cast<char>(v & 0xFF);
            }
        WRITE(f.name, bytes);
    }
}

void WriteFixtures() {
    WRITE("depth1.bmp", MakeBmp(1, 203, 61, 1));
    WRITE("depth4.bmp", MakeBmp(4, 37, 23, 2));
    WRITE("depth8.bmp", MakeBmp(8, 41, 29, 3));
    WRITE("depth16.bmp", MakeBmp(16, 33, 19, 4));
    WRITE("depth24.bmp", MakeBmp(24, 45, 27, 5));
    WRITE("depth32.bmp", MakeBmp(32, 31, 17, 6));
    WRITE("large24.bmp", MakeBmp(24, 301, 157, 7));
    WRITE("large1.bmp", MakeBmp(1, 1001, 67, 8));
    WRITE("narrow1.bmp", MakeBmp(1, 1, 5, 9));
    WRITE("short8.bmp", MakeBmp(8, 23, 13, 10, true, 20));
    WRITE("short4.bmp", MakeBmp(4, 19, 7, 11, true, 5));
    WRITE("white.bmp", WhiteFirstBmp(27, 9));
    WRITE("sign.img", std::string("\x00\x01\x00\x08\x00\x01 an image file, sent unchanged \xFE", 38));
    WRITE("logo.pcx", std::string("\x0A\x05\x01\x01 any bytes go out as they are \x00\xFF", 36));
    WRITE("form.txt", "\x02L\r\nD11\r\n121100000200010FORM TEXT\r\n1A1100000500010Part\r\nQ0001\r\nE\r\n");
    WRITE("setting.txt", std::string("\x02" "e\r\n\x02" "O0220\r\n\x02" "KI7\x01\r\n", 19));
    WriteFontFiles();
}

void Settings() {
    OK(K_Set_Darkness(12));
    OK(K_Set_Speed('C'));
    OK(K_Set_Speed('o'));
    OK(K_Set_Feed('D'));
    OK(K_Set_Feed('k'));
    OK(K_Set_Backfeed(300));
    OK(K_Set_Gap(12));
    OK(K_Set_Margin(100, 20));
    OK(K_Set_Margin(0, -1));
    OK(K_Set_Unit('m'));
    OK(K_Set_Unit('N'));
    OK(K_Set_Sensor_Mode('C', 600));
    OK(K_Set_Sensor_Mode('r', 0));
    OK(K_Set_LabelVer(400));
    OK(K_Set_Logic(1));
    OK(K_Set_Cutting(7));
}

void SystemCommands() {
    OK(K_Set_Syssetting(1, 4, 400, 1, 2));
    OK(K_Set_Syssetting(0, 9, 0, 0, 0));
    OK(K_Set_Syssetting(2, 0, 1200, 0, 1));
    OK(K_Set_Prncomport(5, 1, 8, 1));
    OK(K_Set_Prncomport(9, 2, 7, 2));
    SILENT(K_Clear_Memory());
    for (int mode = -1; mode <= 3; ++mode) SILENT(K_Clear_MemoryEx(mode));
    for (int mode = 0; mode <= 2; ++mode) OK(K_Set_FlashMemory(mode));
    SILENT(K_Feed_Label());
    OK(K_Initial_Setting(0, "\x02" "f320\r\n"));
    OK(K_Initial_Setting(1, "setting.txt"));
    static const unsigned char raw[] = {0x02, 'm', '\r', '\n', 0x00, 0xFF, 0x1B, '\r', '\n'};
    OK(K_WriteData(0, raw, sizeof raw));
}

void Text() {
    static const struct {
        int font, type;
    } fonts[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0},
                 {9, 0}, {9, 12}, {9, 999}, {11, 0}, {11, 9}, {12, 5}};
    int y = 10;
    for (const auto& f : fonts) {
        OK(K_Prn_Text(10, y, 1 + y % 4, f.font, f.type, 1 + f.font % 3, 1 + f.type % 5, 'N', 0, "Text 123 ~!@#"));
        y += 40;
    }
    OK(K_Prn_Text(0, 0, 1, 2, 0, 0, 0, 'N', 0, ""));
    OK(K_Prn_Text(9999, 9999, 4, 3, 0, 24, 24, 'N', 0, "corner"));
    OK(K_Prn_Text(100, 600, 2, 2, 0, 2, 2, 'M', 0, "mirrored"));
    OK(K_Prn_Text(100, 650, 1, 2, 0, 1, 1, 'A', 1, "No. 001"));
    OK(K_Prn_Text(100, 700, 1, 2, 0, 1, 1, 'a', 99, "9"));
    OK(K_Prn_Text(100, 750, 1, 2, 0, 1, 1, 'B', 5, "any data"));
    OK(K_Prn_Text(100, 800, 3, 2, 0, 1, 1, 'C', 2, "Count 50"));
    OK(K_Prn_Text(100, 850, 4, 2, 0, 1, 1, 'd', 7, "down-"));
    OK(K_Prn_Text(100, 900, 1, 1, 0, 1, 1, 'n', 0, "\xA4\x40 high bytes \x80\xFF"));
}

void Barcodes() {
    static const struct {
        char type;
        const char* data;
    } codes[] = {
        {'A', "AB-12 x"}, {'B', "12345678901"}, {'C', "123456"}, {'D', "0042"}, {'E', "?!"},
        {'F', "123456789012"}, {'G', "1234567"}, {'H', "abc"}, {'I', "abc"}, {'J', "0123456789"},
        {'K', "12345678901234"}, {'L', "42"}, {'M', "12"}, {'N', "12345"}, {'O', "xyz"},
        {'P', "987"}, {'p', "12"}, {'Q', "1234567890123456789"}, {'R', "123456789012345678"},
        {'S', "7"}, {'T', "T!"}, {'V', "A"}, {'v', "D"}, {'e', "lower"}, {'a', "lower"},
    };
    int y = 10;
    for (const auto& c : codes) {
        OK(K_Prn_Barcode(20, y, 1 + y % 4, c.type, 2, 5, 60, 'N', 0, c.data));
        y += 70;
    }
    OK(K_Prn_Barcode(0, 0, 1, 'A', 0, 0, 0, 'N', 0, ""));
    OK(K_Prn_Barcode(9999, 9999, 4, 'E', 25, 25, 999, 'N', 0, "max"));
    OK(K_Prn_Barcode(300, 10, 1, 'A', 3, 7, 80, 'A', 1, "ITEM-0001"));
    OK(K_Prn_Barcode(300, 100, 2, 'E', 3, 7, 80, 'b', 12, "free text"));
    OK(K_Prn_Barcode(300, 200, 3, 'D', 3, 7, 80, 'C', 3, "0099"));
    OK(K_Prn_Barcode(300, 300, 4, 'e', 3, 7, 80, 'D', 99, "down"));
}

void LinesAndBoxes() {
    OK(K_Draw_Line('N', 10, 10, 400, 3));
    OK(K_Draw_Line('N', 10, 10, 3, 400));
    OK(K_Draw_Line('A', 0, 0, 9999, 9999));
    OK(K_Draw_Line('N', 9999, 9999, 0, 0));
    OK(K_Draw_Box('N', 20, 20, 300, 200, 4, 6));
    OK(K_Draw_Box('A', 40, 40, 100, 80, 1, 1));
    OK(K_Draw_Box('N', 0, 0, 9999, 9999, 9999, 9999));
    SILENT(K_Set_Mirror());
    OK(K_Prn_Text(50, 300, 1, 2, 0, 1, 1, 'N', 0, "behind the mirror line"));
}

void Symbols() {
    OK(K_Bar2d_Maxi(100, 50, 12345, 6789, 840, 1, 'N', 0, "DEF"));
    OK(K_Bar2d_Maxi(100, 50, 99999, 9999, 999, 999, 'T', 13, "with end"));
    OK(K_Bar2d_Maxi(100, 50, 0, 0, 0, 0, 'A', 1, "DEF7"));
    OK(K_Bar2d_Maxi(100, 50, 12345, 6789, 840, 1, 'b', 99, "DEF"));
    OK(K_Bar2d_Maxi_Ori(0, 9999, 3, 99999, 9999, 999, 999, 'c', 5, "0"));
    OK(K_Bar2d_Maxi_Ori(10, 20, 2, 1, 2, 3, 4, 'd', 7, "x"));
    OK(K_Bar2d_PDF417(10, 20, 2, 6, 'f', 3, 5, 0, 10, 'N', 0, "ABC"));
    OK(K_Bar2d_PDF417(10, 20, 25, 0, 't', 0, 0, 3, 0, 'n', 0, ""));
    OK(K_Bar2d_PDF417(1, 2, 1, 1, 'F', 0, 0, 0, 0, 'T', 10, "AB"));
    OK(K_Bar2d_PDF417(1, 2, 1, 1, 'F', 8, 99, 90, 30, 'A', 3, "N-17"));
    OK(K_Bar2d_PDF417_Ori(9999, 9999, 4, 1, 1, 'T', 8, 99, 90, 30, 'N', 99, "x"));
    OK(K_Bar2d_PDF417_Ori(0, 0, 2, 1, 1, 'F', 0, 0, 0, 0, 'c', 12, "N-17"));
    OK(K_Bar2d_PDF417_Ori(0, 0, 1, 1, 1, 'F', 0, 0, 0, 0, 'b', 12, "any"));
    OK(K_Bar2d_QR_M(10, 20, 1, '4', 0, 2, 'q', 3, 'a', 'N', 0, "ABC"));
    OK(K_Bar2d_QR_M(10, 20, 1, '4', 0, 3, 'X', 9, 'a', 'N', 0, "no options"));
    OK(K_Bar2d_QR_M(10, 20, 1, '4', 0, 1, 'h', 0, 'M', 'N', 0, "ABC"));
    OK(K_Bar2d_QR_M(10, 20, 1, '4', 0, 0, 'L', 8, 'x', 'B', 4, "ABC"));
    OK(K_Bar2d_QR_M(9999, 9999, 4, 'z', 999, 2, 'm', 1, 'm', 'A', 5, "X9"));
    OK(K_Bar2d_QR_M(0, 0, 2, 'A', 5, 2, 'H', -1, 'M', 'C', 2, "10"));
    OK(K_Bar2d_QR_M(0, 0, 3, '1', 0, 2, 'Q', 2, 'A', 'D', 3, "\xE4\xB8\xAD UTF-8"));
    OK(K_Bar2d_QR_A(10, 20, 1, '4', 0, 'N', 0, "ABC"));
    OK(K_Bar2d_QR_A(10, 20, 2, 'a', 12, 'D', 99, "x y"));
    OK(K_Bar2d_QR_A(10, 20, 3, '9', 0, 'C', 0, "10"));
    OK(K_Bar2d_QR_A(0, 0, 1, '1', 0, 'B', 7, ""));
    OK(K_Bar2d_QR_A(0, 0, 4, 'Z', 999, 'A', 1, "A1"));
    OK(K_Bar2d_DataMatrix(10, 20, 1, 5, 5, 200, 0, 0, 0, 'N', 0, "ABC"));
    OK(K_Bar2d_DataMatrix(10, 20, 2, 12, 5, 200, 0, 0, 0, 'T', 13, "ABC"));
    OK(K_Bar2d_DataMatrix(10, 20, 3, 1, 24, 200, 0, 10, 20, 'a', 1, "12"));
    OK(K_Bar2d_DataMatrix(10, 20, 4, 24, 1, 200, 0, 144, 144, 'c', 2, "9"));
    OK(K_Bar2d_DataMatrix(10, 20, 1, 5, 5, 200, 0, 0, 0, 'B', 3, ""));
    OK(K_Bar2d_DataMatrix(10, 20, 1, 5, 5, 200, 0, 0, 0, 'd', 4, "-"));
    OK(K_Bar2d_RSS(10, 20, 1, 2, 50, 'E', 1, 4, "0101234", ""));
    OK(K_Bar2d_RSS(10, 20, 1, 2, 50, 'E', 1, 4, "0101234", "XYZ"));
    OK(K_Bar2d_RSS(10, 20, 1, 2, 50, 'E', 1, 4, "0101234", nullptr));
    OK(K_Bar2d_RSS(10, 20, 2, 2, 50, 'R', 1, 5, "0101234", ""));
    OK(K_Bar2d_RSS(10, 20, 3, 3, 60, 'L', 2, 0, "0101234", ""));
    OK(K_Bar2d_RSS(10, 20, 4, 4, 70, 'S', 3, 0, "0101234", ""));
    OK(K_Bar2d_RSS(10, 20, 1, 5, 80, 'T', 4, 0, "0101234", ""));
    OK(K_Bar2d_RSS(9999, 0, 4, 0, 999, 'D', 9, -7, "", "1"));
    OK(K_Bar2d_RSS(0, 0, 1, 9, 0, 'E', 0, 22, "1", ""));
}

void Pictures() {
    OK(K_Get_Graphic(10, 10, 1, 'B', "depth1.bmp"));
    OK(K_Get_Graphic(20, 20, 2, 'b', "white.bmp"));
    OK(K_Get_Graphic(30, 30, 1, 'P', "logo.pcx"));
    OK(K_Get_Graphic(35, 35, 2, 'i', "sign.img"));
    OK(K_Get_Graphic(36, 36, 1, 'b', "short8.bmp"));
    OK(K_Get_Graphic(40, 40, 2, 'B', "depth8.bmp"));
    static const char* const files[] = {"depth1.bmp",  "depth4.bmp",  "depth8.bmp", "depth16.bmp",
                                        "depth24.bmp", "depth32.bmp", "large24.bmp", "large1.bmp",
                                        "narrow1.bmp", "short8.bmp",  "short4.bmp"};
    int y = 0;
    for (const char* file : files) {
        OK(K_Get_Graphic_ColorBMP(10, y, 1 + y % 2, 'B', file));
        y += 70;
    }
    // Scaled up and down by uneven factors, and turned every way.
    static const struct {
        int width, height, rotate;
    } sizes[] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {50, 17, 0},
                 {17, 50, 1}, {13, 7, 2}, {101, 3, 3}, {1, 1, 0}, {250, 190, 1}, {0, 30, 2}, {45, 0, 3}};
    int n = 0;
    for (const char* file : files)
        for (const auto& s : sizes) {
            char name[16];
            std::snprintf(name, sizeof name, "EX%d", n);
            OK(K_Get_Graphic_ColorBMPEx(n % 100, n, s.width, s.height, s.rotate, 1 + n % 2, n % 2 ? 'b' : 'B', name,
                                        file));
            ++n;
        }
    // Packed pictures in memory, at their own size and scaled.
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        const std::string packed = MakeBmp(bits, 29 + bits, 11 + bits / 2, bits, false);
        const unsigned char* data = reinterpret_cast<const unsigned char*>(packed.data());
        char name[16];
        std::snprintf(name, sizeof name, "MEM%d", bits);
        OK(K_Get_Graphic_ColorBMP_Mem(5, 5 * bits, 0, 0, 1, 'B', name, data));
        std::snprintf(name, sizeof name, "MEMS%d", bits);
        OK(K_Get_Graphic_ColorBMP_Mem(6, 6 * bits, 40, 23, 2, 'b', name, data));
    }
    OK(K_Load_Graphic(100, 50, "LOGO"));
    OK(K_Load_Graphic(9999, 9999, "depth1"));
    OK(K_Del_Graphic(1, "LOGO"));
    OK(K_Del_Graphic(2, "depth24"));
    OK(K_Del_Graphic(-7, "G"));
}

void ChineseText() {
    OK(K_Open_ChineseFont("."));
    static const char* const texts[] = {
        "\xA4\x40",                              // the first common character
        "\xA4\x40\xA4\x41\xB0\xEA\xC6\xA1",      // common, less common and supplementary
        "\xA1\x40\xA3\xBF\xC7\x40\xC8\xFE",      // symbols and the supplementary rows
        "\xF9\xD5\xC9\x40\x80\x80 AB",           // the last rows, a pair without a glyph, ASCII
        "\xA4",                                  // an odd last byte (15-dot font only)
    };
    int n = 0;
    for (const char* text : texts)
        for (unsigned font = 0; font < 2; ++font) {
            if (font == 1 && std::strlen(text) < 2) continue;
            char name[16];
            std::snprintf(name, sizeof name, "CH%d", n);
            OK(K_Prn_Text_Chinese(10 * n, 30 * n, font, name, text, 1 + n % 2));
            ++n;
        }
}

// Records at the edge of their buffers: the longest line that fits, one byte
// more, and a label's field records filled to the last byte. Refused calls
// append nothing, so the stream shows only what fitted.
void Limits() {
    // "121100000200010" + data + CR LF + NUL fills the line buffer.
    const std::size_t text_room = LQRX_LINE_BUFFER_SIZE - 15 - 3;
    std::string data(text_room, 'x');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('0' + i % 75);
    OK(K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, data.c_str()));
    REFUSED(K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, (data + "y").c_str()), LQRX_PRN_TEXT_ARGUMENT, LQRX_MSG_ARGUMENT);
    OK(K_Prn_Barcode(10, 20, 1, 'E', 2, 2, 50, 'N', 0, data.c_str()));
    REFUSED(K_Prn_Barcode(10, 20, 1, 'E', 2, 2, 50, 'N', 0, (data + "y").c_str()), LQRX_PRN_BARCODE_ARGUMENT,
            LQRX_MSG_ARGUMENT);
    // "1W1d4400000200010" is two bytes longer.
    const std::string qr = data.substr(2);
    OK(K_Bar2d_QR_A(10, 20, 1, '4', 0, 'N', 0, qr.c_str()));
    REFUSED(K_Bar2d_QR_A(10, 20, 1, '4', 0, 'N', 0, data.substr(1).c_str()), LQRX_QR_A_ARGUMENT, LQRX_MSG_ARGUMENT);
    // Three records of 2047 bytes are on the label; fill it to LQRX_FIELD_BUFFER_SIZE.
    std::size_t used = 3 * (LQRX_LINE_BUFFER_SIZE - 1);
    while (used + (LQRX_LINE_BUFFER_SIZE - 1) <= LQRX_FIELD_BUFFER_SIZE) {
        OK(K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, data.c_str()));
        used += LQRX_LINE_BUFFER_SIZE - 1;
    }
    const std::size_t last = LQRX_FIELD_BUFFER_SIZE - used;  // bytes left for one record
    REFUSED(K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, std::string(last - 15 - 2 + 1, 'z').c_str()),
            LQRX_PRN_TEXT_ARGUMENT, LQRX_MSG_ARGUMENT);
    OK(K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, std::string(last - 15 - 2, 'z').c_str()));
    REFUSED(K_Draw_Line('N', 1, 1, 1, 1), LQRX_DRAW_LINE_ARGUMENT, LQRX_MSG_ARGUMENT);
}

// Refusals change nothing on the label; their messages and details (numbers
// and characters written into the text) go to messages.txt.
void Refusals() {
    REFUSED(K_Set_Darkness(21), LQRX_SET_DARKNESS_ARGUMENT, LQRX_MSG_ARGUMENT);
    REFUSED(K_Set_Darkness(-2147483647 - 1), LQRX_SET_DARKNESS_ARGUMENT, LQRX_MSG_ARGUMENT);
    REFUSED(K_Set_Speed('P'), LQRX_SET_SPEED_ARGUMENT, LQRX_MSG_ARGUMENT);
    REFUSED(K_Set_Margin(9780, 0), LQRX_SET_MARGIN_ARGUMENT, LQRX_MSG_ARGUMENT);
    REFUSED(K_Prn_Text(0, 0, 1, 10, 0, 1, 1, 'N', 0, "x"), LQRX_PRN_TEXT_ARGUMENT, LQRX_MSG_ARGUMENT);
    REFUSED(K_Prn_Text(0, 0, 1, 2, 0, 1, 1, 'A', 1, "abc"), LQRX_PRN_TEXT_MODE_A_NOT_NUMERIC,
            LQRX_MSG_NOT_NUMERIC);
    REFUSED(K_Prn_Barcode(0, 0, 1, 'B', 2, 2, 50, 'N', 0, "1234567890"), LQRX_PRN_BARCODE_DATA_FIRST + 1,
            LQRX_MSG_ARGUMENT);
    REFUSED(K_Prn_Barcode(0, 0, 1, 'B', 2, 2, 50, 'N', 0, "1234567890X"), LQRX_PRN_BARCODE_DATA_FIRST,
            LQRX_MSG_NOT_NUMERIC);
    REFUSED(K_Prn_Barcode(0, 0, 1, 'U', 2, 2, 50, 'N', 0, "x"), LQRX_PRN_BARCODE_TYPE, LQRX_MSG_ARGUMENT);
    REFUSED(K_Bar2d_DataMatrix(1, 1, 1, 2, 2, 200, 0, 15, 0, 'N', 0, "x"), LQRX_DATAMATRIX_ARGUMENT,
            LQRX_MSG_ARGUMENT);
    REFUSED(K_Bar2d_RSS(1, 1, 1, 2, 50, 'E', 1, 3, "1", nullptr), LQRX_RSS_ARGUMENT, LQRX_MSG_ARGUMENT);
    REFUSED(K_Bar2d_QR_M(0, 0, 1, '0', 0, 2, 'Q', 3, 'A', 'N', 0, "x"), LQRX_QR_M_ARGUMENT, LQRX_MSG_ARGUMENT);
    REFUSED(K_Print_Out(0, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT, LQRX_MSG_ARGUMENT);
    REFUSED(K_Print_Out(1, 1, 10000, 1), LQRX_PRINT_OUT_ARGUMENT, LQRX_MSG_ARGUMENT);
    REFUSED(K_Print_Form(1, 1, 1, 1, "A,,B"), LQRX_PRINT_FORM_COMMAS, LQRX_MSG_FORM_NAME_COMMAS);
}

// A job of its own whose label header takes darkness lines until its
// LQRX_LABEL_HEADER_SIZE bytes are used up: the first line that does not fit
// is refused, and so is the print, whose closing records no longer fit.
// Returns how many lines were taken (the second job writes it down).
int FillLabelHeader() {
    OK(K_CreatePrn(0, "header.prn"));
    int taken = 0;
    int status = 0;
    for (int heat = 0; taken <= LQRX_LABEL_HEADER_SIZE; heat = (heat + 7) % 21) {
        status = K_Set_Darkness(heat);
        if (status) break;
        Check(__LINE__, "K_Set_Darkness(heat)", 0, 0);
        ++taken;
    }
    CheckOneMessage(__LINE__, "K_Set_Darkness(heat) on a full label header", status, LQRX_SET_DARKNESS_ARGUMENT,
                 LQRX_MSG_ARGUMENT);
    REFUSED(K_Print_Out(1, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT, LQRX_MSG_ARGUMENT);
    SILENT(K_ClosePrn());
    return taken;
}

void Forms() {
    OK(K_Set_Form("form.txt", "FORM1", 1));
    OK(K_Set_Form("form.txt", "FORM;,2", 2));
    OK(K_Prn_Text(10, 10, 1, 2, 0, 1, 1, 'N', 0, "over the form"));
    OK(K_Print_Form(2, 3, 4, 5, "FORM1,FORM;,2"));
    OK(K_Print_Form(1, 1, 9999, 99, "FORM1"));
}

}  // namespace

int main() {
    K_Set_MessageSinkEx(Sink, nullptr);
    WriteFixtures();

    const char* version = K_Get_DLL_Version(0);
    const std::string want = "Version: " + std::to_string(LQRX_VERSION_MAJOR) + "." +
                             std::to_string(LQRX_VERSION_MINOR) + " QV";
    RETURNS(version && want == version, 1);
    SHOWS(K_Get_DLL_VersionA(1), LQRX_VERSION_NUMBER, LQRX_MSG_VERSION);
    RETURNS(K_Get_DLL_VersionA(0), LQRX_VERSION_NUMBER);
    OK(K_Set_DebugDialog(1));
    OK(K_Set_ProcessDlg(0));
    OK(K_Set_ErrorDlg(0));
    SILENT(K_Set_CommTimeout(0, 30000));
    int first = -1, second = -1;
    SILENT(K_Get_CommTimeout(&first, &second));
    RETURNS(first == 0 && second == 30000, 1);

    std::remove("stream.prn");
    OK(K_CreatePrn(0, "stream.prn"));
    Settings();
    SystemCommands();
    Text();
    Refusals();
    OK(K_Print_Out(1, 1, 1, 1));
    Barcodes();
    OK(K_Print_Out(2, 3, 5, 2));
    OK(K_Set_Logic(2));
    LinesAndBoxes();
    OK(K_Print_Out(1, 2, 9999, 99));
    OK(K_Set_Logic(0));
    Symbols();
    OK(K_Print_Out(1, 1, 3, 1));
    Pictures();
    OK(K_Print_Out(1, 1, 1, 1));
    ChineseText();
    OK(K_Print_Out(2, 1, 1, 1));
    Limits();
    OK(K_Print_Out(1, 1, 1, 1));
    Forms();
    static const unsigned char now[] = {0x02, 'Q', '\r', '\n'};
    OK(K_WriteData(1, now, sizeof now));
    // A label with nothing on it, and the settings of the process once more.
    OK(K_Set_Cutting(9999));
    OK(K_Print_Out(1, 1, 1, 1));
    SILENT(K_ClosePrn());
    const int header_lines = FillLabelHeader();

    // A second job: the logic and the cut record stay with the process, a
    // saved conversion writes its one-bit image beside the stream.
    std::remove("second.prn");
    OK(K_CreatePort(0, 0, "second.prn"));
    OK(K_Set_Logic(2));
    OK(K_Prn_Text(10, 10, 1, 2, 0, 1, 1, 'N', 0, "second job"));
    const std::string header_text = "a label header took " + std::to_string(header_lines) + " darkness lines";
    OK(K_Prn_Text(10, 40, 1, 2, 0, 1, 1, 'N', 0, header_text.c_str()));
    static const char saved[] = "saved.bmp";  // the library keeps the pointer while saving is on
    OK(K_Set_BMPSave(1, saved));
    OK(K_Get_Graphic_ColorBMPEx(0, 0, 77, 45, 1, 1, 'B', "SAVED", "large24.bmp"));
    OK(K_Set_BMPSave(0, saved));
    OK(K_Print_Out(1, 1, 2, 1));
    SILENT(K_ClosePrn());
    WRITE("messages.txt", message_log);
    return 0;
}
