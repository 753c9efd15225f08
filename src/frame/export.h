// The frame every export runs in: trace record, argument checks, composition
// in the LineBuffer, append to the buffer the command belongs to.
//
//     constexpr Export kExport{"K_Set_Darkness()"};
//     int K_Set_Darkness(unsigned darkness) {
//         kExport.Trace().Unsigned("darkness", darkness);
//         if (darkness > 20) return kExport.Refuse(2481);
//         Line line;
//         line.Put('H').Pad2(darkness).Crlf();
//         return kExport.ToHeader(line, 2481);
//     }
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
        if (!line.ok() || !AppendToFields(line.size())) return Refuse(argument_code);
        return 0;
    }
    int ToHeader(const Line& line, int argument_code) const {
        if (!line.ok() || !AppendToHeader(line.size())) return Refuse(argument_code);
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
