/*
 * Loads a file into one allocated block through the caller's read and allocation callbacks. Reads
 * go straight into the block until it is full; then a stack buffer asks for more, and only bytes
 * that arrive make the block grow by copying. A read of 0 ends the loop, and the block passes to
 * the caller only on success.
 */
#include "platform/read_to_end.h"

#include <algorithm>
#include <cstring>

namespace lqrx::platform {

ReadResult ReadToEnd(std::size_t size, std::size_t limit, void* (*allocate)(std::size_t), void (*release)(void*),
                     ReadSome read, void* file, unsigned char** block, std::size_t* length) {
    std::size_t room = size;
    auto* data = static_cast<unsigned char*>(allocate(room));
    if (!data) return ReadResult::NoMemory;
    // `data` is captured by reference, so this releases the current block even after it has grown.
    auto fail = [&](ReadResult result) {
        release(data);
        return result;
    };
    std::size_t used = 0;
    for (;;) {
        if (used == room) {
            // Full: a probe read tells whether the file has more before
            // anything is reallocated.
            unsigned char probe[4096];
            const long long n = read(file, probe, sizeof probe);
            if (n == 0) break;
            if (n < 0) return fail(ReadResult::CannotOpen);
            const std::size_t got = static_cast<std::size_t>(n);
            // `used` never passes `limit`, so the subtraction cannot wrap.
            if (got > limit - used) return fail(ReadResult::TooLarge);
            // Testing against half the limit keeps the doubling from overflowing. A block of 0 or
            // 3000 bytes grows to 8192, one of 10000 to 20000, each capped at the limit.
            std::size_t bigger = room > limit / 2 ? limit : std::max<std::size_t>(room * 2, 8192);
            bigger = std::min(std::max(bigger, used + got), limit);
            auto* grown = static_cast<unsigned char*>(allocate(bigger));
            if (!grown) return fail(ReadResult::NoMemory);
            if (used) std::memcpy(grown, data, used);
            std::memcpy(grown + used, probe, got);
            used += got;
            release(data);
            data = grown;
            room = bigger;
            continue;
        }
        const long long n = read(file, data + used, room - used);
        if (n < 0) return fail(ReadResult::CannotOpen);
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    *block = data;
    *length = used;
    return ReadResult::Ok;
}

}  // namespace lqrx::platform
