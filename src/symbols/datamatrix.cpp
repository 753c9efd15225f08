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

constexpr Export kDataMatrix{"K_Bar2d_DataMatrix()"};
constexpr int kMaxMultiplier = 24;
constexpr int kMaxModules = 144;

bool IsMultiplier(int m) { return m >= 1 && m <= kMaxMultiplier; }
// Rows and columns: 0 (the printer chooses) or an even count up to 144.
bool IsModuleCount(int n) { return n >= 0 && n <= kMaxModules && n % 2 == 0; }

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
    const SymbolModeRules& rules = kDataMatrixModes;
    if (x < 0 || x > kMaxPosition || y < 0 || y > kMaxPosition || rotation < 1 || rotation > 4 ||
        !IsMultiplier(hor_mul) || !IsMultiplier(ver_mul) || data_format != 0 || !IsModuleCount(num_rows) ||
        !IsModuleCount(num_col) || rules.RefusesStep(numeric) || ECC != 200 || !data)
        return kDataMatrix.Refuse(rules.argument);

    SymbolMode field_mode;
    if (int rc = SymbolMode::Resolve(kDataMatrix, rules, mode, numeric, data, field_mode)) return rc;

    Line line;
    field_mode.PutBefore(line);
    PutW1Head(line, rotation, 'c', hor_mul, ver_mul, 0, y, x);
    line.Put("2000").Pad3(num_rows).Pad3(num_col);
    line.Put(data);
    field_mode.PutEnd(line);
    return kDataMatrix.ToFields(line, rules.argument);
}
