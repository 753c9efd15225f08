// QR Code symbols, with and without the model and option parts.
//
//   ori "W1D" scale scale value(3) row(y) column(x) [model ","]
//   [error mask dinput ","] data CR LF
//   ori "W1d" scale scale value(3) row(y) column(x) data CR LF
//
// Both take their mode letters as they are given (upper case only) and offer
// no T mode (kQrModelModes, kQrAutoModes).
#include "frame/export.h"
#include "frame/field_record.h"
#include "lqrx.h"
#include "symbols/field_modes.h"
#include "symbols/symbols.h"

namespace lqrx {

namespace {

constexpr Export kQrModel{"K_Bar2d_QR_M()", "On_Bar2d_QR_M()"};
constexpr Export kQrAuto{"K_Bar2d_QR_A()", "On_Bar2d_QR_A()"};

// The printer's module sizes: "1".."9", "A".."Z", "a".."z".
bool IsScale(char scale) {
    return (scale >= '1' && scale <= '9') || (scale >= 'A' && scale <= 'Z') || (scale >= 'a' && scale <= 'z');
}

// 0, or the refusal of the first argument that does not fit.
int CheckArguments(const Export& ex, int code, int x, int y, int ori, char scale, int value, const char* data) {
    return Check(ex, code)
        .Position(x, y)
        .Range("ori", ori, 1, 4)
        .Range("value", value, 0, 999)
        .That(IsScale(scale), "scale '%c' is not one of 1..9, A..Z, a..z", scale)
        .NotNull("data", data)
        .result();
}

bool IsErrorLevel(char error) { return error == 'H' || error == 'Q' || error == 'M' || error == 'L'; }
bool IsInputMode(char dinput) { return dinput == 'A' || dinput == 'a' || dinput == 'M' || dinput == 'm'; }

struct QrOptions {
    int model;
    char error;  // upper case
    int mask;
    char dinput;
};

// Each part is written only when its values are of the printer's sets.
void PutQrOptions(Line& line, const QrOptions& o) {
    if (o.model == 1 || o.model == 2) line.Digit(o.model).Put(',');
    if (IsErrorLevel(o.error) && IsInputMode(o.dinput)) {
        line.Put(o.error);
        if (o.mask >= 0 && o.mask <= 8) line.Digit(o.mask);
        line.Put(o.dinput).Put(',');
    }
}

// Composes and appends one QR Code record; `options` (the "W1D" form only)
// adds the model and option parts.
int PutQr(const Export& ex, const SymbolModeRules& rules, char symbol, int x, int y, int ori, char scale, int value,
          char mode, int numeric, const char* data, const QrOptions* options) {
    SymbolMode field_mode;
    if (int rc = SymbolMode::Resolve(ex, rules, mode, numeric, data, field_mode)) return rc;
    Line line;
    field_mode.PutBefore(line);
    PutW1Head(line, ori, symbol, scale, scale, value, y, x);
    if (options) PutQrOptions(line, *options);
    line.Put(data);
    field_mode.PutEnd(line);
    return ex.ToFields(line, rules.argument);
}

}  // namespace

}  // namespace lqrx

using namespace lqrx;

extern "C" LQRX_API int LQRX_CALL K_Bar2d_QR_M(int x, int y, int ori, char scale, int value, int model, char error,
                                               int mask, char dinput, char mode, int numeric, const char* data) {
    kQrModel.Trace()
        .Int("x", x)
        .Int("y", y)
        .Int("ori", ori)
        .Char("scale", scale)
        .Int("value", value)
        .Int("model", model)
        .Char("error", error)
        .Int("mask", mask)
        .Char("dinput", dinput)
        .Char("mode", mode)
        .Int("numeric", numeric)
        .Text("data", data);
    const QrOptions options{model, UpperCase(error), mask, dinput};
    if (int rc = CheckArguments(kQrModel, kQrModelModes.argument, x, y, ori, scale, value, data)) return rc;
    return PutQr(kQrModel, kQrModelModes, 'D', x, y, ori, scale, value, mode, numeric, data, &options);
}

extern "C" LQRX_API int LQRX_CALL K_Bar2d_QR_A(int x, int y, int ori, char scale, int value, char mode, int numeric,
                                               const char* data) {
    kQrAuto.Trace()
        .Int("x", x)
        .Int("y", y)
        .Int("ori", ori)
        .Char("scale", scale)
        .Int("value", value)
        .Char("mode", mode)
        .Int("numeric", numeric)
        .Text("data", data);
    if (int rc = CheckArguments(kQrAuto, kQrAutoModes.argument, x, y, ori, scale, value, data)) return rc;
    return PutQr(kQrAuto, kQrAutoModes, 'd', x, y, ori, scale, value, mode, numeric, data, nullptr);
}
