// One thread per job, one job per printer at a time (and the threads' heaps).
//
// PAPPL 1.3 (Debian 12) starts a thread for the first pending job of a
// printer while the job is still pending; the job is marked processing only
// once that thread runs. A second look for work in that moment (another
// client's document arriving, the last job ending) starts a second thread
// for the same job, or a second job on the same device at once: a job
// printed twice, two jobs' bytes interleaved on the device, the device
// closed under a job, and the same job completed twice (a double free).
// Four clients printing at once hit this within a few dozen jobs.
//
// The application therefore takes PAPPL's two job entry points (the thread
// of a spooled job and the streamed raster of a client) and its job delete,
// which PAPPL reaches through its symbol table, so the program's own
// definitions stand in for them: a job is processed by one thread only
// (threads with nothing left to take end at once), a printer processes one
// job at a time (the next waits for the last to end), and the oldest waiting
// job goes first (PAPPL would start the newest).
#include <dlfcn.h>
#include <malloc.h>
#include <pappl/pappl.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include "app.h"

#define LQRX_APP_EXPORT __attribute__((visibility("default")))

namespace {

// PAPPL runs every job, and every client, on a thread of its own, one new
// thread after another. glibc gives threads heaps of their own (up to eight
// a core), each keeping what was freed in it: the server's resident memory
// grew fourfold over a thousand jobs. Two heaps serve it as fast.
const int g_heaps = mallopt(M_ARENA_MAX, 2);

// Never destroyed: PAPPL's threads may still wait on it while the program
// exits and runs the destructors of its globals.
struct Shared {
    std::mutex mutex;
    std::condition_variable printer_free;
    std::set<pappl_job_t*> taken;       // jobs a thread has taken, until PAPPL deletes them
    std::set<pappl_printer_t*> printing;  // printers with a job in progress
};
Shared& g = *new Shared;

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(lqrxapp::PapplNext(name));
}

// Waits until the printer has no job in progress and marks it busy.
void Occupy(std::unique_lock<std::mutex>& lock, pappl_printer_t* printer) {
    g.printer_free.wait(lock, [&] { return g.printing.count(printer) == 0; });
    g.printing.insert(printer);
}

void Release(pappl_printer_t* printer) {
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        g.printing.erase(printer);
    }
    g.printer_free.notify_all();
}

// The spooled jobs of a printer waiting to print, newest first as PAPPL
// keeps them.
void CollectPending(pappl_job_t* job, void* data) {
    if (papplJobGetState(job) == IPP_JSTATE_PENDING && papplJobGetFilename(job) != nullptr)
        static_cast<std::vector<pappl_job_t*>*>(data)->push_back(job);
}

}  // namespace

void* lqrxapp::PapplNext(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (f == nullptr) {
        std::fprintf(stderr, "lqrx-printer-app: PAPPL has no %s\n", name);
        std::abort();
    }
    return f;
}

extern "C" {

// A spooled job's thread. PAPPL starts it for the printer's newest pending
// job; it prints the oldest one no thread has taken, so that jobs print in
// the order they came (PAPPL starts another thread when a job ends while
// others wait).
LQRX_APP_EXPORT void* _papplJobProcess(pappl_job_t* job) {
    static const auto next = Next<void* (*)(pappl_job_t*)>("_papplJobProcess");
    pappl_printer_t* printer = papplJobGetPrinter(job);
    {
        std::unique_lock<std::mutex> lock(g.mutex);
        Occupy(lock, printer);
    }
    // Looked for without the lock: PAPPL deletes jobs holding its own locks.
    std::vector<pappl_job_t*> pending;
    papplPrinterIterateActiveJobs(printer, CollectPending, &pending, 1, 0);
    pappl_job_t* oldest = nullptr;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        for (auto it = pending.rbegin(); it != pending.rend() && oldest == nullptr; ++it)
            if (g.taken.insert(*it).second) oldest = *it;
    }
    void* result = oldest != nullptr ? next(oldest) : nullptr;
    Release(printer);
    return result;
}

// A raster document processed as the client sends it, on the client's
// thread: it is the job's one processing, whatever thread took it.
LQRX_APP_EXPORT void _papplJobProcessRaster(pappl_job_t* job, pappl_client_t* client) {
    static const auto next = Next<void (*)(pappl_job_t*, pappl_client_t*)>("_papplJobProcessRaster");
    pappl_printer_t* printer = papplJobGetPrinter(job);
    {
        std::unique_lock<std::mutex> lock(g.mutex);
        g.taken.insert(job);
        Occupy(lock, printer);
    }
    next(job, client);
    Release(printer);
}

LQRX_APP_EXPORT void _papplJobDelete(pappl_job_t* job) {
    static const auto next = Next<void (*)(pappl_job_t*)>("_papplJobDelete");
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        g.taken.erase(job);
    }
    next(job);
}

}  // extern "C"
