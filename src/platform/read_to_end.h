// The reading loop of ReadWholeFile, shared by the hosts: one block of the
// size the file said it had, and reading on in growing steps when it has
// more (it grew, or it is a file of size 0 that still has bytes), never
// past the limit.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace lqrx::platform {

// Reads up to `room` bytes into `buffer`: the count read (> 0), 0 at the
// end of the file, < 0 for an error. It retries interrupted reads itself.
using ReadSome = long long (*)(void* file, unsigned char* buffer, std::size_t room);

// `size` (at most `limit`) is the size the file reported. Ok with the block
// and its length, or TooLarge, NoMemory, or CannotOpen for a failed read;
// the block is released on every failure. The file is left to the caller.
ReadResult ReadToEnd(std::size_t size, std::size_t limit, void* (*allocate)(std::size_t), void (*release)(void*),
                     ReadSome read, void* file, unsigned char** block, std::size_t* length);

}  // namespace lqrx::platform
