// PDF417 symbols.
//
//   ori "z" width narrow "000" row(y) column(x) normal security aspect(2)
//   row-count(2) column-count(2) data CR LF
#include "frame/export.h"
#include "frame/field_record.h"
#include "lqrx.h"
#include "symbols/field_modes.h"
#include "symbols/symbols.h"

namespace lqrx {

namespace {
// Both exports are refused under this caption, whichever one was called; their own captions only
// label the traces.
constexpr Export kBuilder{"On_Bar2d_PDF417()"};
constexpr Export kPdf417{"K_Bar2d_PDF417()"};
constexpr Export kPdf417Ori{"K_Bar2d_PDF417_Ori()"};
// Upper limit for narrow and width alike; the two are not compared with each other.
constexpr int kMaxBarWidth = 25;
}  // namespace

int On_Bar2d_PDF417(int x, int y, int ori, int narrow, int width, char normal, int security, int aspect,
                    int row, int column, char mode, int numeric, const char* data) {
    const SymbolModeRules& rules = kPdf417Modes;
    // These arguments share one return code. The row and normal follow separately because each has
    // a code of its own, so a call with several bad values reports one from this chain first. A
    // null data ends here, before Resolve turns the pointer into a string_view.
    if (int rc = Check(kBuilder, rules.argument)
                     .Position(x, y)
                     .Range("ori", ori, 1, 4)
                     .Range("narrow", narrow, 0, kMaxBarWidth)
                     .Range("width", width, 0, kMaxBarWidth)
                     .Range("security", security, 0, 8)
                     .Range("aspect", aspect, 0, 99)
                     .Range("column", column, 0, 30)
                     .Range("numeric", rules.RefusesStep(numeric) ? numeric : 0, 0, kMaxStep)
                     .NotNull("data", data)
                     .result())
        return rc;
    // Zero is let through as a value of its own, while 1 and 2 are refused along with negatives
    // and anything above 90.
    if (row != 0 && (row < 3 || row > 90))
        return kBuilder.Refuse(LQRX_PDF417_ROW, "row %d is not 0 (the printer chooses) or 3..90", row);
    // Lower case is accepted but the record gets the upper-case letter; a refusal still shows the
    // letter as the caller gave it.
    const char normal_letter = UpperCase(normal);
    if (normal_letter != 'F' && normal_letter != 'T')
        return kBuilder.RefuseLetter(LQRX_PDF417_NORMAL, "normal", normal, "F, T");

    SymbolMode field_mode;
    // The step has passed its range check by now, so what can still fail is the letter or, for
    // modes A and C, data that does not end in a digit.
    if (int rc = SymbolMode::Resolve(kBuilder, rules, mode, numeric, data, field_mode)) return rc;

    Line line;
    field_mode.PutBefore(line);
    // Width goes out before narrow, although the parameters come as narrow, width; swapping them
    // would still pass the checks, as both have the same range.
    PutFieldHead(line, ori, 'z', width, narrow, 0, y, x);
    // Fixed widths again: normal 't', security 5, aspect 1, row 0 and column 12 give "T5010012".
    line.Put(normal_letter).Digit(security).Pad2(aspect).Pad2(row).Pad2(column);
    line.Put(data);
    field_mode.PutEnd(line);
    return kBuilder.ToFields(line, rules.argument);
}

}  // namespace lqrx

using namespace lqrx;

extern "C" LQRX_API int LQRX_CALL K_Bar2d_PDF417(int x, int y, int narrow, int width, char normal, int security,
                                                 int aspect, int row, int column, char mode, int numeric,
                                                 const char* data) {
    kPdf417.Trace()
        .Int("x", x)
        .Int("y", y)
        .Int("narrow", narrow)
        .Int("width", width)
        .Char("normal", normal)
        .Int("security", security)
        .Int("aspect", aspect)
        .Int("row", row)
        .Int("column", column)
        .Char("mode", mode)
        .Int("numeric", numeric)
        .Text("data", data);
    // Supplies rotation 1, the only difference from K_Bar2d_PDF417_Ori.
    return On_Bar2d_PDF417(x, y, 1, narrow, width, normal, security, aspect, row, column, mode, numeric, data);
}

extern "C" LQRX_API int LQRX_CALL K_Bar2d_PDF417_Ori(int x, int y, int ori, int narrow, int width, char normal,
                                                     int security, int aspect, int row, int column, char mode,
                                                     int numeric, const char* data) {
    kPdf417Ori.Trace()
        .Int("x", x)
        .Int("y", y)
        .Int("ori", ori)
        .Int("narrow", narrow)
        .Int("width", width)
        .Char("normal", normal)
        .Int("security", security)
        .Int("aspect", aspect)
        .Int("row", row)
        .Int("column", column)
        .Char("mode", mode)
        .Int("numeric", numeric)
        .Text("data", data);
    // The rotation goes on as given; the builder holds it to 1..4.
    return On_Bar2d_PDF417(x, y, ori, narrow, width, normal, security, aspect, row, column, mode, numeric, data);
}
