// File access of the picture code: BMP files read by seek and read, and the
// BMP save file written whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lqrx::platform {

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens an existing file for reading; false also for a directory. A
    // FIFO opens without waiting for a writer.
    [[nodiscard]] bool Open(const char* path);
    void Close();
    // Reads up to `count` bytes (fewer only at the end of the file, on an
    // error, or when a pipe or device has no more bytes ready: reading never
    // waits); returns how many were read.
    std::size_t Read(void* buffer, std::size_t count);
    // Moves to `offset` from the start; false when the file cannot seek.
    [[nodiscard]] bool Seek(uint64_t offset);
    // The file's length when it is a regular file; -1 otherwise.
    int64_t Length() const { return length_; }

private:
    int fd_ = -1;
    int64_t length_ = -1;
};

// Creates (or truncates) `path` and writes the two pieces. False when the
// file cannot be created or written whole.
bool WriteFileParts(const char* path, const void* first, std::size_t first_count, const void* second,
                    std::size_t second_count);

}  // namespace lqrx::platform
