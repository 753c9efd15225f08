// Building a soft font: the 94 printable ASCII codes of one face at height
// 24 (49 dots at 203 dpi). The face is cached after the first build.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "frame/job_state.h"
#include "lqrx.h"
#include "memory_port.h"

namespace {

void BM_MakeSoftFontAscii(benchmark::State& state) {
    memport::SetUpQuietProcess();
    K_CreatePrn(0, "discard");
    KLogFont face{};
    face.lfHeight = 24;
    face.lfWeight = 400;
    std::strcpy(face.lfFaceName, "Liberation Sans");
    if (K_Make_SoftFont(0, 0, 1, 100, 1, 1, 203, &face, "", 1) != 0) state.SkipWithError("build failed");
    for (auto _ : state) {
        lqrx::Job().JobBuffer.length = 0;
        lqrx::Job().FieldBuffer.length = 0;
        benchmark::DoNotOptimize(K_Make_SoftFont(0, 0, 1, 100, 1, 1, 203, &face, "", 1));
    }
    state.counters["download_bytes"] = static_cast<double>(lqrx::Job().JobBuffer.length);
    K_ClosePrn();
}
BENCHMARK(BM_MakeSoftFontAscii)->Unit(benchmark::kMillisecond);

}  // namespace
