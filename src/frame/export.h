// The frame every export runs in: trace record, argument checks, composition
// of the record in a Line, append to the buffer the command belongs to.
//
//     constexpr Export kSetDarkness{"K_Set_Darkness()"};
//     LQRX_API int LQRX_CALL K_Set_Darkness(int heat) {
//         kSetDarkness.Trace().Int("heat", heat);
//         if (!InRange(heat, 0, 20))
//             return kSetDarkness.RefuseRange(LQRX_SET_DARKNESS_ARGUMENT, "heat", heat, 0, 20);
//         Line line;
//         line.Put('H').Pad2(heat).Crlf();
//         return kSetDarkness.ToHeader(line, LQRX_SET_DARKNESS_ARGUMENT);
//     }
//
// The export checks its arguments under its own rules and names the one that
// failed in the message's detail ("heat 21 is above 20"); a value that slips
// past them and that the line cannot write fails the line, and ToHeader
// refuses it with the same code.
#pragma once

#include <cstdarg>

#include "frame/job_state.h"
#include "frame/line.h"
#include "frame/messages.h"
#include "frame/trace.h"

namespace lqrx {

class Export {
public:
    // The trace header and the message caption are usually the same text,
    // the export's name followed by "()".
    constexpr explicit Export(const char* name) : name_(name), caption_(name) {}
    constexpr Export(const char* name, const char* caption) : name_(name), caption_(caption) {}

    const char* name() const { return name_; }
    const char* caption() const { return caption_; }

    // Also notes the export as the one the application called, which the
    // details of internal routines name.
    TraceRecord Trace() const {
        NoteExport(name_);
        return TraceRecord(name_);
    }

    // Reports `message` under the caption and returns `code`.
    int Refuse(int code, int message = LQRX_MSG_ARGUMENT, Icon icon = Icon::Warning) const {
        Report(message, caption_, icon);
        return code;
    }
    // The same with a printf-style detail saying which argument failed and
    // why; it is composed only while messages are shown:
    //     return kX.Refuse(LQRX_X_ARGUMENT, "x %d is above %d", x, 9999);
    int Refuse(int code, const char* format, ...) const LQRX_PRINTF_FORMAT(3, 4) {
        if (!MessagesShown()) return code;
        va_list args;
        va_start(args, format);
        RefuseWith(LQRX_MSG_ARGUMENT, Icon::Warning, format, args);
        va_end(args);
        return code;
    }
    int Refuse(int code, int message, const char* format, ...) const LQRX_PRINTF_FORMAT(4, 5) {
        if (!MessagesShown()) return code;
        va_list args;
        va_start(args, format);
        RefuseWith(message, Icon::Warning, format, args);
        va_end(args);
        return code;
    }
    int Refuse(int code, int message, Icon icon, const char* format, ...) const
        LQRX_PRINTF_FORMAT(5, 6) {
        if (!MessagesShown()) return code;
        va_list args;
        va_start(args, format);
        RefuseWith(message, icon, format, args);
        va_end(args);
        return code;
    }

    // The composed line goes to the field buffer, the label header or the job
    // buffer. A line that overflowed, or does not fit, or finds no job, is
    // refused with `argument_code` (message 101) and appends nothing.
    int ToFields(const Line& line, int argument_code) const {
        if (!line.ok() || !AppendToFields(line.data(), line.size())) return RefuseLine(line, argument_code);
        return 0;
    }
    int ToHeader(const Line& line, int argument_code) const {
        if (!line.ok() || !AppendToHeader(line.data(), line.size())) return RefuseLine(line, argument_code);
        return 0;
    }
    // Growth failures of the job buffer are passed on (3070).
    int ToJob(const Line& line, int argument_code) const {
        if (!line.ok() || !Job().HasJob()) return RefuseLine(line, argument_code);
        return AppendToJob(line.data(), line.size());
    }

    // 0 while a job is open; otherwise refuses with `argument_code`.
    int RequireJob(int argument_code) const { return Job().HasJob() ? 0 : RefuseNoJob(argument_code); }
    int RefuseNoJob(int argument_code) const { return Refuse(argument_code, "%s", kNoJob); }

    // A value outside lo..hi: "heat 21 is above 20", "x -1 is below 0".
    int RefuseRange(int code, const char* argument, long long value, long long lo, long long hi) const {
        if (value < lo) return Refuse(code, "%s %lld is below %lld", argument, value, lo);
        if (value > hi) return Refuse(code, "%s %lld is above %lld", argument, value, hi);
        return Refuse(code, "%s %lld is not %lld..%lld", argument, value, lo, hi);
    }
    // A letter that is not one of `choices`: "speed 'P' is not one of A..O".
    int RefuseLetter(int code, const char* argument, char value, const char* choices) const {
        const unsigned char c = static_cast<unsigned char>(value);
        if (c < 0x20 || c >= 0x7F) return Refuse(code, "%s 0x%02X is not one of %s", argument, c, choices);
        return Refuse(code, "%s '%c' is not one of %s", argument, value, choices);
    }
    // A null pointer argument: "name is null".
    int RefuseNull(int code, const char* argument) const { return Refuse(code, "%s is null", argument); }

    static constexpr const char* kNoJob = "no print job is open (K_CreatePrn or K_CreatePort opens one)";

private:
    friend class Check;
    void RefuseWith(int message, Icon icon, const char* format, va_list args) const {
        char detail[kMaxDetail + 1];
        ComposeDetail(detail, caption_, format, args);
        ReportAlways(message, caption_, icon, detail);
    }
    // Why a composed record was not appended.
    int RefuseLine(const Line& line, int argument_code) const {
        if (!Job().HasJob()) return RefuseNoJob(argument_code);
        if (!line.ok()) return Refuse(argument_code, "%s", "a value cannot be written in the record");
        return Refuse(argument_code, "%s", "the record does not fit the label buffer");
    }

    const char* name_;
    const char* caption_;
};

// Positions and sizes that a four-digit field can hold.
constexpr int kMaxPosition = 9999;

// The argument checks of an export, in order; the first that fails is
// reported with a detail naming it, and the later ones are skipped:
//
//     if (int rc = Check(kPrnText, LQRX_PRN_TEXT_ARGUMENT)
//                      .Position(x, y)
//                      .NotNull("data", data)
//                      .result())
//         return rc;
class Check {
public:
    Check(const Export& ex, int code) : ex_(ex), code_(code) {}

    // A field's place: x and y within 0..kMaxPosition.
    Check& Position(long long x, long long y) {
        return Range("x", x, 0, kMaxPosition).Range("y", y, 0, kMaxPosition);
    }

    // value within lo..hi.
    Check& Range(const char* argument, long long value, long long lo, long long hi) {
        if (!failed_ && (value < lo || value > hi)) Fail(ex_.RefuseRange(code_, argument, value, lo, hi));
        return *this;
    }
    Check& AtLeast(const char* argument, long long value, long long lo) {
        if (!failed_ && value < lo) Fail(ex_.Refuse(code_, "%s %lld is below %lld", argument, value, lo));
        return *this;
    }
    Check& NotNull(const char* argument, const void* pointer) {
        if (!failed_ && !pointer) Fail(ex_.RefuseNull(code_, argument));
        return *this;
    }
    // Neither null nor empty.
    Check& Text(const char* argument, const char* text) {
        if (!failed_ && !text) Fail(ex_.RefuseNull(code_, argument));
        if (!failed_ && !*text) Fail(ex_.Refuse(code_, "%s is empty", argument));
        return *this;
    }
    // Any other condition, with its own detail.
    Check& That(bool holds, const char* format, ...) LQRX_PRINTF_FORMAT(3, 4) {
        if (failed_ || holds) return *this;
        failed_ = true;
        if (!MessagesShown()) return *this;
        va_list args;
        va_start(args, format);
        ex_.RefuseWith(LQRX_MSG_ARGUMENT, Icon::Warning, format, args);
        va_end(args);
        return *this;
    }

    // 0 when every check held, otherwise the code.
    int result() const { return failed_ ? code_ : 0; }

private:
    void Fail(int) { failed_ = true; }
    const Export& ex_;
    int code_;
    bool failed_ = false;
};

}  // namespace lqrx
