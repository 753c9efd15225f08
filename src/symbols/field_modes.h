// The field modes of the two-dimensional symbols.
//
//   mode  before the record      right behind the data        after the record's CR LF
//   A     -                      -                            "+" ZeroPad2(step) CR LF
//   B     -                      -                            ">" ZeroPad2(step) CR LF
//   C     -                      -                            "-" ZeroPad2(step) CR LF
//   D     -                      -                            "<" ZeroPad2(step) CR LF
//   N     -                      -                            -
//   T     "T" ZeroPadHex2(step)  the byte of value step       -
//         CR LF                  (none for step 0)
//
// A and C make the printer count the field's number, so their data must end
// in a decimal digit. T tells the printer which byte ends the data.
//
// The symbols take the mode letter in different ways (case, whether T is
// offered, whether the step is always range-checked) and report with codes of
// their own; kSymbolModes below is the one place that says how.
#pragma once

#include <string_view>

#include "frame/export.h"
#include "frame/field_record.h"
#include "frame/line.h"
#include "lqrx.h"

namespace lqrx {

// The steps that the mode lines can carry.
constexpr int kMaxStep = 99;

struct SymbolModeRules {
    bool either_case;   // a lower-case letter acts as its upper-case form
    bool offers_t;      // mode T is accepted
    bool step_checked;  // the step is one of the range checks in every mode;
                        // otherwise only where a mode line carries it
    int argument;       // range error (message 101)
    int a_not_numeric;  // mode A, data without a final digit (message 106)
    int c_not_numeric;  // mode C, likewise
    int bad_mode;       // a letter the symbol does not offer (message 101)

    // True when the step is out of range for a symbol that always checks it.
    bool RefusesStep(int step) const { return step_checked && (step < 0 || step > kMaxStep); }
};

// How each symbol takes its mode: either case, T offered, step always
// checked; then its codes for the range, mode A, mode C and the letter.
inline constexpr SymbolModeRules kMaxiModes{true, true, true,  //
    LQRX_MAXI_ARGUMENT, LQRX_MAXI_MODE_A_NOT_NUMERIC, LQRX_MAXI_MODE_C_NOT_NUMERIC, LQRX_MAXI_MODE};
inline constexpr SymbolModeRules kPdf417Modes{true, true, true,  //
    LQRX_PDF417_ARGUMENT, LQRX_PDF417_MODE_A_NOT_NUMERIC, LQRX_PDF417_MODE_C_NOT_NUMERIC, LQRX_PDF417_MODE};
inline constexpr SymbolModeRules kQrModelModes{false, false, false,  //
    LQRX_QR_M_ARGUMENT, LQRX_QR_M_NOT_NUMERIC, LQRX_QR_M_NOT_NUMERIC, LQRX_QR_M_MODE};
inline constexpr SymbolModeRules kQrAutoModes{false, false, false,  //
    LQRX_QR_A_ARGUMENT, LQRX_QR_A_NOT_NUMERIC, LQRX_QR_A_NOT_NUMERIC, LQRX_QR_A_MODE};
inline constexpr SymbolModeRules kDataMatrixModes{true, true, true,  //
    LQRX_DATAMATRIX_ARGUMENT, LQRX_DATAMATRIX_NOT_NUMERIC, LQRX_DATAMATRIX_NOT_NUMERIC, LQRX_DATAMATRIX_MODE};

// A mode letter that passed its checks, ready to frame one record.
class SymbolMode {
public:
    // Checks the letter, the step and the data under `rules`. Returns 0, or
    // reports the failure under `ex`'s caption and returns its code.
    static int Resolve(const Export& ex, const SymbolModeRules& rules, char letter, int step,
                       std::string_view data, SymbolMode& mode);

    // What stands before the record: the T line.
    Line& PutBefore(Line& line) const;
    // What ends the record, from right behind the data: the T byte, the
    // record's CR LF and the counting line.
    Line& PutEnd(Line& line) const;

private:
    const CountingMode* counting_ = nullptr;
    bool terminator_ = false;
    int step_ = 0;
};

}  // namespace lqrx
