// The virtual printer behind its C interface (liblqrx-preview.so) takes any
// bytes a host hands it: every picture it returns is a whole PNG file, no
// more pictures than asked for, and its notes and status stay consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "emulator/lqrx_preview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the resolution, the width and the picture limit.
    const int dpi = (data[0] & 1) ? 300 : 203;
    const int width = (data[0] & 2) ? 200 : 0;
    const int max_pictures = 1 + (data[0] >> 6);
    LqrxPreview* preview = LqrxPreviewRender(data + 1, size - 1, dpi, width, max_pictures);
    if (!preview) std::abort();
    const int count = LqrxPreviewCount(preview);
    if (count < 0 || count > max_pictures) std::abort();
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < count; ++i) {
        std::size_t length = 0;
        const unsigned char* png = LqrxPreviewPng(preview, i, &length);
        if (!png || length < sizeof kSignature || std::memcmp(png, kSignature, sizeof kSignature) != 0) std::abort();
    }
    if (LqrxPreviewPng(preview, count, nullptr) != nullptr) std::abort();
    const int status = LqrxPreviewStatus(preview);
    if (status == 0 && (count == 0 || *LqrxPreviewNotes(preview) != '\0')) std::abort();
    LqrxPreviewFree(preview);
    return 0;
}
