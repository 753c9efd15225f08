#include "platform/allocation.h"

#include <atomic>
#include <cstdlib>

namespace lqrx {

namespace {
// Armed by the tests; jobs on other threads may allocate meanwhile, so each
// count is taken down by one allocation at a time and never below zero.
std::atomic<int> g_fail_allocations{0};
std::atomic<int> g_allocations_before_failing{0};

// Takes one from `count` when it is above zero; false when it was not.
bool TakeOne(std::atomic<int>& count) {
    int now = count.load(std::memory_order_relaxed);
    while (now > 0)
        if (count.compare_exchange_weak(now, now - 1, std::memory_order_relaxed)) return true;
    return false;
}

bool FailThisAllocation() {
    if (TakeOne(g_allocations_before_failing)) return false;
    return TakeOne(g_fail_allocations);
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
    // The failures are armed only once the allocations before them are
    // counted, so that an allocation on another thread between the two
    // stores cannot fail early.
    g_fail_allocations.store(0, std::memory_order_relaxed);
    g_allocations_before_failing.store(after, std::memory_order_relaxed);
    g_fail_allocations.store(count, std::memory_order_relaxed);
}
}  // namespace testing

}  // namespace lqrx
