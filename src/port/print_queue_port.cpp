// Selection 12: a raw job on a queue of the host's print spooler (CUPS).
//
// The open creates the job. Each write is one raw document of that job, and
// its result is what the spooler confirmed: all of it once the spooler took
// the document, 0 when it did not (an incomplete document is thrown away by
// the spooler, so nothing of a failed write is printed and the library can
// send the label again). The close ends the job (Close-Job), which lets it
// print; a job without documents is cancelled instead.
//
// The spooler is the one libcups finds: CUPS_SERVER, ~/.cups/client.conf,
// /etc/cups/client.conf, else the local scheduler. Connecting waits at most
// the write total constant (30 s when it is 0); a write waits at most its
// write time-out. After a failed write the next one connects anew and adds
// to the same job.
#include <cups/cups.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "lqrx_port.h"
#include "port/port.h"
#include "port/printer_text.h"

namespace lqrxport {

namespace {

constexpr int kDefaultConnectMs = 30000;
constexpr unsigned kChunk = 64 * 1024;

// Queue names as CUPS allows them: printable, no blanks, none of / \ ? # ' ".
bool ValidQueueName(const char* name) {
    std::size_t n = std::strlen(name);
    if (n == 0 || n > 127) return false;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        if (*c <= ' ' || *c == 0x7f || std::strchr("/\\?#'\"", *c)) return false;
    return true;
}

int TimeoutCallback(http_t*, void* data) {
    // 1 goes on waiting, 0 gives up.
    return static_cast<const Deadline*>(data)->Passed() ? 0 : 1;
}

int ConnectMs(const Settings& settings) {
    const int constant = settings.timeouts.write_constant;
    return constant > 0 ? constant : kDefaultConnectMs;
}

// libcups sets SIGPIPE to be ignored, for the whole process, when it is
// first used; the application's own disposition is put back, and every call
// into libcups holds SIGPIPE back instead (SpoolerCall).
void InitializeCups() {
    static const bool done = [] {
        struct sigaction old;
        sigaction(SIGPIPE, nullptr, &old);
        httpInitialize();
        sigaction(SIGPIPE, &old, nullptr);
        return true;
    }();
    (void)done;
}

http_t* Connect(const Settings& settings) {
    InitializeCups();
    SigpipeGuard guard;
    cupsSetServer(nullptr);  // the spooler of the environment as it is now
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ConnectMs(settings),
                        nullptr);
}

// The scope of calls into libcups: every wait on http gives up at the
// deadline, and SIGPIPE of a spooler that went away is held back.
class SpoolerCall {
public:
    SpoolerCall(http_t* http, const Deadline& deadline) : http_(http), deadline_(deadline) {
        httpSetTimeout(http_, deadline_.bounded() ? 0.1 : 1.0, TimeoutCallback, &deadline_);
    }
    ~SpoolerCall() { httpSetTimeout(http_, 30.0, nullptr, nullptr); }

private:
    SigpipeGuard guard_;
    http_t* http_;
    Deadline deadline_;
};

class PrintQueuePort final : public Port {
public:
    PrintQueuePort(http_t* http, std::string queue, int job, const Settings& settings)
        : http_(http), queue_(std::move(queue)), job_(job), settings_(settings), description_("print queue " + queue_) {}

    ~PrintQueuePort() override {
        if (!http_) http_ = Connect(settings_);
        if (!http_) {
            ReportFailure(settings_, description_, "cannot reach the print spooler to end the job", errno);
            return;
        }
        {
            SpoolerCall call(http_, Deadline::In(ConnectMs(settings_)));
            if (documents_ == 0)
                cupsCancelJob2(http_, queue_.c_str(), job_, 0);
            else
                CloseJob();
            if (cupsLastError() > IPP_STATUS_OK_CONFLICTING)
                ReportFailure(settings_, description_, cupsLastErrorString(), 0);
        }
        SigpipeGuard guard;
        httpClose(http_);
    }

    unsigned Write(const unsigned char* bytes, unsigned length, unsigned short label) override {
        if (!http_ && !(http_ = Connect(settings_))) {
            ReportFailure(settings_, description_, "cannot reach the print spooler", errno);
            return 0;
        }
        Progress progress(settings_, label, length);
        bool taken;
        {
            SpoolerCall call(http_, WriteDeadline(settings_.timeouts, length));
            const std::string name = "label " + Decimal(label);
            bool sent = cupsStartDocument(http_, queue_.c_str(), job_, name.c_str(), CUPS_FORMAT_RAW, 0) ==
                        HTTP_STATUS_CONTINUE;
            for (unsigned done = 0; sent && done < length;) {
                unsigned piece = length - done < kChunk ? length - done : kChunk;
                sent = cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes + done), piece) ==
                       HTTP_STATUS_CONTINUE;
                done += piece;
                progress.Update(done);
            }
            // A document cut short is never finished: the connection is
            // dropped below, and the spooler throws the part away.
            taken = sent && cupsFinishDocument(http_, queue_.c_str()) <= IPP_STATUS_OK_CONFLICTING;
        }
        if (taken) {
            ++documents_;
            return length;
        }
        ReportFailure(settings_, description_, "the spooler did not take the document", 0);
        // The connection's state is unknown now: the next write starts anew.
        SigpipeGuard guard;
        httpClose(http_);
        http_ = nullptr;
        return 0;
    }

    unsigned Read(unsigned char*, unsigned) override { return 0; }

private:
    // Ends the job: no more documents, the spooler may print it.
    void CloseJob() {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                         queue_.c_str());
        ipp_t* request = ippNewRequest(IPP_OP_CLOSE_JOB);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ippDelete(cupsDoRequest(http_, request, "/jobs/"));
    }

    http_t* http_;
    std::string queue_;
    int job_;
    const Settings& settings_;
    std::string description_;
    int documents_ = 0;
};

}  // namespace

std::unique_ptr<Port> OpenPrintQueuePort(const char* queue, const Settings& settings, int* error) {
    if (!queue || !*queue) {
        *error = LQRX_PORT_NO_NAME;
        return nullptr;
    }
    const std::string description = std::string("print queue ") + queue;
    if (!ValidQueueName(queue)) {
        ReportFailure(settings, description, "not a queue name", 0);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    http_t* http = Connect(settings);
    if (!http) {
        ReportFailure(settings, description, "cannot reach the print spooler", errno);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    int job;
    {
        SpoolerCall call(http, Deadline::In(ConnectMs(settings)));
        job = cupsCreateJob(http, queue, "label job", 0, nullptr);
    }
    if (job <= 0) {
        ReportFailure(settings, description, cupsLastErrorString(), 0);
        SigpipeGuard guard;
        httpClose(http);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    return std::make_unique<PrintQueuePort>(http, queue, job, settings);
}

}  // namespace lqrxport
