// Composing symbol records: the cost of one call, with short data and with
// data that fills most of the line.
#include <benchmark/benchmark.h>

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

// Each call appends to an emptied field buffer, so that only the record is measured.
template <typename Call>
void Run(benchmark::State& state, Call call) {
    Setup();
    const std::string data(static_cast<std::size_t>(state.range(0)), '7');
    for (auto _ : state) {
        lqrx::Job().FieldBuffer.length = 0;
        benchmark::DoNotOptimize(call(data.c_str()));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    K_ClosePrn();
}

void BM_Pdf417(benchmark::State& state) {
    Run(state, [](const char* d) { return K_Bar2d_PDF417(10, 20, 2, 6, 'F', 3, 5, 0, 10, 'A', 1, d); });
}
void BM_MaxiCodeModeT(benchmark::State& state) {
    Run(state, [](const char* d) { return K_Bar2d_Maxi(100, 50, 12345, 6789, 840, 1, 'T', 13, d); });
}
void BM_QrCodeWithOptions(benchmark::State& state) {
    Run(state, [](const char* d) { return K_Bar2d_QR_M(10, 20, 1, '4', 0, 2, 'Q', 3, 'A', 'N', 0, d); });
}
void BM_DataMatrix(benchmark::State& state) {
    Run(state, [](const char* d) { return K_Bar2d_DataMatrix(10, 20, 1, 5, 5, 200, 0, 0, 0, 'B', 1, d); });
}
void BM_DataBar(benchmark::State& state) {
    Run(state, [](const char* d) { return K_Bar2d_RSS(10, 20, 1, 2, 50, 'E', 1, 4, d, "XYZ"); });
}

BENCHMARK(BM_Pdf417)->Arg(16)->Arg(2000);
BENCHMARK(BM_MaxiCodeModeT)->Arg(16)->Arg(2000);
BENCHMARK(BM_QrCodeWithOptions)->Arg(16)->Arg(2000);
BENCHMARK(BM_DataMatrix)->Arg(16)->Arg(2000);
BENCHMARK(BM_DataBar)->Arg(16)->Arg(2000);

}  // namespace
