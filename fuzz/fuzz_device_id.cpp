// IEEE 1284 device IDs and product strings as USB printers report them: the
// name made of them is bounded, free of control bytes and, when the input was
// whole UTF-8, never cut inside a character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "port/printer_text.h"

namespace {

// Lead bytes followed by the right number of continuation bytes.
bool WholeUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t need = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (need == 0 || i + need > text.size()) return false;
        for (std::size_t k = 1; k < need; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += need;
    }
    return true;
}

// Bounded, no control bytes, no blank at either end, and whole UTF-8 when the
// input was.
void Check(const std::string& name, bool whole) {
    if (name.size() > lqrxport::kMaxNameLength) std::abort();
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) std::abort();
    if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) std::abort();
    if (whole && !WholeUtf8(name)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view id(reinterpret_cast<const char*>(data), size);
    const bool whole = WholeUtf8(id);
    Check(lqrxport::DeviceIdName(id), whole);
    Check(lqrxport::CleanName(id), whole);
    return 0;
}
