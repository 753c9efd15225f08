// Data Matrix symbols (ECC 200).
//
//   rotation "W1c" hor_mul ver_mul "000" row(y) column(x) "200" "0"
//   num_rows(3) num_col(3) data CR LF
#include "frame/export.h"
#include "frame/field_record.h"
#include "lqrx.h"
#include "symbols/field_modes.h"
#include "symbols/symbols.h"

namespace lqrx {
namespace {

// Turns one call into a single Data Matrix record for the label. The arguments are traced, then
// checked, then the mode is resolved, and only when both steps return 0 is a line built and handed
// to ToFields. A refusal at either step returns its code with no line built.
constexpr Export kDataMatrix{"K_Bar2d_DataMatrix()"};
constexpr int kMaxMultiplier = 24;
constexpr int kMaxModules = 144;


}  // namespace
}  // namespace lqrx

using namespace lqrx;

extern "C" LQRX_API int LQRX_CALL K_Bar2d_DataMatrix(int x, int y, int rotation, int hor_mul, int ver_mul, int ECC,
                                                     int data_format, int num_rows, int num_col, char mode,
                                                     int numeric, const char* data) {
    kDataMatrix.Trace()
        .Int("x", x)
        .Int("y", y)
        .Int("rotation", rotation)
        .Int("hor_mul", hor_mul)
        .Int("ver_mul", ver_mul)
        .Int("ECC", ECC)
        .Int("data_format", data_format)
        .Int("num_rows", num_rows)
        .Int("num_col", num_col)
        .Char("mode", mode)
        .Int("numeric", numeric)
        .Text("data", data);
    // These rules supply the argument error code for both the check and ToFields. They also decide
    // whether numeric is range-checked: where RefusesStep is false, 0 is checked in its place and
    // passes.
    const SymbolModeRules& rules = kDataMatrixModes;
    // Rows and columns: 0 (the printer chooses) or an even count up to 144.
    if (int rc = Check(kDataMatrix, rules.argument)
                     .Position(x, y)
                     .Range("rotation", rotation, 1, 4)
                     .Range("hor_mul", hor_mul, 1, kMaxMultiplier)
                     .Range("ver_mul", ver_mul, 1, kMaxMultiplier)
                     .That(data_format == 0, "data_format %d is not 0", data_format)
                     .Range("num_rows", num_rows, 0, kMaxModules)
                     .That(num_rows % 2 == 0, "num_rows %d is odd", num_rows)
                     .Range("num_col", num_col, 0, kMaxModules)
                     .That(num_col % 2 == 0, "num_col %d is odd", num_col)
                     .Range("numeric", rules.RefusesStep(numeric) ? numeric : 0, 0, kMaxStep)
                     .That(ECC == 200, "ECC %d is not 200", ECC)
                     .NotNull("data", data)
                     .result())
        return rc;

    SymbolMode field_mode;
    // Runs after the check, so data is known not to be null here.
    if (int rc = SymbolMode::Resolve(kDataMatrix, rules, mode, numeric, data, field_mode)) return rc;

    Line line;
    field_mode.PutBefore(line);
    // Row goes before column in the record, hence y before x; the 0 fills the "000" height field.
    PutW1Head(line, rotation, 'c', hor_mul, ver_mul, 0, y, x);
    // ECC and data_format are written as fixed text because the check admits only 200 and 0. With
    // 16 rows and 48 columns this gives "2000016048".
    line.Put("2000").Pad3(num_rows).Pad3(num_col);
    line.Put(data);
    field_mode.PutEnd(line);
    return kDataMatrix.ToFields(line, rules.argument);
}
