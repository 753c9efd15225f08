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
// definitions stand in for them: a job is processed by the first thread that
// takes it (later ones for the same job end at once), and a printer
// processes one job at a time (the next waits for the last to end).
#include <dlfcn.h>
#include <malloc.h>
#include <pappl/pappl.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "app.h"

namespace {

// PAPPL runs every job, and every client, on a thread of its own, one new
// thread after another. glibc gives threads heaps of their own (up to eight
// a core), each keeping what was freed in it: the server's resident memory
// grew to three times its size over a few hundred jobs. Two heaps serve it
// as fast.
const int g_heaps = mallopt(M_ARENA_MAX, 2);

std::mutex g_mutex;
std::condition_variable g_printer_free;
std::set<pappl_job_t*> g_taken;       // jobs a thread has taken, until PAPPL deletes them
std::set<pappl_printer_t*> g_printing;  // printers with a job in progress

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(lqrxapp::PapplNext(name));
}

// Waits until the printer has no job in progress and marks it busy.
void Occupy(std::unique_lock<std::mutex>& lock, pappl_printer_t* printer) {
    g_printer_free.wait(lock, [&] { return g_printing.count(printer) == 0; });
    g_printing.insert(printer);
}

void Release(pappl_printer_t* printer) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_printing.erase(printer);
    }
    g_printer_free.notify_all();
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

#define LQRX_APP_EXPORT __attribute__((visibility("default")))

extern "C" {

// A spooled job's thread.
LQRX_APP_EXPORT void* _papplJobProcess(pappl_job_t* job) {
    static const auto next = Next<void* (*)(pappl_job_t*)>("_papplJobProcess");
    pappl_printer_t* printer = papplJobGetPrinter(job);
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        // Another thread has it, or it is a raster a client streams.
        if (!g_taken.insert(job).second || papplJobGetFilename(job) == nullptr) return nullptr;
        Occupy(lock, printer);
    }
    void* result = next(job);
    Release(printer);
    return result;
}

// A raster document processed as the client sends it, on the client's
// thread: it is the job's one processing, whatever thread took it.
LQRX_APP_EXPORT void _papplJobProcessRaster(pappl_job_t* job, pappl_client_t* client) {
    static const auto next = Next<void (*)(pappl_job_t*, pappl_client_t*)>("_papplJobProcessRaster");
    pappl_printer_t* printer = papplJobGetPrinter(job);
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_taken.insert(job);
        Occupy(lock, printer);
    }
    next(job, client);
    Release(printer);
}

LQRX_APP_EXPORT void _papplJobDelete(pappl_job_t* job) {
    static const auto next = Next<void (*)(pappl_job_t*)>("_papplJobDelete");
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_taken.erase(job);
    }
    next(job);
}

}  // extern "C"
