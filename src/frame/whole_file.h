// A file that an export takes whole (a form, initial settings, a graphic
// sent as it is): read within the export's limit, refused with the
// export's own codes, released with the object.
#pragma once

#include <cstddef>

#include "frame/export.h"

namespace lqrx {

class WholeFile {
public:
    WholeFile() = default;
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Reads the regular file `path` of at most `limit` bytes. 0, or the
    // refusal under the export's caption: `open_code` (message 103) when the
    // file does not open or read, or is no regular file (a FIFO, a device, a
    // directory; opening one never waits); `memory_code` (message 102) when
    // it holds more than `limit` bytes (found before anything is read) or
    // memory runs out. `memory_always` shows message 102 whatever the
    // error-message switch says.
    int Read(const Export& ex, const char* path, std::size_t limit, int open_code, int memory_code,
             bool memory_always = false);

    unsigned char* data() const { return block_; }
    std::size_t size() const { return length_; }

private:
    unsigned char* block_ = nullptr;
    std::size_t length_ = 0;
};

}  // namespace lqrx
