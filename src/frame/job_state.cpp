#include "frame/job_state.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "frame/messages.h"

namespace lqrx {

namespace {
JobState g_default_job;
// Every export reads this pointer, often several times: in an ELF shared
// library the initial-exec model makes that one load from the thread's
// block instead of a call into the dynamic linker. It takes 8 bytes of the
// static TLS that the C library keeps for libraries loaded later.
#if defined(__ELF__)
[[gnu::tls_model("initial-exec")]]
#endif
thread_local JobState* t_current_job = &g_default_job;
}  // namespace

JobState& Job() { return *t_current_job; }
JobState& DefaultJob() { return g_default_job; }

JobState& SelectJob(JobState* job) {
    JobState& before = *t_current_job;
    t_current_job = job ? job : &g_default_job;
    return before;
}

void GrowBuffer::release() {
    Deallocate(block);
    block = nullptr;
    length = 0;
    capacity = 0;
    reserved = 0;
}

bool KeptLabels::Reserve() {
    if (count < room) return true;
    const uint32_t more = room ? room * 2 : 8;
    if (more < room || more > UINT32_MAX / sizeof *ends) return false;
    auto* grown = static_cast<uint32_t*>(Reallocate(ends, std::size_t{more} * sizeof *ends));
    if (!grown) return false;
    ends = grown;
    room = more;
    return true;
}

void KeptLabels::Shift(uint32_t n) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (ends[i] > n) ends[kept++] = ends[i] - n;
    count = kept;
}

void KeptLabels::release() {
    Deallocate(ends);
    ends = nullptr;
    count = 0;
    room = 0;
    closing_length = 0;
}

bool FixedBuffer::allocate(uint32_t size) {
    release();
    block = static_cast<unsigned char*>(Allocate(size));
    if (!block) return false;
    capacity = size;
    length = 0;
    return true;
}

void FixedBuffer::release() {
    Deallocate(block);
    block = nullptr;
    capacity = 0;
}

int ReportNoBufferMemory() {
    ReportWhy(LQRX_MSG_MEMORY, "On_WriteToBuffer()", Icon::Warning, "%s", "no memory to grow the job buffer");
    return LQRX_WRITE_TO_BUFFER_MEMORY;
}

int On_WriteToBuffer(GrowBuffer& buf, uint32_t addition) {
    // Lengths are 32-bit counts: a piece that would pass them cannot be held.
    if (addition > UINT32_MAX - buf.length) return ReportNoBufferMemory();
    const uint32_t needed = buf.length + addition;
    if (needed <= buf.capacity) return 0;
    if (needed <= buf.reserved) {
        buf.capacity = needed;
        return 0;
    }
    // Reserve geometrically behind the exact-fit capacity. realloc keeps
    // large blocks in place (or remaps them) instead of copying them.
    uint64_t reserve = static_cast<uint64_t>(buf.reserved) * 2;
    if (reserve < needed) reserve = needed;
    if (reserve < 256) reserve = 256;
    if (reserve > UINT32_MAX) reserve = UINT32_MAX;
    auto* block = static_cast<unsigned char*>(Reallocate(buf.block, static_cast<std::size_t>(reserve)));
    if (!block && reserve > needed) {
        reserve = needed;
        block = static_cast<unsigned char*>(Reallocate(buf.block, needed));
    }
    if (!block) return ReportNoBufferMemory();
    buf.block = block;
    buf.capacity = needed;
    buf.reserved = static_cast<uint32_t>(reserve);
    return 0;
}

namespace {
int Append(GrowBuffer& buf, const void* bytes, uint32_t count) {
    if (int rc = On_WriteToBuffer(buf, count)) return rc;
    if (count) {
        std::memcpy(buf.block + buf.length, bytes, count);
        buf.length += count;
    }
    return 0;
}

bool AppendFixed(FixedBuffer& buf, const char* text, uint32_t count) {
    if (!buf.block || count > buf.capacity - buf.length) return false;
    if (count) std::memcpy(buf.block + buf.length, text, count);
    buf.length += count;
    return true;
}
}  // namespace

int AppendToJob(const void* bytes, uint32_t count) { return Append(Job().JobBuffer, bytes, count); }
int AppendToScratch(const void* bytes, uint32_t count) {
    return Append(Job().ScratchBuffer, bytes, count);
}

bool AppendToFields(const char* text, uint32_t count) { return AppendFixed(Job().FieldBuffer, text, count); }
bool AppendToHeader(const char* text, uint32_t count) { return AppendFixed(Job().LabelHeader, text, count); }
bool AppendToFields(uint32_t count) { return AppendToFields(Job().LineBuffer, count); }
bool AppendToHeader(uint32_t count) { return AppendToHeader(Job().LineBuffer, count); }

void ReseedLabelHeader() {
    FixedBuffer& header = Job().LabelHeader;
    std::memcpy(header.block, kLabelStart, 4);
    header.length = 4;
}

void CloseChineseFonts() {
    for (auto& file : Job().ChineseFonts) {
        if (file) std::fclose(file);
        file = nullptr;
    }
}

void ReleasePrinterDC() {
    JobState& j = Job();
    if (j.PrinterDC && !j.PrinterDCSupplied && j.PrinterDCRelease) j.PrinterDCRelease(j.PrinterDC);
    j.PrinterDC = nullptr;
    j.PrinterDCRelease = nullptr;
}

void JobReset() {
    JobState& j = Job();
    // A job opened over another one gives back what the earlier job held:
    // the font files and a device context the library created.
    ReleasePrinterDC();
    CloseChineseFonts();
    j.PrinterDCSupplied = 0;
    j.BmpSaveSwitch = 0;
    j.Writer = nullptr;  // an open on a port forgets the writer
    j.WriterUser = nullptr;
    j.LabelCounter = 0;
    j.Kept.release();
    j.JobBuffer.release();
    j.ScratchBuffer.release();
    j.FieldBuffer.length = 0;
}

void ReleaseJob() {
    JobState& j = Job();
    j.Kept.release();
    j.JobBuffer.release();
    j.ScratchBuffer.release();
    j.FieldBuffer.release();
    j.LabelHeader.release();
    CloseChineseFonts();
    ReleasePrinterDC();
}

namespace testing {
void ResetJobState() {
    SelectJob(nullptr);
    ReleaseJob();
    g_default_job = JobState{};
    FailAllocations(0);
}
}  // namespace testing

}  // namespace lqrx
