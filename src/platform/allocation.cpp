#include "platform/allocation.h"

#include <cstdlib>

namespace lqrx {

namespace {
int g_fail_allocations = 0;
int g_allocations_before_failing = 0;

bool FailThisAllocation() {
    if (g_allocations_before_failing > 0) {
        --g_allocations_before_failing;
        return false;
    }
    if (g_fail_allocations > 0) {
        --g_fail_allocations;
        return true;
    }
    return false;
}
}  // namespace

void* Allocate(std::size_t size) {
    if (FailThisAllocation()) return nullptr;
    return std::malloc(size ? size : 1);
}

void* Reallocate(void* block, std::size_t size) {
    if (FailThisAllocation()) return nullptr;
    return std::realloc(block, size ? size : 1);
}

void Deallocate(void* block) { std::free(block); }

namespace testing {
void FailAllocations(int count, int after) {
    g_fail_allocations = count;
    g_allocations_before_failing = after;
}
}  // namespace testing

}  // namespace lqrx
