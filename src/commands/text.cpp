// Text in the printer's resident fonts: one field record, optionally counted
// from label to label or mirrored.
#include "frame/field_record.h"

using namespace lqrx;

namespace {

constexpr Export kPrnText{"K_Prn_Text()"};

constexpr FieldModeCodes kTextModes{LQRX_PRN_TEXT_MODE_A_NOT_NUMERIC, LQRX_PRN_TEXT_MODE_C_NOT_NUMERIC,
                                    LQRX_PRN_TEXT_MODE};

constexpr int kMaxTextFactor = 24;

// The record's head with the font character and the size field of the font:
// the type for font 9 (three digits) and fonts 11 and 12 ("00" and its
// digit), "000" for the others.
void PutTextHead(Line& line, int ori, int font, int type, int horizontal, int vertical, int y, int x) {
    // The font's own digit; 11 and 12 are the two characters after "9".
    const char letter = static_cast<char>(font <= 9 ? '0' + font : '0' + font - 1);
    const int size = font == 9 || font >= 11 ? type : 0;
    PutFieldHead(line, ori, letter, horizontal, vertical, size, y, x);
}

}  // namespace

extern "C" LQRX_API int LQRX_CALL K_Prn_Text(int x, int y, int ori, int font, int type, int hor_factor,
                                             int ver_factor, char mode, int numeric, const char* data) {
    kPrnText.Trace()
        .Int("x", x)
        .Int("y", y)
        .Int("ori", ori)
        .Int("font", font)
        .Int("type", type)
        .Int("hor_factor", hor_factor)
        .Int("ver_factor", ver_factor)
        .Char("mode", mode)
        .Int("numeric", numeric)
        .Text("data", data);
    if (int rc = Check(kPrnText, LQRX_PRN_TEXT_ARGUMENT)
                     .Position(x, y)
                     .Range("ori", ori, 1, 4)
                     .Range("hor_factor", hor_factor, 0, kMaxTextFactor)
                     .Range("ver_factor", ver_factor, 0, kMaxTextFactor)
                     // Font 10 has no font character. The size field of fonts 11 and 12 is
                     // "00" and one digit, so their type is 0..9.
                     .That(InRange(font, 0, 9) || font == 11 || font == 12, "font %d: fonts are 0..9, 11 and 12", font)
                     .Range("type", type, 0, font >= 11 ? 9 : 999)
                     .Range("numeric", numeric, 0, 99)
                     .NotNull("data", data)
                     .result())
        return rc;
    const char upper = UpperCase(mode);
    const std::string_view text = TextOf(data);

    Line line;
    if (upper == 'M') line.Put("M\r\n");
    PutTextHead(line, ori, font, type, hor_factor, ver_factor, y, x);
    line.Put(text).Crlf();
    if (upper == 'M') line.Put("M\r\n");
    else if (int rc = PutFieldMode(kPrnText, line, upper, numeric, text, kTextModes)) return rc;
    return kPrnText.ToFields(line, LQRX_PRN_TEXT_ARGUMENT);
}
