// Label commands: a label of 20 text fields, 4 barcodes and 2 boxes composed
// and printed to a discarding port, tracing off; and the field commands alone.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "frame/job_state.h"
#include "lqrx.h"
#include "memory_port.h"
#include "readme_label.h"

namespace {

using benchlabel::ComposeLabel;
using benchlabel::kFieldsPerLabel;

// Each benchmark calls this before its timed loop and K_ClosePrn after it, so opening and closing
// the port stay out of the measured time.
void Setup() {
    memport::SetUpQuietProcess();
    K_CreatePrn(0, "discard");
}

void BM_LabelComposedAndPrinted(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        ComposeLabel();
        benchmark::DoNotOptimize(K_Print_Out(1, 1, 1, 1));
    }
    state.counters["labels_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
    state.counters["fields_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kFieldsPerLabel), benchmark::Counter::kIsRate);
    // kIsRate divides the field count by the elapsed seconds and kInvert turns that over, so the
    // raw value is seconds per field: 1,000,000 fields in 0.5 s give 5e-7, which the console shows
    // as about 500n.
    state.counters["ns_per_field"] = benchmark::Counter(static_cast<double>(state.iterations() * kFieldsPerLabel),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    K_ClosePrn();
}
BENCHMARK(BM_LabelComposedAndPrinted);

// One field command at a time; the field buffer is emptied when it fills.
template <typename Call>
void RunFieldCommand(benchmark::State& state, Call call) {
    Setup();
    for (auto _ : state) {
        // Any nonzero result is taken as a full buffer. The refused call is not repeated, yet it
        // still counts as an iteration.
        if (call() != 0) {
            state.PauseTiming();
            // Setting the length to 0 drops the collected fields without printing them, so no
            // K_Print_Out cost enters the figure; the timer is paused meanwhile.
            lqrx::Job().FieldBuffer.length = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    K_ClosePrn();
}

void BM_PrnText(benchmark::State& state) {
    RunFieldCommand(state, [] { return K_Prn_Text(100, 50, 1, 2, 0, 1, 1, 'N', 0, "Best before 2027-01-31"); });
}
BENCHMARK(BM_PrnText);

void BM_PrnBarcode(benchmark::State& state) {
    RunFieldCommand(state, [] { return K_Prn_Barcode(300, 50, 4, 'B', 1, 3, 100, 'N', 0, "01234567890"); });
}
BENCHMARK(BM_PrnBarcode);

void BM_DrawBox(benchmark::State& state) {
    RunFieldCommand(state, [] { return K_Draw_Box('A', 0, 0, 800, 600, 4, 4); });
}
BENCHMARK(BM_DrawBox);

}  // namespace
