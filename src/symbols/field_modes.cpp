/*
 * Turns a mode letter and its step into the text that frames one record. Resolve checks the
 * letter, step and data and fills a SymbolMode. PutBefore and PutEnd write from that object, so
 * they belong after a Resolve that returned 0.
 */
#include "symbols/field_modes.h"

namespace lqrx {

int SymbolMode::Resolve(const Export& ex, const SymbolModeRules& rules, char letter, int step,
                        std::string_view data, SymbolMode& mode) {
    const char upper = rules.either_case ? UpperCase(letter) : letter;
    // Reset before the checks, so after a refusal the caller's object may be half filled.
    mode = SymbolMode{};
    mode.step_ = step;
    if (upper == 'T' && rules.offers_t) {
        mode.terminator_ = true;
    } else if (upper != 'N') {
        mode.counting_ = FindCountingMode(upper);
        if (!mode.counting_)
            return ex.RefuseLetter(rules.bad_mode, "mode", letter, rules.offers_t ? "N, T, A, B, C, D" : "N, A, B, C, D");
    }
    // The T line and the counting lines carry the step in two digits.
    if ((mode.terminator_ || mode.counting_) && (step < 0 || step > kMaxStep))
        return ex.RefuseRange(rules.argument, "numeric", step, 0, kMaxStep);
    if (mode.counting_ && mode.counting_->needs_digit && !EndsInDigit(data))
        return ex.Refuse(upper == 'A' ? rules.a_not_numeric : rules.c_not_numeric, LQRX_MSG_NOT_NUMERIC,
                         "mode %c counts, so the data must end in a digit", letter);
    return 0;
}

Line& SymbolMode::PutBefore(Line& line) const {
    if (terminator_) line.Put('T').Hex2(step_).Crlf();
    return line;
}

Line& SymbolMode::PutEnd(Line& line) const {
    // Mode T with step 65 puts "T41" CR LF before the record and the byte 0x41 here, ahead of the
    // record's CR LF.
    if (terminator_ && step_ != 0) line.Put(static_cast<char>(step_));
    line.Crlf();
    if (counting_) PutCountingLine(line, *counting_, step_);
    return line;
}

}  // namespace lqrx
