// An in-process port library for benchmarks and fuzz targets: writes are
// taken whole (and counted), reads hand out a script of answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lqrx.h"

#include "platform/port_library.h"

namespace memport {

struct State {
    uint64_t bytes_written = 0;
    uint64_t writes = 0;
    const unsigned char* answer = nullptr;
    std::size_t answer_left = 0;
    unsigned write_limit = UINT32_MAX;  // a write takes at most this many bytes
};

inline State& Get() {
    static State state;
    return state;
}

inline void Install() {
    static const lqrx::port::Api api = {
        [](int, const char*, int, int, int, int, int, int, int, int) { return 0; },
        [] {},
        [](unsigned short, unsigned int length, const unsigned char*, int) {
            unsigned taken = length < Get().write_limit ? length : Get().write_limit;
            Get().bytes_written += taken;
            ++Get().writes;
            return static_cast<int>(taken);
        },
        [](unsigned char* buffer, unsigned int room) {
            std::size_t n = Get().answer_left < room ? Get().answer_left : room;
            if (n) std::memcpy(buffer, Get().answer, n);
            Get().answer += n;
            Get().answer_left -= n;
            return static_cast<int>(n);
        },
        [](int, int, int, int, int) {},
        [] {}, [] {}, [] {}, [] {},
        [](int, int, int, int, int, int, int) { return 0; },
        [](int, int, int, int, int, int, int, int, int) { return 0; },
        [] { return 0; },
        [](int, char*, int) { return 0; },
        [](int, char*, int) { return 0; },
        [] { return 0; },
        [](int, char*, int) {},
        [](int, char*, int) { return 0; },
    };
    lqrx::port::testing::Install(api);
}

// The setting of a fuzz target or benchmark: tracing off (the command log
// path cannot exist), this port library, no message output.
inline void SetUpQuietProcess() {
    setenv("LQRX_COMMANDLOG", "/nonexistent-dir/commandlog.dat", 1);
    Install();
    K_Set_DebugDialog(0);
}

}  // namespace memport
