// Jobs in parallel: the README's label of 26 fields composed and printed on
// 1, 2, 4 and 8 threads, each thread with a job of its own on a writer that
// takes and discards every byte, tracing off. labels_per_s is the sum over
// the threads (wall-clock rate); the default job's figure for the same
// label is bench_commands' BM_LabelComposedAndPrinted.
#include <benchmark/benchmark.h>

#include "lqrx.h"
#include "memory_port.h"
#include "readme_label.h"

namespace {

int LQRX_CALL Discard(void*, unsigned short, const unsigned char*, unsigned int length) {
    return static_cast<int>(length);
}

// Before any benchmark thread starts: tracing off, no message output.
[[maybe_unused]] const bool kQuiet = [] {
    memport::SetUpQuietProcess();
    return true;
}();

void BM_JobsComposeInParallel(benchmark::State& state) {
    LqrxJob* job = K_Job_New();
    if (!job) {
        state.SkipWithError("K_Job_New gave no job");
        return;
    }
    K_Job_Select(job);
    K_Set_DebugDialog(0);
    if (K_CreatePrnWriter(Discard, nullptr) != 0) {
        state.SkipWithError("K_CreatePrnWriter failed");
    } else {
        for (auto _ : state) {
            benchlabel::ComposeLabel();
            benchmark::DoNotOptimize(K_Print_Out(1, 1, 1, 1));
        }
    }
    state.counters["labels_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["fields_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * benchlabel::kFieldsPerLabel), benchmark::Counter::kIsRate);
    K_ClosePrn();
    K_Job_Select(nullptr);
    K_Job_Free(job);
}
BENCHMARK(BM_JobsComposeInParallel)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace
