/*
 * Routes port operations of the thread's current job to the caller's writer, the port library's
 * plain functions, or its handle functions on job.Port. Every operation looks up Job() afresh, so
 * the job must be selected before the call. Prepare has to succeed before Open, OpenNumber,
 * SetTimeouts or SetSerial, because these pass job.Port on unchecked; the display switches, Write,
 * Read and Close go through OwnPort and do nothing for a job without a port.
 */
#include "frame/job_port.h"

#include "frame/job_state.h"

namespace lqrx::job_port {

namespace {

// Compares addresses, not contents: a job with identical settings is still not the default one.
bool IsDefault(const JobState& job) { return &job == &DefaultJob(); }

// The job's own port when it has one and the loaded library can act on it.
LqrxPort* OwnPort(const JobState& job, const port::Api* api) {
    // api may be null here, since Write, Read and Close hand over their lookup result unchecked.
    return job.Port && api && api->HasHandles() ? job.Port : nullptr;
}

}  // namespace

int Prepare(const Export& ex, const port::Api& api) {
    JobState& job = Job();
    if (IsDefault(job)) return LQRX_OK;
    if (!api.HasHandles()) {
        // The fallback name below keeps a null pointer from reaching %s.
        const char* missing = port::MissingHandleFunction();
        return ex.Refuse(LQRX_OPEN_NO_PORT_HANDLES, LQRX_MSG_PORT_OPEN,
                         "the port library lacks %s, which a job other than the default one needs for a port of "
                         "its own",
                         missing ? missing : "PortNewHandle");
    }
    // Close leaves job.Port set, so a later open reuses the same handle instead of making another.
    if (!job.Port) {
        job.Port = api.NewHandle();
        if (!job.Port)
            return ex.Refuse(LQRX_OPEN_NO_PORT_HANDLES, LQRX_MSG_PORT_OPEN, "%s",
                             "the port library has no memory for a port of this job");
        // Switches changed before the port existed were only stored in the job, so the new port
        // has to receive both here.
        api.SetDialogsHandle(job.Port, job.PortErrorDialogSwitch != 0, job.ProcessDialogSwitch != 0);
    }
    return LQRX_OK;
}

int Open(const port::Api& api, int selection, const char* name) {
    JobState& job = Job();
    if (IsDefault(job)) return api.Open(selection, name, 0, 0, 0, 0, 0, 0, 0, 1);
    return api.OpenHandle(job.Port, selection, name, 0, 0, 0, 0, 0, 0, 0, 1);
}

int OpenNumber(const port::Api& api, int number) {
    JobState& job = Job();
    if (IsDefault(job)) return api.OpenNumber(number, 0, 0, 0, 0, 0, 0, 0, 1);
    return api.OpenNumberHandle(job.Port, number, 0, 0, 0, 0, 0, 0, 0, 1);
}

// K_Set_CommTimeout only stores t[2] and t[4]; PrepareOpen brings them here, so a change takes
// effect at the next open.
void SetTimeouts(const port::Api& api, const int t[5]) {
    JobState& job = Job();
    if (IsDefault(job))
        api.SetTimeouts(t[0], t[1], t[2], t[3], t[4]);
    else
        api.SetTimeoutsHandle(job.Port, t[0], t[1], t[2], t[3], t[4]);
}

int SetSerial(const port::Api& api, int baud, int byte_size, int parity, int stop_bits, int dsr, int cts,
              int xon_xoff) {
    JobState& job = Job();
    if (IsDefault(job)) return api.SetSerial(baud, byte_size, parity, stop_bits, dsr, cts, xon_xoff);
    return api.SetSerialHandle(job.Port, baud, byte_size, parity, stop_bits, dsr, cts, xon_xoff);
}

void ShowProcess(const port::Api& api) {
    JobState& job = Job();
    if (IsDefault(job)) {
        if (job.ProcessDialogSwitch != 0)
            api.ProcessDialogOn();
        else
            api.ProcessDialogOff();
        return;
    }
    // The handle call sets both switches at once, so the unchanged one is passed along too.
    if (LqrxPort* own = OwnPort(job, &api))
        api.SetDialogsHandle(own, job.PortErrorDialogSwitch != 0, job.ProcessDialogSwitch != 0);
}

void ShowErrors(const port::Api& api) {
    JobState& job = Job();
    if (IsDefault(job)) {
        if (job.PortErrorDialogSwitch != 0)
            api.ErrorDialogOn();
        else
            api.ErrorDialogOff();
        return;
    }
    if (LqrxPort* own = OwnPort(job, &api))
        api.SetDialogsHandle(own, job.PortErrorDialogSwitch != 0, job.ProcessDialogSwitch != 0);
}

void UseWriter(K_Writer writer, void* user) {
    // Must come before the assignments, because Close clears Writer and WriterUser.
    Close();
    JobState& job = Job();
    job.Writer = writer;
    job.WriterUser = user;
}

bool OnWriter() { return Job().Writer != nullptr; }

int Write(uint16_t label, const unsigned char* bytes, uint32_t length) {
    JobState& job = Job();
    if (job.Writer) {
        const int taken = job.Writer(job.WriterUser, label, bytes, length);
        // With length 100, a count of 40 is returned as it is, while -1 and 101 both give 0. The
        // sign is tested before the cast to unsigned.
        return taken < 0 || static_cast<uint32_t>(taken) > length ? 0 : taken;
    }
    const port::Api* api = port::Get();
    if (IsDefault(job)) return api ? api->Write(label, length, bytes, job.WriteMode()) : 0;
    LqrxPort* own = OwnPort(job, api);
    return own ? api->WriteHandle(own, label, length, bytes, job.WriteMode()) : 0;
}

int Read(unsigned char* buffer, uint32_t room) {
    JobState& job = Job();
    if (job.Writer) return 0;
    const port::Api* api = port::Get();
    if (IsDefault(job)) return api ? api->Read(buffer, room) : 0;
    LqrxPort* own = OwnPort(job, api);
    return own ? api->ReadHandle(own, buffer, room) : 0;
}

void Close() {
    JobState& job = Job();
    // Cleared ahead of the default job's early return, so both kinds of job drop the writer.
    job.Writer = nullptr;
    job.WriterUser = nullptr;
    const port::Api* api = port::IfLoaded();
    if (IsDefault(job)) {
        if (api) api->Close();
        return;
    }
    if (LqrxPort* own = OwnPort(job, api)) api->CloseHandle(own);
}

void Release() {
    // The port is closed while its handle still exists, then freed. The default job never gets a
    // Port from Prepare, so nothing is freed for it.
    Close();
    JobState& job = Job();
    const port::Api* api = port::IfLoaded();
    if (LqrxPort* own = OwnPort(job, api)) api->FreeHandle(own);
    // A repeated Release then finds no port to close or free.
    job.Port = nullptr;
}

}  // namespace lqrx::job_port
