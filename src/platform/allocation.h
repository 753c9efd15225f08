// The allocator of the library: every block the library owns comes from here,
// so that tests can make an allocation fail.
#pragma once

#include <cstddef>

namespace lqrx {

void* Allocate(std::size_t size);
// Like realloc: on failure the old block stays as it was.
void* Reallocate(void* block, std::size_t size);
void Deallocate(void* block);

namespace testing {
// After `after` more allocations, the next `count` ones fail (0 turns that off).
void FailAllocations(int count, int after = 0);
}  // namespace testing

}  // namespace lqrx
