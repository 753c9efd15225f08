// The virtual printer reads whatever a host sends: a stream cut anywhere, in
// two pieces at any offset or in many small ones, or plain noise must be
// read, reported and drawn without a fault, within small limits as well.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "emulator/printer.h"
#include "emulator/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static lqrxemu::Renderer renderer;
    if (size == 0) return 0;
    // The first byte says where the stream is split between two reads.
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = stream.size() * data[0] / 255;
    lqrxemu::Printer printer;
    printer.Feed(stream.substr(0, cut));
    printer.Feed(stream.substr(cut));
    printer.Finish();
    // A small budget, so that refusing a stream and a full memory are met too.
    lqrxemu::Limits small;
    small.max_memory = std::size_t(1) << 20;
    small.max_notes = 8;
    small.max_label_notes = 4;
    lqrxemu::Printer bounded(std::make_shared<lqrxemu::PrinterMemory>(), small);
    for (std::size_t at = 0; at < stream.size(); at += 97) bounded.Feed(stream.substr(at, 97));
    bounded.Finish();
    bounded.TakeLabels();
    int drawn = 0;
    for (const auto& label : printer.TakeLabels()) {
        if (drawn++ == 2) break;
        renderer.Render(*label, 0);
        if (label->quantity > 1) renderer.Render(*label, std::min(label->quantity, 50) - 1);
    }
    return 0;
}
