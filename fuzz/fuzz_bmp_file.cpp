// A BMP file from anywhere through On_ReadBMPFile and the conversion: the
// first byte chooses the rotation and a small scaling, the rest is the file.
// Whatever the headers say, nothing is read or written outside the file's
// bytes, and a picture that converts leaves a PCX image of its size.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/job_state.h"
#include "graphics/mono.h"
#include "lqrx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        K_Set_DebugDialog(0);
        return "/tmp/lqrx-fuzz-bmp-" + std::to_string(getpid()) + ".bmp";
    }();
    if (size < 1) return 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (size > 1) std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    const int rotation = data[0] & 3;
    const int width = data[0] & 4 ? 1 + (data[0] >> 3) * 3 : 0;
    const int height = data[0] & 4 ? 1 + (data[0] >> 5) * 5 : 0;
    const int rc = lqrx::On_ReadBMPFile(path.c_str(), width, height, rotation);
    unlink(path.c_str());
    const lqrx::GrowBuffer& scratch = lqrx::Job().ScratchBuffer;
    if (rc == 0 && scratch.length < 128) std::abort();
    if (rc == 0 && width) {
        // The PCX header carries the turned size.
        const unsigned w = (scratch.block[8] | scratch.block[9] << 8) + 1u;
        const unsigned expected = static_cast<unsigned>(rotation % 2 ? height : width);
        if (w != expected) std::abort();
    }
    lqrx::Job().ScratchBuffer.release();
    return 0;
}
