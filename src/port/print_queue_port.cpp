// Selection 12: a raw job on a queue of the host's print spooler (CUPS).
// The open creates the job; every write goes into its one document; the
// close ends the document and so lets the job print. A job whose write
// failed is cancelled at the close instead of printed in part.
//
// The spooler is the one libcups finds: CUPS_SERVER, ~/.cups/client.conf,
// /etc/cups/client.conf, else the local scheduler. Connecting and each write
// wait at most the write time-out (connecting: the constant, 30 s when 0).
#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "lqrx_port.h"
#include "port/port.h"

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

class PrintQueuePort final : public Port {
public:
    PrintQueuePort(http_t* http, std::string queue, int job, const Settings& settings)
        : http_(http), queue_(std::move(queue)), job_(job), settings_(settings), description_("print queue " + queue_) {}

    ~PrintQueuePort() override {
        if (failed_) {
            cupsCancelJob2(http_, queue_.c_str(), job_, 0);
        } else {
            if (!started_) Start();
            if (started_) {
                ipp_status_t status = cupsFinishDocument(http_, queue_.c_str());
                if (status > IPP_STATUS_OK_CONFLICTING)
                    ReportFailure(settings_, description_, cupsLastErrorString(), 0);
            }
        }
        httpClose(http_);
    }

    unsigned Write(const unsigned char* bytes, unsigned length, unsigned short label) override {
        if (failed_ || (!started_ && !Start())) return 0;
        Progress progress(settings_, label, length);
        Deadline deadline = WriteDeadline(settings_.timeouts, length);
        httpSetTimeout(http_, deadline.bounded() ? 0.1 : 30.0, TimeoutCallback, &deadline);
        unsigned done = 0;
        while (done < length) {
            unsigned piece = length - done < kChunk ? length - done : kChunk;
            if (cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes + done), piece) !=
                HTTP_STATUS_CONTINUE) {
                failed_ = true;
                break;
            }
            done += piece;
            progress.Update(done);
        }
        httpSetTimeout(http_, 30.0, nullptr, nullptr);
        if (!failed_) return done;
        // The job is cancelled: nothing of it reaches the printer.
        ReportFailure(settings_, description_, "write into the job failed", 0);
        return 0;
    }

    unsigned Read(unsigned char*, unsigned) override { return 0; }

private:
    bool Start() {
        if (cupsStartDocument(http_, queue_.c_str(), job_, "label", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
            ReportFailure(settings_, description_, "cannot start the document", 0);
            failed_ = true;
            return false;
        }
        started_ = true;
        return true;
    }

    http_t* http_;
    std::string queue_;
    int job_;
    const Settings& settings_;
    std::string description_;
    bool started_ = false;
    bool failed_ = false;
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
    cupsSetServer(nullptr);  // the spooler of the environment as it is now
    const int constant = settings.timeouts.write_constant;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                constant > 0 ? constant : kDefaultConnectMs, nullptr);
    if (!http) {
        ReportFailure(settings, description, "cannot reach the print spooler", errno);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    int job = cupsCreateJob(http, queue, "lqrx", 0, nullptr);
    if (job <= 0) {
        ReportFailure(settings, description, cupsLastErrorString(), 0);
        httpClose(http);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    return std::make_unique<PrintQueuePort>(http, queue, job, settings);
}

}  // namespace lqrxport
