// Barcodes and two-dimensional symbols, encoded by zint and drawn from its
// modules at the widths the field asks for.
#include "emulator/renderer_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "emulator/reading.h"

namespace lqrxemu {

// Bars from zint's modules; two-width symbologies get the record's
// narrow and wide widths per element.
Bitmap Renderer::Impl::Linear(Zint& z, int narrow, int wide, bool two_width, int height, bool readable, bool bearer) {
    zint_symbol* s = z.s;
    // Module indexes zint's fixed table without a check of its own, so the loops below must stay
    // within these caps.
    const int cols = std::min(s->width, 1152), rows = std::min(s->rows, 200);
    narrow = std::max(1, narrow);
    // A wide element must differ from a narrow one to be readable: narrow 3 with wide 3 is drawn
    // with wide 6.
    if (wide <= narrow) wide = narrow * 2;
    // xs holds the left edge of each module, plus one last entry for the right edge of the symbol,
    // so xs[c + 1] exists for every column.
    std::vector<int> xs(std::size_t(cols) + 1, 0);
    // Runs of equal modules are taken as elements: a run of one is narrow, a longer one wide,
    // however many modules zint gave it.
    if (two_width && rows == 1) {
        int a = 0;
        while (a < cols) {
            int b = a + 1;
            while (b < cols && z.Module(0, b) == z.Module(0, a)) ++b;
            const int len = b - a, element = len == 1 ? narrow : wide;
            // The element's width is spread over its modules without accumulating rounding: three
            // modules sharing 5 dots end at 1, 3 and 5.
            for (int i = 1; i <= len; ++i) xs[a + i] = xs[a] + element * i / len;
            a = b;
        }
    } else {
        for (int i = 0; i <= cols; ++i) xs[i] = i * narrow;
    }
    // Without a height from the field the bars are half an inch high, 101 dots at 203 dpi.
    const int bars = std::clamp(height > 0 ? height : options.dpi / 2, 1, kMaxSide);
    const int text_h = readable ? Scaled(18, options.dpi) : 0;
    const int bear = bearer ? 2 * narrow : 0;
    const int width = std::min(xs[cols], kMaxSide);
    // The human-readable line fits under the bars: its cells are made
    // narrower for a narrow symbol, down to 5 dots; a line that still
    // does not fit widens the picture, and is never cut.
    const std::string text = readable ? reinterpret_cast<const char*>(s->text) : "";
    int cell = std::max(4, text_h * 6 / 10);
    // Twelve characters under a symbol 60 wide get cells of 5 dots; under one 200 wide they keep
    // the full 10 at 203 dpi.
    if (!text.empty()) cell = std::clamp(width / int(text.size()), std::min(cell, 5), cell);
    // Twelve characters under a symbol 40 wide still need 60 dots, so the picture becomes 60 wide
    // and the bars keep their 40.
    const int picture_width = std::clamp(cell * int(text.size()), width, kMaxSide);
    Bitmap out(picture_width, bars + 2 * bear + (readable ? text_h + 2 : 0));
    // Row heights in proportion to zint's, the rows sharing the bar height.
    float total = 0;
    int flexible = 0;
    for (int r = 0; r < rows; ++r) {
        total += s->row_height[r];
        // A row without a height of its own counts as flexible. When all rows are, the bar height
        // is split evenly among them.
        flexible += s->row_height[r] <= 0;
    }
    int y = bear;
    for (int r = 0; r < rows; ++r) {
        int h;
        if (rows == 1) {
            h = bars;
        } else if (total <= 0 || flexible == rows) {
            h = bars / rows;
        } else {
            // With 100 dots for bars, rows of height 5 and 15 get 25 and 75.
            h = s->row_height[r] > 0 ? int(std::lround(bars * s->row_height[r] / total)) : 0;
        }
        // The last row takes whatever rounding left over, so the bars end exactly where the lower
        // bearer bar or the text begins.
        if (r == rows - 1) h = bear + bars - y;
        for (int c = 0; c < cols; ++c)
            if (z.Module(r, c)) out.Fill(xs[c], y, xs[c + 1] - xs[c], h);
        y += h;
    }
    if (bearer) {
        // The bearer bars span the symbol only, not the extra width a long text line may have
        // added.
        out.Fill(0, 0, width, bear);
        out.Fill(0, bear + bars, width, bear);
    }
    if (!text.empty()) {
        Bitmap t = MonoText(text, cell, text_h);
        // The text is centred under the bars, or starts at the left edge when it is wider than
        // they are.
        Blit(out, t, std::max(0, (width - t.width) / 2), bars + 2 * bear + 2, Logic::Or);
    }
    return out;
}

// Draws each dark module as a block of mw by mh dots. Quiet zones are not added, so the field's
// position is the corner of the symbol itself.
Bitmap Renderer::Impl::Matrix(Zint& z, int mw, int mh) {
    zint_symbol* s = z.s;
    mw = std::clamp(mw, 1, 64);
    mh = std::clamp(mh, 1, 64);
    const int cols = std::min(s->width, 1152), rows = std::min(s->rows, 200);
    // The largest symbol at 64 dots a module would far exceed kMaxSide, so the picture is cut
    // there.
    Bitmap out(std::min(cols * mw, kMaxSide), std::min(rows * mh, kMaxSide));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (z.Module(r, c)) out.Fill(c * mw, r * mh, mw, mh);
    return out;
}

// Chooses the zint symbology by the type letter, encodes, and leaves the drawing to Linear. The
// case of the letter decides only whether the data is printed under the bars; P and V go without
// it in either case.
Bitmap Renderer::Impl::Barcode(const Field& f, const std::string& data, Unit unit, std::vector<std::string>& notes) {
    const char letter = f.type[0];
    const char upper = letter >= 'a' && letter <= 'z' ? char(letter - 32) : letter;
    const bool readable = letter >= 'A' && letter <= 'Z' && upper != 'P' && upper != 'V';
    // A size that is not all digits gives height 0, which Linear and Refused each replace by a
    // default of their own.
    const int height = Conv(AllDigits(f.size) ? Number(f.size) : 0, unit);
    Zint z;
    bool two_width = false, bearer = false;
    std::string input = data;
    switch (upper) {
    case 'A': z.s->symbology = BARCODE_CODE39; two_width = true; break;
    case 'B': z.s->symbology = BARCODE_UPCA; break;
    case 'C': z.s->symbology = BARCODE_UPCE; break;
    case 'D': z.s->symbology = BARCODE_C25INTER; two_width = true; break;
    case 'E': z.s->symbology = BARCODE_CODE128; break;
    // One symbology serves all four, because zint tells EAN-13, EAN-8 and the add-ons apart by the
    // length of the data.
    case 'F': case 'G': case 'M': case 'N': z.s->symbology = BARCODE_EANX; break;
    case 'H': z.s->symbology = BARCODE_HIBC_39; two_width = true; break;
    // 123 becomes A123B, while data that begins with one of the letters is taken to carry both.
    // strchr also finds the string's closing null, hence the separate test for a zero byte.
    case 'I':
        z.s->symbology = BARCODE_CODABAR;
        two_width = true;
        // Codabar needs start and stop characters; plain data gets A and B.
        if (input.empty() || !std::strchr("ABCDabcd", input[0]) || !input[0]) input = "A" + input + "B";
        break;
    // For Interleaved 2 of 5, option_2 = 1 has zint append the check digit.
    case 'J': z.s->symbology = BARCODE_C25INTER; z.s->option_2 = 1; two_width = true; break;
    case 'K': z.s->symbology = BARCODE_PLESSEY; two_width = true; break;
    case 'L': z.s->symbology = BARCODE_C25INTER; z.s->option_2 = 1; two_width = true; bearer = true; break;
    case 'O': z.s->symbology = BARCODE_CODE93; break;
    case 'P': z.s->symbology = BARCODE_POSTNET; break;
    case 'Q': case 'R': case 'S':
        z.s->symbology = BARCODE_GS1_128;
        // Besides bracketing the data this sets the GS1 input mode on the symbol, so it has to
        // come before Encode.
        input = Gs1Input(input, z.s);
        break;
    case 'T': z.s->symbology = BARCODE_TELEPEN; two_width = true; break;
    case 'V': z.s->symbology = BARCODE_FIM; break;
    // Other letters keep the symbology of a fresh zint symbol, which is Code 128.
    default: break;
    }
    std::string error;
    if (!z.Encode(input, &error)) return Refused(std::string(BarcodeName(letter)), error, height, notes);
    // vfactor is the narrow width and hfactor the wide one; for symbologies without two widths
    // hfactor goes unused.
    return Linear(z, f.vfactor, f.hfactor, two_width, height, readable, bearer);
}

// GS1 data for zint: bracketed or parenthesised application identifiers
// as given; plain digits become one element (FNC1 and the digits).
std::string Renderer::Impl::Gs1Input(const std::string& data, zint_symbol* s) {
    // Assigned rather than added, so it replaces the earlier mode; the flags below must therefore
    // come after it.
    s->input_mode = GS1_MODE;
    if (data.find('[') != std::string::npos) return data;
    if (data.find('(') != std::string::npos) {
        s->input_mode |= GS1PARENS_MODE;
        return data;
    }
    // Taking the first two digits as the identifier is a guess, as some identifiers are longer, so
    // zint is told not to check it. 0112345678901231 becomes [01]12345678901231.
    s->input_mode |= GS1NOCHECK_MODE;
    // Two characters or fewer leave nothing to follow an identifier, so they go to zint unchanged.
    if (data.size() < 3) return data;
    return "[" + data.substr(0, 2) + "]" + data.substr(2);
}

// Keeps a field that cannot be encoded visible as a framed box with its name, and puts the reason
// in the notes. Without a height from the field the box is 300 x 100 dots at 203 dpi, scaled for
// 300.
Bitmap Renderer::Impl::Refused(const std::string& what, const std::string& why, int height, std::vector<std::string>& notes) {
    notes.push_back(what + " drawn as a placeholder: " + why);
    return Placeholder(what + "?", Scaled(300, options.dpi), height > 0 ? height : Scaled(100, options.dpi));
}

// Handles the two-dimensional and GS1 DataBar types. Each branch reads the symbol fields at the
// front of the data, turns them into zint options and removes them, so that only the content is
// encoded. Missing or malformed fields end in Refused where the type requires them; for QR Code
// they are optional.
Bitmap Renderer::Impl::Symbol(const Field& f, const std::string& data_in, Unit unit, std::vector<std::string>& notes) {
    Zint z;
    std::string error, data = data_in;
    const std::string& t = f.type;
    if (t == "W1D" || t == "W1d") {
        z.s->symbology = BARCODE_QRCODE;
        if (t == "W1D") {
            if (data.size() >= 2 && (data[0] == '1' || data[0] == '2') && data[1] == ',') {
                if (data[0] == '1') notes.push_back("QR Code model 1 drawn as model 2");
                data.erase(0, 2);
            }
            // H4A,HELLO gives error level 4 and mask 4 and leaves HELLO. Nothing is removed unless
            // the input mode and its comma follow, so plain HELLO, which also starts with H, is
            // encoded whole.
            if (data.size() >= 3 && std::strchr("HQML", data[0]) && data[0]) {
                std::size_t i = 1;
                int mask = -1;
                if (IsDigit(data[i])) mask = data[i++] - '0';
                // The length test covers data[i + 1] as well, since a mask digit moves i on by
                // one.
                if (i + 1 < data.size() + 0 && std::strchr("AaMm", data[i]) && data[i] && data[i + 1] == ',') {
                    z.s->option_1 = data[0] == 'L' ? 1 : data[0] == 'M' ? 2 : data[0] == 'Q' ? 3 : 4;
                    // zint expects the mask plus one in the second byte, where 0 leaves the choice
                    // to zint: mask 4 gives 5 << 8. The digits 8 and 9 are no masks and leave it
                    // so too.
                    if (mask >= 0 && mask <= 7) z.s->option_3 = (mask + 1) << 8;
                    if (data[i] == 'M' || data[i] == 'm') notes.push_back("QR Code manual input read as plain data");
                    data.erase(0, i + 2);
                }
            }
        }
        if (!z.Encode(data, &error)) return Refused("QR Code", error, 0, notes);
        return Matrix(z, f.hfactor, f.vfactor);
    }
    if (t == "W1c") {
        z.s->symbology = BARCODE_DATAMATRIX;
        z.s->option_3 = DM_SQUARE;  // a size of its own choice is square
        if (data.size() >= 10 && AllDigits(data.substr(0, 10))) {
            // Of the ten digits the last six count here: 2000022022 asks for 22 rows by 22
            // columns.
            const int rows = Number(data.substr(4, 3)), cols = Number(data.substr(7, 3));
            data.erase(0, 10);
            // Listed in the order of zint's own size numbers, so a size's place plus one is its
            // option_2: 22 x 22 is seventh and gives 7. Reordering the table would draw wrong
            // sizes.
            static const int sizes[][2] = {{10, 10}, {12, 12}, {14, 14}, {16, 16}, {18, 18}, {20, 20}, {22, 22},
                                           {24, 24}, {26, 26}, {32, 32}, {36, 36}, {40, 40}, {44, 44}, {48, 48},
                                           {52, 52}, {64, 64}, {72, 72}, {80, 80}, {88, 88}, {96, 96}, {104, 104},
                                           {120, 120}, {132, 132}, {144, 144}, {8, 18}, {8, 32}, {12, 26},
                                           {12, 36}, {16, 36}, {16, 48}};
            // Zero for both leaves the size to zint, without a note.
            if (rows || cols) {
                for (int i = 0; i < 30; ++i)
                    if (sizes[i][0] == rows && sizes[i][1] == cols) z.s->option_2 = i + 1;
                if (!z.s->option_2) notes.push_back("Data Matrix size " + std::to_string(rows) + " x " +
                                                    std::to_string(cols) + " unknown: size chosen by the data");
            }
        } else {
            return Refused("Data Matrix", "symbol fields missing", 0, notes);
        }
        if (!z.Encode(data, &error)) return Refused("Data Matrix", error, 0, notes);
        return Matrix(z, f.hfactor, f.vfactor);
    }
    if (t == "W1k") {
        if (data.size() < 4) return Refused("GS1 DataBar", "symbol fields missing", 0, notes);
        const char kind = data[0];
        std::size_t skip = 4;
        int seg = 0;
        // Only the expanded kind carries two more digits, the segments per row. Without them the
        // data begins right after the fourth character.
        if (kind == 'E' && data.size() >= 6 && AllDigits(data.substr(4, 2))) {
            seg = Number(data.substr(4, 2));
            skip = 6;
        }
        data.erase(0, skip);
        const std::size_t bar = data.find('|');
        if (bar != std::string::npos) {
            notes.push_back("GS1 DataBar composite part not drawn");
            // Everything from the bar on belongs to the composite part, so the linear part is
            // encoded alone.
            data.erase(bar);
        }
        switch (kind) {
        case 'R': case 'T': z.s->symbology = BARCODE_DBAR_OMN; break;
        case 'L': z.s->symbology = BARCODE_DBAR_LTD; break;
        case 'S': z.s->symbology = BARCODE_DBAR_STK; break;
        case 'D': z.s->symbology = BARCODE_DBAR_OMNSTK; break;
        case 'E':
            z.s->symbology = seg > 0 ? BARCODE_DBAR_EXPSTK : BARCODE_DBAR_EXP;
            // zint counts columns of two segments each, so 6 segments a row become 3 columns.
            if (seg > 0) z.s->option_2 = std::max(1, seg / 2);
            data = Gs1Input(data, z.s);
            break;
        default: return Refused("GS1 DataBar", std::string("type ") + kind + " unknown", 0, notes);
        }
        if (!z.Encode(data, &error)) return Refused("GS1 DataBar", error, 0, notes);
        const int module = std::max(1, f.hfactor);
        const int height = Conv(AllDigits(f.size) ? Number(f.size) : 0, unit);
        // A single row is drawn with uniform modules and 33 of them high unless the field gives a
        // height, 66 dots at module 2. Several rows go to Stacked, which keeps separators thin.
        if (z.s->rows == 1) return Linear(z, module, module, false, height > 0 ? height : module * 33, false, false);
        return Stacked(z, module, height);
    }
    if (t == "z") {
        // F or T (truncated), security, aspect, rows, columns, then the data.
        if (data.size() < 8 || (data[0] != 'F' && data[0] != 'T') || !AllDigits(data.substr(1, 7)))
            return Refused("PDF417", "symbol fields missing", 0, notes);
        z.s->symbology = data[0] == 'T' ? BARCODE_PDF417COMP : BARCODE_PDF417;
        // The digit after F or T is the security level: F3001205 means level 3, 12 rows and 5
        // columns.
        z.s->option_1 = data[1] - '0';
        const int rows = Number(data.substr(4, 2)), cols = Number(data.substr(6, 2));
        // Zero columns or rows leave that side for zint to choose.
        if (cols > 0) z.s->option_2 = cols;
        if (rows > 0) z.s->option_3 = rows;
        data.erase(0, 8);
        if (!z.Encode(data, &error)) return Refused("PDF417", error, 0, notes);
        const int module = std::max(1, f.vfactor);
        // vfactor is the module width and hfactor the row height here. Without hfactor a row is
        // three modules high, so module 2 gives rows of 6.
        return Matrix(z, module, f.hfactor > 0 ? f.hfactor : 3 * module);
    }
    if (t == "u") {
        if (data.size() < 15 || !AllDigits(data.substr(0, 15))) return Refused("MaxiCode", "symbol fields missing", 0, notes);
        z.s->symbology = BARCODE_MAXICODE;
        const std::string primary = data.substr(0, 15);
        data.erase(0, 15);
        // A primary message that is not all zeros selects mode 2, where zint takes it apart from
        // the data. All zeros mean there is none, and mode 4 carries the data alone.
        if (primary != std::string(15, '0')) {
            z.s->option_1 = 2;
            std::snprintf(z.s->primary, sizeof z.s->primary, "%s", primary.c_str());
        } else {
            z.s->option_1 = 4;
        }
        if (!z.Encode(data, &error)) return Refused("MaxiCode", error, 0, notes);
        // MaxiCode modules are hexagons, which Matrix cannot draw as blocks, so zint paints the
        // symbol itself. The bitmap belongs to z and has to be read before z goes out of scope.
        if (ZBarcode_Buffer(z.s, 0) >= ZINT_ERROR || !z.s->bitmap) return Refused("MaxiCode", z.s->errtxt, 0, notes);
        // A MaxiCode symbol is about 1.11 inches wide whatever its content.
        const int target = int(std::lround(1.11 * options.dpi));
        const int bw = z.s->bitmap_width, bh = z.s->bitmap_height;
        // The height follows zint's proportions at the fixed width, which is 225 dots at 203 dpi.
        const int th = std::max(1, int(std::lround(double(target) * bh / std::max(1, bw))));
        Bitmap out(target, th);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                // Each dot takes the nearest earlier pixel of zint's picture; as x stays below
                // target, sx stays below bw.
                const int sx = x * bw / target, sy = y * bh / th;
                const unsigned char* p = z.s->bitmap + (std::size_t(sy) * bw + sx) * 3;
                // Three colour bytes a pixel sum to at most 765, so a dot is black when its pixel
                // is in the darker half.
                out.at(x, y) = p[0] + p[1] + p[2] < 384;
            }
        return out;
    }
    return Refused(t, "symbol type unknown", 0, notes);
}

// A stacked symbol: zint gives separator rows a fixed height and leaves
// the data rows (height 0) to share what the symbol's height leaves.
Bitmap Renderer::Impl::Stacked(Zint& z, int module, int height) {
    zint_symbol* s = z.s;
    const int cols = std::min(s->width, 1152), rows = std::min(s->rows, 200);
    std::vector<int> heights(static_cast<std::size_t>(rows));
    int fixed = 0, flexible = 0;
    for (int r = 0; r < rows; ++r) {
        if (s->row_height[r] > 0) {
            // A separator is scaled with the module but never vanishes: at least one dot remains.
            heights[r] = std::max(1, int(std::lround(s->row_height[r] * module)));
            fixed += heights[r];
        } else {
            ++flexible;
        }
    }
    const int target = std::clamp(height > 0 ? height : int(std::lround(s->height * module)), 1, kMaxSide);
    int total = fixed;
    for (int r = 0; r < rows; ++r) {
        if (s->row_height[r] > 0) continue;
        // With 100 dots asked for and 6 taken by separators, two data rows get 47 each. A row is
        // at least one module high, so a height too small for the symbol is exceeded rather than
        // losing rows.
        heights[r] = std::max(module, (target - fixed) / std::max(1, flexible));
        total += heights[r];
    }
    // Sized by the sum of the rows, not by the target, since the minimum row height and rounding
    // can make them differ.
    Bitmap out(std::min(cols * module, kMaxSide), std::min(total, kMaxSide));
    int y = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            if (z.Module(r, c)) out.Fill(c * module, y, module, heights[r]);
        y += heights[r];
    }
    return out;
}

}  // namespace lqrxemu
