// A job: its settings, job fields and the five buffers, with the operations
// that append to the calling thread's current job. The process has one
// default job, which every thread uses until it selects another one
// (K_Job_Select); its settings are the process-wide ones of a program that
// never selects a job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "lqrx.h"
#include "platform/allocation.h"

struct LqrxPort;

namespace lqrx {

// A buffer that grows as needed. `capacity` follows the exact-fit rule: it is
// always the largest length the buffer had to hold. The storage behind it is
// reserved geometrically (`reserved` bytes), so that n small appends cost
// time linear in n while the reported capacity stays exact.
struct GrowBuffer {
    unsigned char* block = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;
    uint32_t reserved = 0;

    void release();
};

// A buffer of fixed capacity, allocated when a job is opened.
struct FixedBuffer {
    unsigned char* block = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;

    bool allocate(uint32_t size);
    void release();
    uint32_t room() const { return block ? capacity - length : 0; }
};

// Who releases a rendering device context that the library created.
using DeviceContextRelease = void (*)(void* dc);

constexpr int kChineseFontFiles = 7;

struct CutRecordText {
    int flag = 0;
    char text[12] = {};
};

// Labels that were closed but that the port did not take whole. They lead
// the JobBuffer, in order, and go out ahead of the next label.
struct KeptLabels {
    uint32_t* ends = nullptr;  // JobBuffer offsets one past each kept label, ascending
    uint32_t count = 0;
    uint32_t room = 0;
    // How the last kept label was closed (lead, size record and trailer), so
    // that a print that only repeats it sends the kept job instead of a
    // second, empty label.
    char closing[LQRX_LINE_BUFFER_SIZE + 64] = {};
    uint32_t closing_length = 0;

    // Room to record one more label; false when no memory is left for it.
    bool Reserve();
    // Records a kept label ending at `end`, in the room Reserve made.
    void Add(uint32_t end) { ends[count++] = end; }
    // The first `n` bytes of the job went out: offsets move down by n.
    void Shift(uint32_t n);
    void release();
};

struct JobState {
    // Settings: the initial ones when the library is loaded (the default
    // job) or the job is made (K_Job_New), then kept until changed.
    int ErrorDialogSwitch = 1;  // the library's messages (K_Set_DebugDialog)
    int ProcessDialogSwitch = 1;
    int PortErrorDialogSwitch = 1;  // the port library's error reports (K_Set_ErrorDlg)
    int LibraryVersion = LQRX_VERSION_NUMBER;
    int PortTimeouts[5] = {0, 0, 0, 1000, 30000};
    int LogicMode = 0;
    CutRecordText CutRecord;
    int UsbDeviceCount = 0;
    int NetPrinterCount = 0;
    // The list lengths the last length calls returned (-1 before the first):
    // the room the application allocated, so a list that grew since is cut.
    int UsbListLength = -1;
    int NetListLength = -1;
    char VersionText[32] = {};
    const char* BmpSaveName = nullptr;
    int UniBCall = 0;

    // Job fields: reset when a job is opened.
    int PortSelection = 0;
    uint16_t LabelCounter = 0;
    void* PrinterDC = nullptr;
    int PrinterDCSupplied = 0;
    DeviceContextRelease PrinterDCRelease = nullptr;
    int BmpSaveSwitch = 0;
    std::FILE* ChineseFonts[kChineseFontFiles] = {};

    FixedBuffer LabelHeader;
    FixedBuffer FieldBuffer;
    GrowBuffer JobBuffer;
    GrowBuffer ScratchBuffer;
    KeptLabels Kept;

    // Where the job's port is, besides the port library's default port: the
    // caller's writer (K_CreatePrnWriter) while one is open, and the port of
    // the job's own, made by the port library on the first open of a job
    // other than the default one.
    K_Writer Writer = nullptr;
    void* WriterUser = nullptr;
    ::LqrxPort* Port = nullptr;

    // The record being composed: NUL-terminated text of at most 2047 bytes.
    // It belongs to one Line at a time (frame/line.h): LineBufferLease is the
    // lease of the Line that composes in it, and each new Line takes the next
    // one. Each job has its own, reached through the job like the rest of
    // its state.
    char LineBuffer[LQRX_LINE_BUFFER_SIZE] = {};
    uint64_t LineBufferLease = 0;

    // 1 for parallel ports (selections 1 to 3), 0 for all others.
    int WriteMode() const { return PortSelection >= 1 && PortSelection <= 3 ? 1 : 0; }
    // A job is open while its fixed buffers exist.
    bool HasJob() const { return LabelHeader.block != nullptr && FieldBuffer.block != nullptr; }
};

// The calling thread's current job: the default job until the thread
// selects another one. A thread-local read, no lock.
JobState& Job();
// The process's default job.
JobState& DefaultJob();
// Makes `job` (null: the default job) the calling thread's current job and
// returns the one current before.
JobState& SelectJob(JobState* job);

// The current job's LineBuffer, as an array: LineBuffer[i], or the text
// itself where a char* is wanted.
struct CurrentLineBuffer {
    operator char*() const { return Job().LineBuffer; }
    // Any integer index, so that an index of another width than size_t
    // (an int on 32-bit hosts) is no choice between this and char*'s own.
    template <typename Index>
    char& operator[](Index i) const {
        return Job().LineBuffer[i];
    }
};
inline constexpr CurrentLineBuffer LineBuffer{};

// Makes room for `addition` more bytes behind buf.length. Returns 0, or 3070
// (after message 102 under "On_WriteToBuffer()") when no memory is left; then
// the buffer is unchanged. Copies nothing and leaves the length alone.
int On_WriteToBuffer(GrowBuffer& buf, uint32_t addition);
// Message 102 under "On_WriteToBuffer()" and 3070, for a piece that cannot be held.
int ReportNoBufferMemory();

int AppendToJob(const void* bytes, uint32_t count);
int AppendToScratch(const void* bytes, uint32_t count);

// Append `count` bytes of `text` to the field buffer or the label header.
// They return false and append nothing when the piece does not fit or no
// job is open.
[[nodiscard]] bool AppendToFields(const char* text, uint32_t count);
[[nodiscard]] bool AppendToHeader(const char* text, uint32_t count);
// The same for the first `count` bytes of the LineBuffer, whichever Line
// composed them. The library appends a Line through Export (frame/export.h),
// which refuses a failed one.
[[nodiscard]] bool AppendToFields(uint32_t count);
[[nodiscard]] bool AppendToHeader(uint32_t count);

// The seed of every label header: STX "L" CR LF.
inline constexpr char kLabelStart[] = "\x02L\r\n";
void ReseedLabelHeader();

// Steps of opening and closing a job.
void JobReset();
void ReleaseJob();
void CloseChineseFonts();
void ReleasePrinterDC();

namespace testing {
// Puts every field of the default job back to its load-time value and makes
// it the calling thread's current job.
void ResetJobState();
}  // namespace testing

}  // namespace lqrx

// A job the application made with K_Job_New.
struct LqrxJob : lqrx::JobState {};
