// Port answers and raw data: whatever the printer answers is read into the
// caller's buffer without passing its length; whatever is queued goes out
// whole ahead of the label.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame/job_state.h"
#include "lqrx.h"
#include "memory_port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool ready = [] {
        memport::SetUpQuietProcess();
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    K_CreatePrn(0, "fuzz");
    const unsigned room = data[0];
    memport::Get().answer = data + 2;
    memport::Get().answer_left = size - 2;
    memport::Get().write_limit = data[1] & 1 ? UINT32_MAX : data[1];
    std::vector<unsigned char> buffer(room);
    unsigned got = K_ReadData(buffer.data(), room, 0);
    if (got > room) std::abort();
    K_WriteData(0, data + 2, static_cast<unsigned>(size - 2));
    K_Initial_Setting(0, "\x02m\r\n");
    int rc = K_Print_Out(1 + data[1] % 2, 1 + data[1] % 3, 1, 1);
    if (rc == 1000) K_Print_Out(1, 1, 1, 1);
    K_ClosePrn();
    return 0;
}
