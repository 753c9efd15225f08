/*
 * Loads a file into one block from the library's allocator, owned by the object until its
 * destructor or the next read frees it, and turns a failed read into one of the caller's two
 * codes.
 */
#include "frame/whole_file.h"

#include <cerrno>

#include "platform/platform.h"

namespace lqrx {

WholeFile::~WholeFile() { Deallocate(block_); }

int WholeFile::Read(const Export& ex, const char* path, std::size_t limit, int open_code, int memory_code,
                    bool memory_always) {
    // The old block goes first, and the cleared pointer keeps the destructor from freeing it again
    // if this read stores no new one.
    Deallocate(block_);
    block_ = nullptr;
    length_ = 0;
    // A failure that sets no errno must not be reported with a stale reason.
    errno = 0;
    const platform::ReadResult result = platform::ReadWholeFile(path, limit, Allocate, Deallocate, &block_, &length_);
    // Copied at once, because later calls may overwrite errno.
    const int error = errno;
    switch (result) {
        case platform::ReadResult::Ok: return 0;
        case platform::ReadResult::CannotOpen:
            return ex.Refuse(open_code, LQRX_MSG_FILE_OPEN, "\"%s\": %s", path, SystemReason(error));
        case platform::ReadResult::NotRegularFile:
            return ex.Refuse(open_code, LQRX_MSG_FILE_OPEN, "\"%s\": %s", path, OpenReason(0));
        case platform::ReadResult::TooLarge:
        case platform::ReadResult::NoMemory: break;
    }
    if (!memory_always && !MessagesShown()) return memory_code;
    char detail[kMaxDetail + 1];
    if (result == platform::ReadResult::TooLarge)
        FormatDetail(detail, ex.caption(), "\"%s\" holds more than %zu bytes", path, limit);
    else
        FormatDetail(detail, ex.caption(), "no memory to read \"%s\"", path);
    ReportAlways(LQRX_MSG_MEMORY, ex.caption(), Icon::Warning, detail);
    return memory_code;
}

}  // namespace lqrx
