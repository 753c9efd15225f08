// Label commands: a label of 20 text fields, 4 barcodes and 2 boxes composed
// and printed to a discarding port, tracing off; and the field commands alone.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "frame/job_state.h"
#include "lqrx.h"
#include "memory_port.h"

namespace {

constexpr int kFieldsPerLabel = 26;

void Setup() {
    memport::SetUpQuietProcess();
    K_CreatePrn(0, "discard");
}

void ComposeLabel() {
    static const char* const kTexts[] = {"Article", "0012345", "Lot 7", "Best before 2027-01-31"};
    for (int i = 0; i < 20; ++i)
        K_Prn_Text(20 + i * 10, 30 + i * 40, 1 + i % 4, i % 9, 0, 1 + i % 3, 1 + i % 2, i == 1 ? 'A' : 'N', 1,
                   kTexts[i % 4]);
    K_Prn_Barcode(300, 50, 1, 'B', 1, 3, 100, 'N', 0, "01234567890");
    K_Prn_Barcode(300, 200, 1, 'E', 2, 4, 80, 'N', 0, "CODE39-TEXT");
    K_Prn_Barcode(300, 350, 1, 'F', 1, 3, 100, 'N', 0, "012345678901");
    K_Prn_Barcode(300, 500, 1, 'D', 2, 5, 60, 'A', 1, "20260001");
    K_Draw_Box('N', 0, 0, 800, 600, 4, 4);
    K_Draw_Box('A', 10, 10, 780, 580, 2, 2);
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
        if (call() != 0) {
            state.PauseTiming();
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
