// Printers files and LQRX_NET_PRINTERS: whatever they hold, the list is
// bounded, its addresses are distinct, and each one is a "host:port" that
// selection 13 reads back as the same host and port.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "port/printer_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const char separator = data[0] & 1 ? ';' : '\n';
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<lqrxport::Device> list;
    lqrxport::AddPrinterEntries(text, separator, &list);
    if (list.size() > lqrxport::kMaxPrinters) std::abort();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const lqrxport::Device& d = list[i];
        if (d.name.empty() || d.name.size() > 512) std::abort();
        std::string host, port;
        if (!lqrxport::SplitHostPort(d.path, &host, &port)) std::abort();
        std::string name, again;
        if (!lqrxport::ParsePrinterEntry(d.path, &name, &again) || again != d.path) std::abort();
        for (std::size_t k = 0; k < i; ++k)
            if (list[k].path == d.path) std::abort();
    }
    return 0;
}
