// Jobs as objects: making, selecting and freeing them.
#include <new>

#include "frame/job_state.h"
#include "frame/job_port.h"
#include "platform/allocation.h"

using namespace lqrx;

extern "C" {

LQRX_API LqrxJob* LQRX_CALL K_Job_New(void) {
    void* block = Allocate(sizeof(LqrxJob));
    return block ? new (block) LqrxJob() : nullptr;
}

LQRX_API void LQRX_CALL K_Job_Free(LqrxJob* job) {
    if (!job) return;
    // The job's port is closed and its buffers released as K_ClosePrn does,
    // with the job current for that; then the thread returns to the job it
    // had, or to the default job when that was this one.
    JobState& before = SelectJob(job);
    job_port::Release();
    ReleaseJob();
    SelectJob(&before == job ? nullptr : &before);
    job->~LqrxJob();
    Deallocate(job);
}

LQRX_API LqrxJob* LQRX_CALL K_Job_Select(LqrxJob* job) {
    JobState& before = SelectJob(job);
    return &before == &DefaultJob() ? nullptr : static_cast<LqrxJob*>(&before);
}

}  // extern "C"
