// Fiber-local slots for the objects a thread owns (platform/thread_own.h).
// A slot's callback runs when a thread that holds an object ends, and for
// every thread's object when the slot is freed.
#include <windows.h>

#include "platform/thread_own.h"

namespace lqrx::platform {

ThreadSlot::ThreadSlot(Release release) : index_(FlsAlloc(release)) {}

ThreadSlot::~ThreadSlot() {
    if (index_ != FLS_OUT_OF_INDEXES) FlsFree(index_);
}

void* ThreadSlot::Get() const { return index_ != FLS_OUT_OF_INDEXES ? FlsGetValue(index_) : nullptr; }

void ThreadSlot::Set(void* object) const {
    if (index_ != FLS_OUT_OF_INDEXES) FlsSetValue(index_, object);
}

}  // namespace lqrx::platform
