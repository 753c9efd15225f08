#include "frame/whole_file.h"

#include "platform/platform.h"

namespace lqrx {

WholeFile::~WholeFile() { Deallocate(block_); }

int WholeFile::Read(const Export& ex, const char* path, std::size_t limit, int open_code, int memory_code,
                    bool memory_always) {
    Deallocate(block_);
    block_ = nullptr;
    length_ = 0;
    switch (platform::ReadWholeFile(path, limit, Allocate, Deallocate, &block_, &length_)) {
        case platform::ReadResult::Ok: return 0;
        case platform::ReadResult::CannotOpen:
        case platform::ReadResult::NotRegularFile: return ex.Refuse(open_code, LQRX_MSG_FILE_OPEN);
        case platform::ReadResult::TooLarge:
        case platform::ReadResult::NoMemory: break;
    }
    if (!memory_always) return ex.Refuse(memory_code, LQRX_MSG_MEMORY);
    ReportAlways(LQRX_MSG_MEMORY, ex.caption());
    return memory_code;
}

}  // namespace lqrx
