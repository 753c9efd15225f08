// The virtual printer's cost for one shipping label: a 4 x 6 inch label at
// 203 dpi with 20 text fields, 4 barcodes, a QR Code and a picture, read from
// its stream, drawn and encoded as PNG.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "emulator/printer.h"
#include "emulator/render.h"
#include "emulator_streams.h"

namespace {

// A field record: rotation, type, the two factors, the size field, y, x, data.
std::string Field(char type, int h, int v, int size, int y, int x, const std::string& data) {
    char head[32];
    std::snprintf(head, sizeof head, "1%c%d%d%03d%04d%04d", type, h, v, size, y, x);
    return head + data;
}

std::string ShippingLabel() {
    using namespace emutest;
    std::string stream = Download("LOGO", Pcx(240, 120, [](int x, int y) { return (x / 12 + y / 12) % 2 == 0; }));
    stream += "\x02KW0600\r\n";
    std::vector<std::string> lines = {"H10", "D11"};
    for (int i = 0; i < 20; ++i)
        lines.push_back(Field(char('0' + i % 9), 1 + i % 2, 1 + i % 2, 0, 20 + i * 30, 20 + (i % 3) * 250,
                              "LINE " + std::to_string(i) + " 4711 SHIP TO"));
    lines.push_back(Field('E', 3, 2, 100, 650, 20, "SHIP00012345"));
    lines.push_back(Field('A', 3, 1, 80, 780, 20, "ABC-1234"));
    lines.push_back(Field('F', 3, 2, 80, 900, 20, "012345678901"));
    lines.push_back(Field('B', 3, 2, 80, 1010, 20, "01234567890"));
    lines.push_back("1W1D55000065005002,Q3a,https://example.invalid/track/SHIP00012345");
    lines.push_back("1Y1100009000500LOGO");
    lines.push_back("1X1100000100010b0780118000040004");
    return stream + Label(lines);
}

void BM_ShippingLabelToPng(benchmark::State& state) {
    const std::string stream = ShippingLabel();
    lqrxemu::Renderer renderer;
    std::size_t bytes = 0;
    for (auto _ : state) {
        lqrxemu::Printer printer;
        printer.Feed(stream);
        printer.Finish();
        for (const auto& label : printer.TakeLabels()) {
            const lqrxemu::RenderedLabel r = renderer.Render(*label, 0);
            const std::vector<uint8_t> png = lqrxemu::EncodePng(r.image, 203);
            bytes = png.size();
            benchmark::DoNotOptimize(png.data());
        }
    }
    state.counters["labels/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["png_bytes"] = double(bytes);
}
BENCHMARK(BM_ShippingLabelToPng)->Unit(benchmark::kMillisecond);

}  // namespace
