// The frame's costs: queueing data, printing a label, the command-log check.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "frame/job_state.h"
#include "lqrx.h"
#include "memory_port.h"

namespace {

void Setup() {
    memport::SetUpQuietProcess();
    K_CreatePrn(0, "discard");
}

// n appends of 100 bytes, then one print: time per append must not grow with n.
void BM_WriteDataThenPrint(benchmark::State& state) {
    Setup();
    const std::string piece(100, 'd');
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    const int64_t n = state.range(0);
    for (auto _ : state) {
        // A fresh job each time, so that every round grows the buffer from empty.
        state.PauseTiming();
        K_CreatePrn(0, "discard");
        state.ResumeTiming();
        for (int64_t i = 0; i < n; ++i) K_WriteData(0, bytes, 100);
        benchmark::DoNotOptimize(K_Print_Out(1, 1, 1, 1));
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_append"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
    K_ClosePrn();
}
BENCHMARK(BM_WriteDataThenPrint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PrintEmptyLabel(benchmark::State& state) {
    Setup();
    for (auto _ : state) benchmark::DoNotOptimize(K_Print_Out(1, 1, 1, 1));
    state.SetItemsProcessed(state.iterations());
    K_ClosePrn();
}
BENCHMARK(BM_PrintEmptyLabel);

// An export with its trace record while the command log is absent.
void BM_TracedCallWithoutLog(benchmark::State& state) {
    Setup();
    for (auto _ : state) benchmark::DoNotOptimize(K_Get_DLL_VersionA(0));
}
BENCHMARK(BM_TracedCallWithoutLog);

// The same while the command log exists: every record is opened, written, closed.
void BM_TracedCallWithLog(benchmark::State& state) {
    Setup();
    char path[] = "/tmp/lqrx-bench-log-XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    setenv("LQRX_COMMANDLOG", path, 1);
    for (auto _ : state) benchmark::DoNotOptimize(K_Get_DLL_VersionA(0));
    unlink(path);
}
BENCHMARK(BM_TracedCallWithLog);

}  // namespace
