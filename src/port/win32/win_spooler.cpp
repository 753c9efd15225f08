// Selection 12: a raw job on a print queue of the Windows spooler.
//
// The open opens the queue (OpenPrinterW) and starts one document of type
// "RAW" (StartDocPrinterW); each write hands its bytes to the spooler
// (WritePrinter) and its result is what the spooler took; the close ends
// the document (EndDocPrinter), which lets the job print. A document
// without a byte is thrown away (AbortPrinter) instead of printed. The
// spooler takes the bytes into the job on this machine, so the time-outs do
// not apply: a write returns once the spooler has them.
#include "port/win32/win_port.h"  // first: the Windows headers below need <windows.h>

#include <winspool.h>

#include <string>

#include "lqrx_port.h"

namespace lqrxport {

namespace {

constexpr DWORD kPiece = 64 * 1024;

class PrintQueuePort final : public Port {
public:
    PrintQueuePort(HANDLE printer, std::string queue, const Settings& settings)
        : printer_(printer), description_("print queue " + queue), settings_(settings) {}
    PrintQueuePort(const PrintQueuePort&) = delete;
    PrintQueuePort& operator=(const PrintQueuePort&) = delete;

    ~PrintQueuePort() override {
        if (written_ == 0)
            AbortPrinter(printer_);
        else if (!EndDocPrinter(printer_))
            ReportFailure(settings_, description_, "the spooler did not end the job", GetLastError());
        ClosePrinter(printer_);
    }

    unsigned Write(const unsigned char* bytes, unsigned length, unsigned short label) override {
        Progress progress(settings_, label, length);
        unsigned done = 0;
        while (done < length) {
            DWORD n = 0;
            const DWORD piece = length - done < kPiece ? length - done : kPiece;
            if (!WritePrinter(printer_, const_cast<unsigned char*>(bytes + done), piece, &n) || n == 0) {
                DWORD err = GetLastError();
                ReportFailure(settings_, description_, "the spooler did not take the bytes", n ? 0 : err);
                break;
            }
            done += n;
            written_ += n;
            progress.Update(done);
        }
        return done;
    }

    unsigned Read(unsigned char*, unsigned) override { return 0; }

private:
    HANDLE printer_;
    std::string description_;
    const Settings& settings_;
    unsigned long long written_ = 0;
};

}  // namespace

std::unique_ptr<Port> OpenPrintQueuePort(const char* queue, const Settings& settings, int* error) {
    if (!queue || !*queue) {
        *error = LQRX_PORT_NO_NAME;
        return nullptr;
    }
    const std::string description = std::string("print queue ") + queue;
    std::wstring name = Wide(queue);
    HANDLE printer = nullptr;
    if (name.empty() || !OpenPrinterW(name.data(), &printer, nullptr)) {
        ReportFailure(settings, description, "cannot open the queue", name.empty() ? ERROR_INVALID_NAME : GetLastError());
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    wchar_t document[] = L"label job";
    wchar_t raw[] = L"RAW";
    DOC_INFO_1W info{document, nullptr, raw};
    if (StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info)) == 0) {
        ReportFailure(settings, description, "the spooler did not start a raw job", GetLastError());
        ClosePrinter(printer);
        *error = LQRX_PORT_CANNOT_OPEN;
        return nullptr;
    }
    return std::make_unique<PrintQueuePort>(printer, queue, settings);
}

}  // namespace lqrxport
