// TrueType text rendered and downloaded: one line at height 48, and the same
// text over three lines turned a quarter (code 2). Each round renders,
// reads back one bit per pixel, encodes PCX and queues the records; the job
// is emptied between rounds so that it does not grow.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "frame/job_state.h"
#include "lqrx.h"
#include "memory_port.h"
#include "platform/text_layer.h"

namespace {

void Setup() {
    memport::SetUpQuietProcess();
    K_CreatePrn(0, "discard");
}

void Run(benchmark::State& state, const char* text, int spin) {
    Setup();
    lqrx::JobState& job = lqrx::Job();
    // The first call finds the face; the rounds must not ask fontconfig again.
    K_Prn_Text_TrueType(0, 0, 48, "Times New Roman", spin, 400, 0, 0, 0, "T1", text, 1);
    const long lookups = lqrx::text::testing::FontconfigLookups();
    for (auto _ : state) {
        job.JobBuffer.length = 0;
        job.FieldBuffer.length = 0;
        benchmark::DoNotOptimize(
            K_Prn_Text_TrueType(0, 0, 48, "Times New Roman", spin, 400, 0, 0, 0, "T1", text, 1));
    }
    if (lqrx::text::testing::FontconfigLookups() != lookups) state.SkipWithError("fontconfig asked again");
    state.counters["image_bytes"] = static_cast<double>(job.ScratchBuffer.length);
    K_ClosePrn();
}

void BM_OneLine(benchmark::State& state) { Run(state, "Shipping label 1234567890 ABCDEFG", 1); }
void BM_ThreeLinesTurned(benchmark::State& state) {
    Run(state, "Shipping label\r\n1234567890\r\nABCDEFG", 2);
}

}  // namespace

BENCHMARK(BM_OneLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThreeLinesTurned)->Unit(benchmark::kMicrosecond);
