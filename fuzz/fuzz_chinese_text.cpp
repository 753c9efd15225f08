// Chinese text over generated font files: any text in either font gives a
// picture of the size its length asks for, or a refusal; nothing is read or
// written outside the cells.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "frame/job_state.h"
#include "lqrx.h"
#include "memory_port.h"
#include "text/chinese_font.h"

namespace {

// The font set: full files for the 15-dot font, and for the 24-dot one files
// that end part-way (inside a record), so that short reads occur. Its folder
// goes when the process ends.
struct FontSet {
    std::string dir;
    ~FontSet() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

std::string MakeFontSet() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lqrx-fuzz-fonts-XXXXXX";
    const char* dir = mkdtemp(pattern.data());
    if (!dir) std::abort();
    for (const auto& f : lqrx::chinese::kFontFiles) {
        const std::string path = std::string(dir) + "/" + f.name;
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) std::abort();
        const int size = lqrx::chinese::kCells[f.font].record_size;
        const uint32_t last = f.font == lqrx::chinese::kFont15 ? f.last : f.first + (f.last - f.first) / 3;
        for (uint32_t g = f.first; g <= last; ++g)
            for (int i = 0; i < size; ++i) std::fputc(static_cast<int>((g * 31 + static_cast<uint32_t>(i) * 7) & 0xFF), out);
        if (f.font == lqrx::chinese::kFont24) std::fputs("short", out);
        std::fclose(out);
    }
    return dir;
}

uint32_t Le16(const unsigned char* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const FontSet fonts{[] {
        memport::SetUpQuietProcess();
        return MakeFontSet();
    }()};
    if (size < 1) return 0;
    K_CreatePrn(0, "fuzz");
    if (K_Open_ChineseFont(fonts.dir.c_str()) != 0) std::abort();
    const unsigned fonttype = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);  // ends at the first zero
    const int rc = K_Prn_Text_Chinese(data[0] >> 1, 7, fonttype, "F", text.c_str(), 1);
    const std::size_t length = std::strlen(text.c_str());
    const uint64_t width = fonttype == 0 ? length * 8 : length / 2 * 24;
    if (width == 0 || width > 32767) {
        if (rc != LQRX_PRN_TEXT_CHINESE_ARGUMENT) std::abort();
    } else {
        if (rc != 0) std::abort();
        const lqrx::GrowBuffer& pcx = lqrx::Job().ScratchBuffer;
        if (pcx.length < 128 || Le16(pcx.block + 8) + 1 != width || Le16(pcx.block + 10) + 1 != (fonttype ? 24u : 15u))
            std::abort();
        if (K_Print_Out(1, 1, 1, 1) != 0) std::abort();
    }
    K_ClosePrn();
    return 0;
}
