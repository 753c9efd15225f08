// Converted picture downloads: a 24-bit BMP file of a 4 x 6 inch label at
// 203 dpi (812 x 1218) read, reduced to one bit, PCX-encoded and appended to
// the job; the same at twice the size turned a quarter; a 3000 x 3000 picture.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/job_state.h"
#include "lqrx.h"
#include "memory_port.h"

namespace {

// A 24-bit BMP file with a mixed picture: grey ramps, stripes and noise, so
// that runs of every length occur.
std::string MakePhoto(int width, int height) {
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t size = 54 + stride * static_cast<uint32_t>(height);
    std::string b(size, '\0');
    auto put32 = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1, b[28] = 24;
    put32(34, stride * static_cast<uint32_t>(height));
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        char* row = b.data() + 54 + static_cast<std::size_t>(stride) * y;
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            int v = (x * 255 / width + y * 255 / height) / 2;
            if ((y / 40) % 3 == 0) v = (x / 16) % 2 ? 255 : 0;
            if ((x / 100) % 4 == 3) v = static_cast<int>(noise >> 24);
            row[3 * x] = static_cast<char>(v);
            row[3 * x + 1] = static_cast<char>(255 - v);
            row[3 * x + 2] = static_cast<char>(v);
        }
    }
    return b;
}

// LQRX_BENCH_PICTURES names a folder that keeps the pictures (photo812.bmp,
// photo3000.bmp) for a comparison with other tools (bench/compare_pillow.sh);
// otherwise they live in a temporary folder for the run.
const char* KeptFolder() {
    const char* folder = std::getenv("LQRX_BENCH_PICTURES");
    return folder && *folder ? folder : nullptr;
}

std::string WritePhoto(int width, int height) {
    char temporary[] = "/tmp/lqrx-bench-XXXXXX";
    const char* folder = KeptFolder();
    if (!folder && !(folder = mkdtemp(temporary))) std::abort();
    // The graphic is named by the file name: at most 19 characters.
    const std::string path = std::string(folder) + "/photo" + std::to_string(width) + ".bmp";
    const std::string bytes = MakePhoto(width, height);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

void Remove(const std::string& path) {
    if (KeptFolder()) return;
    unlink(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
}

void Setup() {
    memport::SetUpQuietProcess();
    K_CreatePrn(0, "discard");
}

// One download into the job, then the job is emptied (not timed).
template <typename Download>
void Run(benchmark::State& state, Download download) {
    Setup();
    for (auto _ : state) {
        if (download() != 0) {
            state.SkipWithError("download failed");
            break;
        }
        state.PauseTiming();
        lqrx::Job().JobBuffer.length = 0;
        lqrx::Job().FieldBuffer.length = 0;
        state.ResumeTiming();
    }
    K_ClosePrn();
}

void BM_ColorBmp_812x1218(benchmark::State& state) {
    const std::string path = WritePhoto(812, 1218);
    Run(state, [&] { return K_Get_Graphic_ColorBMP(0, 0, 1, 'B', path.c_str()); });
    Remove(path);
}
BENCHMARK(BM_ColorBmp_812x1218)->Unit(benchmark::kMillisecond);

void BM_ColorBmpEx_812x1218_TwiceRotated(benchmark::State& state) {
    const std::string path = WritePhoto(812, 1218);
    Run(state, [&] { return K_Get_Graphic_ColorBMPEx(0, 0, 1624, 2436, 1, 1, 'B', "big", path.c_str()); });
    Remove(path);
}
BENCHMARK(BM_ColorBmpEx_812x1218_TwiceRotated)->Unit(benchmark::kMillisecond);

void BM_ColorBmp_3000x3000(benchmark::State& state) {
    const std::string path = WritePhoto(3000, 3000);
    Run(state, [&] { return K_Get_Graphic_ColorBMP(0, 0, 1, 'B', path.c_str()); });
    Remove(path);
}
BENCHMARK(BM_ColorBmp_3000x3000)->Unit(benchmark::kMillisecond);

}  // namespace
