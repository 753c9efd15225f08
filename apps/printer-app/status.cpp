// A printer's status. The LQRX language has no status request: the printer
// never says whether it has labels, ribbon or a closed head. What the
// application learns is whether the printer takes what is sent to it: a
// printer on the library's ports that does not connect or does not take a
// label whole is "offline" (printer-state-reasons), and the job waits for
// it, sending again with a growing pause, until the printer took the label
// whole, the job is cancelled, the printer deleted or the server stopped.
#include <pappl/pappl.h>

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "app.h"
#include "lqrx.h"

namespace lqrxapp {
namespace {

constexpr int kPollMs = 100;  // how often a waiting job looks whether it was cancelled

std::mutex g_mutex;
// The ids of the printers shown offline; never destroyed, as PAPPL's threads
// may still ask while the program exits.
std::set<int>& g_offline = *new std::set<int>;

bool IsOffline(pappl_printer_t* printer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_offline.count(papplPrinterGetID(printer)) != 0;
}

void SetOffline(pappl_printer_t* printer, bool offline) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const int id = papplPrinterGetID(printer);
        if ((g_offline.count(id) != 0) == offline) return;
        if (offline) g_offline.insert(id);
        else g_offline.erase(id);
    }
    if (offline) {
        papplPrinterSetReasons(printer, PAPPL_PREASON_OFFLINE, PAPPL_PREASON_NONE);
        papplLogPrinter(printer, PAPPL_LOGLEVEL_WARN, "The printer does not take what is sent to it: offline.");
    } else {
        papplPrinterSetReasons(printer, PAPPL_PREASON_NONE, PAPPL_PREASON_OFFLINE);
        papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "The printer is back.");
    }
}

bool KeepWaiting(pappl_job_t* job) {
    pappl_printer_t* printer = papplJobGetPrinter(job);
    return !papplJobIsCanceled(job) && !papplPrinterIsDeleted(printer) &&
           papplSystemIsRunning(papplPrinterGetSystem(printer));
}

}  // namespace

bool WaitForPrinter(pappl_job_t* job, int& pause_ms) {
    SetOffline(papplJobGetPrinter(job), true);
    for (int waited = 0; waited < pause_ms; waited += kPollMs) {
        if (!KeepWaiting(job)) return false;
        usleep(kPollMs * 1000);
    }
    pause_ms = std::min(pause_ms * 2, kLastPauseMs);
    return KeepWaiting(job);
}

void PrinterTookIt(pappl_job_t* job) { SetOffline(papplJobGetPrinter(job), false); }

int SendUntilTaken(pappl_job_t* job, pappl_device_t* device, const std::function<int()>& send) {
    int rc = send();
    if (rc == LQRX_SHORT_WRITE && WaitsForPrinter(device)) {
        papplLogJob(job, PAPPL_LOGLEVEL_WARN,
                    "The printer did not take the label whole: it is sent again, whole, when the printer is back.");
        int pause_ms = kFirstPauseMs;
        while (rc == LQRX_SHORT_WRITE && WaitForPrinter(job, pause_ms)) rc = send();
    }
    if (rc == LQRX_OK) PrinterTookIt(job);
    return rc;
}

bool PrinterStatus(pappl_printer_t* printer) {
    // PAPPL asks while the printer has no job: an offline printer is looked
    // at again, so that it shows its return without a job.
    if (IsOffline(printer) && ProbeDevice(papplPrinterGetDeviceURI(printer))) SetOffline(printer, false);
    return true;
}

}  // namespace lqrxapp
