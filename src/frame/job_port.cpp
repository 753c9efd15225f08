#include "frame/job_port.h"

#include "frame/job_state.h"

namespace lqrx::job_port {

namespace {

// The port library's handle functions, each null when the loaded library
// lacks it. Read from the loaded table when it has them.
struct Handles {
    LqrxPort*(LQRX_PORT_CALL* New)(void) = nullptr;
    void(LQRX_PORT_CALL* Free)(LqrxPort*) = nullptr;
    int(LQRX_PORT_CALL* Open)(LqrxPort*, int, const char*, int, int, int, int, int, int, int, int) = nullptr;
    int(LQRX_PORT_CALL* OpenNumber)(LqrxPort*, int, int, int, int, int, int, int, int, int) = nullptr;
    void(LQRX_PORT_CALL* Close)(LqrxPort*) = nullptr;
    int(LQRX_PORT_CALL* Write)(LqrxPort*, unsigned short, unsigned int, const unsigned char*, int) = nullptr;
    int(LQRX_PORT_CALL* Read)(LqrxPort*, unsigned char*, unsigned int) = nullptr;
    void(LQRX_PORT_CALL* SetTimeouts)(LqrxPort*, int, int, int, int, int) = nullptr;
    int(LQRX_PORT_CALL* SetSerial)(LqrxPort*, int, int, int, int, int, int, int) = nullptr;
    void(LQRX_PORT_CALL* SetDialogs)(LqrxPort*, int, int) = nullptr;

    // The name of the first function missing, null when none is.
    const char* Missing() const {
        const struct {
            bool present;
            const char* name;
        } functions[] = {{New != nullptr, "PortNewHandle"},
                         {Free != nullptr, "PortFreeHandle"},
                         {Open != nullptr, "PortOpenHandle"},
                         {OpenNumber != nullptr, "PortOpenNumberHandle"},
                         {Close != nullptr, "PortCloseHandle"},
                         {Write != nullptr, "PortWriteHandle"},
                         {Read != nullptr, "PortReadHandle"},
                         {SetTimeouts != nullptr, "PortSetTimeoutsHandle"},
                         {SetSerial != nullptr, "PortSetSerialHandle"},
                         {SetDialogs != nullptr, "PortSetDialogsHandle"}};
        for (const auto& f : functions)
            if (!f.present) return f.name;
        return nullptr;
    }
};

template <class Table>
Handles HandlesOf(const Table& api) {
    Handles h;
    if constexpr (requires { api.NewHandle; }) {
        h.New = api.NewHandle;
        h.Free = api.FreeHandle;
        h.Open = api.OpenHandle;
        h.OpenNumber = api.OpenNumberHandle;
        h.Close = api.CloseHandle;
        h.Write = api.WriteHandle;
        h.Read = api.ReadHandle;
        h.SetTimeouts = api.SetTimeoutsHandle;
        h.SetSerial = api.SetSerialHandle;
        h.SetDialogs = api.SetDialogsHandle;
    }
    return h;
}

bool IsDefault(const JobState& job) { return &job == &DefaultJob(); }

// The job's own port when it has one and the loaded library can act on it.
LqrxPort* OwnPort(const JobState& job, const port::Api* api, Handles& h) {
    if (!job.Port || !api) return nullptr;
    h = HandlesOf(*api);
    return h.Missing() ? nullptr : job.Port;
}

}  // namespace

int Prepare(const Export& ex, const port::Api& api) {
    JobState& job = Job();
    if (IsDefault(job)) return LQRX_OK;
    const Handles h = HandlesOf(api);
    if (const char* missing = h.Missing())
        return ex.Refuse(LQRX_OPEN_NO_PORT_HANDLES, LQRX_MSG_PORT_OPEN,
                         "the port library lacks %s, which a job other than the default one needs for a port of "
                         "its own",
                         missing);
    if (!job.Port) {
        job.Port = h.New();
        if (!job.Port)
            return ex.Refuse(LQRX_OPEN_NO_PORT_HANDLES, LQRX_MSG_PORT_OPEN, "%s",
                             "the port library has no memory for a port of this job");
        h.SetDialogs(job.Port, job.PortErrorDialogSwitch != 0, job.ProcessDialogSwitch != 0);
    }
    return LQRX_OK;
}

int Open(const port::Api& api, int selection, const char* name) {
    JobState& job = Job();
    if (IsDefault(job)) return api.Open(selection, name, 0, 0, 0, 0, 0, 0, 0, 1);
    return HandlesOf(api).Open(job.Port, selection, name, 0, 0, 0, 0, 0, 0, 0, 1);
}

int OpenNumber(const port::Api& api, int number) {
    JobState& job = Job();
    if (IsDefault(job)) return api.OpenNumber(number, 0, 0, 0, 0, 0, 0, 0, 1);
    return HandlesOf(api).OpenNumber(job.Port, number, 0, 0, 0, 0, 0, 0, 0, 1);
}

void SetTimeouts(const port::Api& api, const int t[5]) {
    JobState& job = Job();
    if (IsDefault(job))
        api.SetTimeouts(t[0], t[1], t[2], t[3], t[4]);
    else
        HandlesOf(api).SetTimeouts(job.Port, t[0], t[1], t[2], t[3], t[4]);
}

int SetSerial(const port::Api& api, int baud, int byte_size, int parity, int stop_bits, int dsr, int cts,
              int xon_xoff) {
    JobState& job = Job();
    if (IsDefault(job)) return api.SetSerial(baud, byte_size, parity, stop_bits, dsr, cts, xon_xoff);
    return HandlesOf(api).SetSerial(job.Port, baud, byte_size, parity, stop_bits, dsr, cts, xon_xoff);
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
    Handles h;
    if (LqrxPort* own = OwnPort(job, &api, h))
        h.SetDialogs(own, job.PortErrorDialogSwitch != 0, job.ProcessDialogSwitch != 0);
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
    Handles h;
    if (LqrxPort* own = OwnPort(job, &api, h))
        h.SetDialogs(own, job.PortErrorDialogSwitch != 0, job.ProcessDialogSwitch != 0);
}

void UseWriter(K_Writer writer, void* user) {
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
        return taken < 0 || static_cast<uint32_t>(taken) > length ? 0 : taken;
    }
    const port::Api* api = port::Get();
    if (IsDefault(job)) return api ? api->Write(label, length, bytes, job.WriteMode()) : 0;
    Handles h;
    LqrxPort* own = OwnPort(job, api, h);
    return own ? h.Write(own, label, length, bytes, job.WriteMode()) : 0;
}

int Read(unsigned char* buffer, uint32_t room) {
    JobState& job = Job();
    if (job.Writer) return 0;
    const port::Api* api = port::Get();
    if (IsDefault(job)) return api ? api->Read(buffer, room) : 0;
    Handles h;
    LqrxPort* own = OwnPort(job, api, h);
    return own ? h.Read(own, buffer, room) : 0;
}

void Close() {
    JobState& job = Job();
    job.Writer = nullptr;
    job.WriterUser = nullptr;
    const port::Api* api = port::IfLoaded();
    if (IsDefault(job)) {
        if (api) api->Close();
        return;
    }
    Handles h;
    if (LqrxPort* own = OwnPort(job, api, h)) h.Close(own);
}

void Release() {
    Close();
    JobState& job = Job();
    Handles h;
    if (LqrxPort* own = OwnPort(job, port::IfLoaded(), h)) h.Free(own);
    job.Port = nullptr;
}

}  // namespace lqrx::job_port
