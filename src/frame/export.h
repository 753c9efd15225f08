// The frame every export runs in: trace record, argument checks, composition
// of the record in a Line, append to the buffer the command belongs to.
//
//     constexpr Export kSetDarkness{"K_Set_Darkness()"};
//     LQRX_API int LQRX_CALL K_Set_Darkness(int heat) {
//         kSetDarkness.Trace().Int("heat", heat);
//         if (!InRange(heat, 0, 20)) return kSetDarkness.Refuse(LQRX_SET_DARKNESS_ARGUMENT);
//         Line line;
//         line.Put('H').Pad2(heat).Crlf();
//         return kSetDarkness.ToHeader(line, LQRX_SET_DARKNESS_ARGUMENT);
//     }
//
// The export checks its arguments under its own rules; a value that slips
// past them and that the line cannot write fails the line, and ToHeader
// refuses it with the same code.
#pragma once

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

    TraceRecord Trace() const { return TraceRecord(name_); }

    // Reports `message` under the caption and returns `code`.
    int Refuse(int code, int message = LQRX_MSG_ARGUMENT, Icon icon = Icon::Warning) const {
        Report(message, caption_, icon);
        return code;
    }

    // The composed line goes to the field buffer, the label header or the job
    // buffer. A line that overflowed, or does not fit, or finds no job, is
    // refused with `argument_code` (message 101) and appends nothing.
    int ToFields(const Line& line, int argument_code) const {
        if (!line.ok() || !AppendToFields(line.data(), line.size())) return Refuse(argument_code);
        return 0;
    }
    int ToHeader(const Line& line, int argument_code) const {
        if (!line.ok() || !AppendToHeader(line.data(), line.size())) return Refuse(argument_code);
        return 0;
    }
    // Growth failures of the job buffer are passed on (3070).
    int ToJob(const Line& line, int argument_code) const {
        if (!line.ok() || !Job().HasJob()) return Refuse(argument_code);
        return AppendToJob(line.data(), line.size());
    }

    // 0 while a job is open; otherwise refuses with `argument_code`.
    int RequireJob(int argument_code) const { return Job().HasJob() ? 0 : Refuse(argument_code); }

private:
    const char* name_;
    const char* caption_;
};

}  // namespace lqrx
