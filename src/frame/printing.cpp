// Printing the label, and raw data to and from the printer.
#include "frame/printing.h"

#include <cstring>

#include "frame/export.h"
#include "frame/job_port.h"
#include "frame/whole_file.h"
#include "platform/platform.h"
#include "platform/port_library.h"

using namespace lqrx;

namespace {
constexpr Export kPrintOut{"K_Print_Out()"};
constexpr Export kWriteData{"K_WriteData()"};
constexpr Export kReadData{"K_ReadData()"};
constexpr Export kInitialSetting{"K_Initial_Setting()"};

// Bytes of the trailer: "^nn" CR LF "Qnnnn" CR LF, the cut record, "E" CR LF;
// 0 when amount is not 0..99 or copies not 0..9999.
uint32_t ComposeTrailer(char* out, int copies, int amount) {
    uint32_t n = 0;
    out[n++] = '^';
    if (!ZeroPad2(amount, out + n)) return 0;
    n += 2;
    out[n++] = '\r';
    out[n++] = '\n';
    out[n++] = 'Q';
    if (!ZeroPad4(copies, out + n)) return 0;
    n += 4;
    out[n++] = '\r';
    out[n++] = '\n';
    const CutRecordText& cut = Job().CutRecord;
    if (cut.flag == 1)
        for (const char* c = cut.text; c < cut.text + sizeof cut.text && *c; ++c) out[n++] = *c;
    out[n++] = 'E';
    out[n++] = '\r';
    out[n++] = '\n';
    return n;
}

int LabelWrite(uint16_t label, const unsigned char* bytes, uint32_t length) {
    return job_port::Write(label, bytes, length);
}

// A print that only repeats the last one that did not go through: nothing
// was queued, placed or set since, and it closes its label the same way.
bool RepeatsKeptLabel(const JobState& job, std::string_view line, std::string_view trailer) {
    const KeptLabels& kept = job.Kept;
    if (kept.count == 0 || kept.closing_length == 0 || kept.ends[kept.count - 1] != job.JobBuffer.length ||
        job.FieldBuffer.length != 0 || job.LabelHeader.length != sizeof kLabelStart - 1)
        return false;
    const std::string_view closing(kept.closing, kept.closing_length);
    return closing.size() == line.size() + trailer.size() && closing.substr(0, line.size()) == line &&
           closing.substr(line.size()) == trailer;
}

// After a write of the job: 0 when the port took all of it. Otherwise 1000,
// and the labels the port took whole leave the job, so that the next print
// sends only what did not arrive, each label once.
int Delivered(JobState& job, int written) {
    GrowBuffer& buffer = job.JobBuffer;
    KeptLabels& kept = job.Kept;
    if (written >= 0 && static_cast<uint32_t>(written) == buffer.length) {
        buffer.length = 0;
        kept.count = 0;
        kept.closing_length = 0;
        return LQRX_OK;
    }
    // (A count past what was given says nothing: then everything stays.)
    const uint32_t count = written > 0 && static_cast<uint32_t>(written) < buffer.length ? static_cast<uint32_t>(written) : 0;
    uint32_t taken = 0;
    for (uint32_t i = 0; i < kept.count && kept.ends[i] <= count; ++i) taken = kept.ends[i];
    if (taken > 0) {
        std::memmove(buffer.block, buffer.block + taken, buffer.length - taken);
        buffer.length -= taken;
        kept.Shift(taken);
    }
    return LQRX_SHORT_WRITE;
}
}  // namespace

namespace lqrx {

int CloseLabel(int width, int height, int copies, int amount, std::string_view lead) {
    JobState& job = Job();
    Line line;
    line.Put(lead).Put('D').Dec(static_cast<unsigned>(width)).Dec(static_cast<unsigned>(height)).Crlf();
    if (!line.ok() || line.size() > job.LabelHeader.room()) return kCloseLabelDoesNotFit;

    char trailer[40];
    const uint32_t trailer_length = ComposeTrailer(trailer, copies, amount);
    if (trailer_length == 0) return kCloseLabelDoesNotFit;
    KeptLabels& kept = job.Kept;
    if (RepeatsKeptLabel(job, line.view(), {trailer, trailer_length})) {
        // The print that did not go through, called again with nothing new:
        // the kept job goes out as it is, without an empty label behind it.
        ++job.LabelCounter;
        return Delivered(job, LabelWrite(job.LabelCounter, job.JobBuffer.block, job.JobBuffer.length));
    }

    // Room for the whole label, and for recording it as kept, is made at
    // once, so that a lack of memory leaves the job as it was instead of
    // sending a label with parts missing, or one that would be sent again
    // after the port took it whole.
    const uint64_t label_length =
        uint64_t{job.LabelHeader.length} + line.size() + job.FieldBuffer.length + trailer_length;
    if (label_length > UINT32_MAX - job.JobBuffer.length)
        return ReportNoBufferMemory();
    if (int rc = On_WriteToBuffer(job.JobBuffer, static_cast<uint32_t>(label_length))) return rc;
    if (!kept.Reserve()) return ReportNoBufferMemory();

    // The closing is kept aside before the header takes the size record.
    uint32_t closing_length = 0;
    if (line.size() + trailer_length <= sizeof kept.closing) {
        std::memcpy(kept.closing, line.data(), line.size());
        std::memcpy(kept.closing + line.size(), trailer, trailer_length);
        closing_length = line.size() + trailer_length;
    }
    (void)AppendToHeader(line.data(), line.size());
    AppendToJob(job.LabelHeader.block, job.LabelHeader.length);
    AppendToJob(job.FieldBuffer.block, job.FieldBuffer.length);
    AppendToJob(trailer, trailer_length);

    // The label is in the job now, whether or not the port takes it: the
    // next label starts empty.
    job.FieldBuffer.length = 0;
    ReseedLabelHeader();
    kept.Add(job.JobBuffer.length);
    kept.closing_length = closing_length;

    ++job.LabelCounter;
    return Delivered(job, LabelWrite(job.LabelCounter, job.JobBuffer.block, job.JobBuffer.length));
}

}  // namespace lqrx

extern "C" {

LQRX_API int LQRX_CALL K_Print_Out(int width, int height, int copies, int amount) {
    kPrintOut.Trace().Int("width", width).Int("height", height).Int("copies", copies).Int("amount", amount);
    if (int rc = Check(kPrintOut, LQRX_PRINT_OUT_ARGUMENT)
                     .Range("copies", copies, 1, LQRX_MAX_COPIES)
                     .Range("amount", amount, 1, LQRX_MAX_AMOUNT)
                     .Range("width", width, 1, 2)
                     .Range("height", height, 1, 3)
                     .result())
        return rc;
    if (int rc = kPrintOut.RequireJob(LQRX_PRINT_OUT_ARGUMENT)) return rc;
    static constexpr std::string_view kLead[] = {"", "A1\r\n", "A2\r\n"};
    const int logic = Job().LogicMode;
    int rc = CloseLabel(width, height, copies, amount, kLead[logic >= 0 && logic <= 2 ? logic : 0]);
    if (rc == kCloseLabelDoesNotFit)
        return kPrintOut.Refuse(LQRX_PRINT_OUT_ARGUMENT, "%s", "the label's closing records do not fit the label header");
    return rc;
}

LQRX_API int LQRX_CALL K_WriteData(int IsImmediate, const unsigned char* pbuf, unsigned int length) {
    kWriteData.Trace().Int("IsImmediate", IsImmediate).Unsigned("length", length).Bytes("pbuf", pbuf, length);
    if (!pbuf) return kWriteData.RefuseNull(LQRX_WRITE_DATA_ARGUMENT, "pbuf");
    if (IsImmediate != 0) {
        int written = LabelWrite(1, pbuf, length);
        return written >= 0 && static_cast<unsigned>(written) == length ? LQRX_OK : LQRX_SHORT_WRITE;
    }
    if (int rc = kWriteData.RequireJob(LQRX_WRITE_DATA_ARGUMENT)) return rc;
    return AppendToJob(pbuf, length);
}

LQRX_API unsigned int LQRX_CALL K_ReadData(void* pbuf, unsigned int length, unsigned int dwTimeoutms) {
    kReadData.Trace().Address("pbuf", pbuf).Unsigned("length", length).Unsigned("dwTimeoutms", dwTimeoutms);
    if (!pbuf) return static_cast<unsigned>(kReadData.RefuseNull(0, "pbuf"));
    const uint32_t start = platform::TickCount();
    unsigned int count = 0;
    if (length == 0) return 0;
    if (job_port::OnWriter()) return 0;
    if (!port::Get()) return 0;
    auto* bytes = static_cast<unsigned char*>(pbuf);
    for (;;) {
        int got = job_port::Read(bytes + count, length - count);
        // Never trust a count that passes the room it was given.
        if (got > 0) count += static_cast<unsigned>(got) < length - count ? static_cast<unsigned>(got) : length - count;
        if (count == length) break;
        platform::SleepMilliseconds(1);
        if (static_cast<uint32_t>(platform::TickCount() - start) >= dwTimeoutms) break;
    }
    return count;
}

LQRX_API int LQRX_CALL K_Initial_Setting(unsigned int Type, const char* Source) {
    kInitialSetting.Trace().Int("Type", static_cast<int>(Type)).Text("Source", Source);
    if (int rc = Check(kInitialSetting, LQRX_INITIAL_SETTING_ARGUMENT)
                     .That(Type <= 1, "Type %u is not 0 or 1", Type)
                     .Text("Source", Source)
                     .result())
        return rc;
    if (int rc = kInitialSetting.RequireJob(LQRX_INITIAL_SETTING_ARGUMENT)) return rc;
    if (Type == 0) return AppendToJob(Source, static_cast<uint32_t>(std::char_traits<char>::length(Source)));

    static_assert(LQRX_MAX_SETTING_FILE <= UINT32_MAX);
    WholeFile file;
    if (int rc = file.Read(kInitialSetting, Source, LQRX_MAX_SETTING_FILE, LQRX_INITIAL_SETTING_OPEN,
                           LQRX_INITIAL_SETTING_MEMORY, /*memory_always=*/true))
        return rc;
    return AppendToJob(file.data(), static_cast<uint32_t>(file.size()));
}

}  // extern "C"
