// Opening and closing a job, and the settings of how ports are opened.
#include <cstdint>

#include "frame/export.h"
#include "frame/job_port.h"
#include "platform/platform.h"
#include "platform/port_library.h"

using namespace lqrx;

namespace {

constexpr Export kCreatePrn{"K_CreatePrn()"};
constexpr Export kCreatePort{"K_CreatePort()"};
constexpr Export kCreatePrnWriter{"K_CreatePrnWriter()"};
constexpr Export kClosePrn{"K_ClosePrn()"};
constexpr Export kProcessDlg{"K_Set_ProcessDlg()"};
constexpr Export kErrorDlg{"K_Set_ErrorDlg()"};
constexpr Export kPrncomportPC{"K_Set_Prncomport_PC()"};

// The port library, or message 115 and null.
const port::Api* PortLibraryFor(const Export& ex) {
    const port::Api* api = port::Get();
    if (!api)
        ReportWhy(LQRX_MSG_PORT_OPEN, ex.caption(), Icon::Warning,
                  "the port library cannot be loaded (LQRX_PORT_LIBRARY, %s beside this library, or the host's "
                  "search path), or lacks a function",
                  platform::kPortLibraryName);
    return api;
}

// A failed open leaves no job: the buffers go with it, so that every command
// that needs a job refuses with its argument error instead of queueing for
// a port that is not open (K_Print_Out would report a short write).
int NoJob(int code) {
    ReleaseJob();
    return code;
}

// The fixed buffers of the new job and the seed of its header. 0, 2042 or
// 2045.
int AllocateBuffers(const Export& ex) {
    JobState& job = Job();
    if (!job.FieldBuffer.allocate(LQRX_FIELD_BUFFER_SIZE))
        return ex.Refuse(LQRX_OPEN_NO_FIELD_BUFFER, LQRX_MSG_MEMORY, "no memory for the %d-byte field buffer",
                         LQRX_FIELD_BUFFER_SIZE);
    if (!job.LabelHeader.allocate(LQRX_LABEL_HEADER_SIZE))
        return ex.Refuse(LQRX_OPEN_NO_LABEL_HEADER, LQRX_MSG_MEMORY, "no memory for the %d-byte label header",
                         LQRX_LABEL_HEADER_SIZE);
    ReseedLabelHeader();
    return LQRX_OK;
}

// Everything an open through the port library needs before the port opens:
// the library, the job's own port (a job other than the default one), the
// buffers and the port's time-outs. 0, or the result of the open, which then
// leaves no job.
int PrepareOpen(const Export& ex, const port::Api*& api) {
    api = PortLibraryFor(ex);
    if (!api) return NoJob(LQRX_OPEN_NO_PORT_LIBRARY);
    if (int rc = job_port::Prepare(ex, *api)) return NoJob(rc);
    if (int rc = AllocateBuffers(ex)) return rc;  // no job: a buffer is missing
    job_port::SetTimeouts(*api, Job().PortTimeouts);
    return LQRX_OK;
}

// The progress display follows the switch after every open, whatever the open
// gave; a failed open is reported with message 115.
int FinishOpen(const Export& ex, const port::Api& api, int opened, int selection, const char* filename) {
    job_port::ShowProcess(api);
    if (opened != 0)
        return NoJob(ex.Refuse(opened, LQRX_MSG_PORT_OPEN, "port selection %d (\"%s\") did not open: port result %d",
                               selection, filename ? filename : "", opened));
    return LQRX_OK;
}

}  // namespace

extern "C" {

LQRX_API int LQRX_CALL K_CreatePrn(int selection, const char* filename) {
    kCreatePrn.Trace().Int("selection", selection).Text("filename", filename);
    JobReset();
    Job().PortSelection = selection;
    if (selection < 0 || selection > 13 || (selection > 6 && selection < 10))
        return NoJob(kCreatePrn.Refuse(LQRX_CREATEPRN_SELECTION, "selection %d is not 0..6 or 10..13", selection));
    const port::Api* api = nullptr;
    if (int rc = PrepareOpen(kCreatePrn, api)) return rc;
    int opened = job_port::Open(*api, selection, filename);
    return FinishOpen(kCreatePrn, *api, opened, selection, filename);
}

LQRX_API int LQRX_CALL K_CreatePort(int nPortType, int nPort, const char* filename) {
    kCreatePort.Trace().Int("nPortType", nPortType).Int("nPort", nPort).Text("filename", filename);
    JobReset();
    const port::Api* api = nullptr;
    if (int rc = PrepareOpen(kCreatePort, api)) return rc;
    int opened;
    static constexpr int kSelections[] = {0, 4, -1, 10, 11, 13, 12};  // -1: nPort
    switch (nPortType) {
    case 0: opened = job_port::Open(*api, 0, filename); break;
    case 1: opened = job_port::OpenNumber(*api, nPort); break;
    case 2: opened = job_port::Open(*api, nPort, filename); break;
    case 3: opened = job_port::Open(*api, 10, filename); break;
    case 4: opened = job_port::Open(*api, 11, filename); break;
    case 5: opened = job_port::Open(*api, 13, filename); break;
    case 6: opened = job_port::Open(*api, 12, filename); break;
    default: return LQRX_OK;  // an unknown type opens nothing and keeps the selection
    }
    // The selection kept decides the write mode: 4 (mode 0) for port type 2,
    // 1 (mode 1) for every other type, whatever selection was opened.
    Job().PortSelection = nPortType == 2 ? 4 : 1;
    const int selection = kSelections[nPortType] < 0 ? nPort : kSelections[nPortType];
    return FinishOpen(kCreatePort, *api, opened, selection, nPortType == 1 ? "" : filename);
}

LQRX_API int LQRX_CALL K_CreatePrnWriter(K_Writer writer, void* user) {
    kCreatePrnWriter.Trace()
        .Address("writer", reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(writer)))
        .Address("user", user);
    JobReset();
    Job().PortSelection = 0;
    if (!writer) return NoJob(kCreatePrnWriter.RefuseNull(LQRX_CREATEPRN_WRITER_ARGUMENT, "writer"));
    job_port::UseWriter(writer, user);
    if (int rc = AllocateBuffers(kCreatePrnWriter)) {
        job_port::Close();
        return rc;
    }
    return LQRX_OK;
}

LQRX_API void LQRX_CALL K_ClosePrn(void) {
    kClosePrn.Trace();
    job_port::Close();
    ReleaseJob();
}

LQRX_API int LQRX_CALL K_Set_ProcessDlg(int nShow) {
    kProcessDlg.Trace().Int("nShow", nShow);
    Job().ProcessDialogSwitch = nShow;
    if (const port::Api* api = port::Get()) job_port::ShowProcess(*api);
    return LQRX_OK;
}

LQRX_API int LQRX_CALL K_Set_ErrorDlg(int nShow) {
    kErrorDlg.Trace().Int("nShow", nShow);
    Job().PortErrorDialogSwitch = nShow;
    if (const port::Api* api = port::Get()) job_port::ShowErrors(*api);
    return LQRX_OK;
}

LQRX_API void LQRX_CALL K_Set_CommTimeout(int first, int second) {
    Job().PortTimeouts[2] = first;
    Job().PortTimeouts[4] = second;
}

LQRX_API void LQRX_CALL K_Get_CommTimeout(int* first, int* second) {
    if (first) *first = Job().PortTimeouts[2];
    if (second) *second = Job().PortTimeouts[4];
}

LQRX_API int LQRX_CALL K_Set_Prncomport_PC(int nBaudRate, int nByteSize, int nParity, int nStopBits, int nDsr,
                                           int nCts, int nXonXoff) {
    kPrncomportPC.Trace()
        .Int("nBaudRate", nBaudRate)
        .Int("nByteSize", nByteSize)
        .Int("nParity", nParity)
        .Int("nStopBits", nStopBits)
        .Int("nDsr", nDsr)
        .Int("nCts", nCts)
        .Int("nXonXoff", nXonXoff);
    bool byte_size_ok = nByteSize == 0 || nByteSize == 7 || nByteSize == 8;
    if (int rc = Check(kPrncomportPC, LQRX_PRNCOMPORT_PC_ARGUMENT)
                     .Range("nBaudRate", nBaudRate, 0, 15)
                     .Range("nParity", nParity, 0, 2)
                     .That(byte_size_ok, "nByteSize %d is not 0, 7 or 8", nByteSize)
                     .Range("nStopBits", nStopBits, 0, 2)
                     .Range("nXonXoff", nXonXoff, 0, 1)
                     .Range("nDsr", nDsr, 0, 1)
                     .Range("nCts", nCts, 0, 1)
                     .result())
        return rc;
    const port::Api* api = port::Get();
    if (!api) return LQRX_OPEN_NO_PORT_LIBRARY;
    if (int rc = job_port::Prepare(kPrncomportPC, *api)) return rc;
    return job_port::SetSerial(*api, nBaudRate, nByteSize, nParity, nStopBits, nDsr, nCts, nXonXoff);
}

}  // extern "C"
