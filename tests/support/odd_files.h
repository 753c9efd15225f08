// Files in a place where a call expects a plain file: a FIFO that nobody
// writes (or whose writer stays silent), a device, and a sparse file far
// larger than any limit. (On Windows the FIFOs are named pipes and the device
// is NUL.) A call that must not wait for a FIFO runs on a thread of its own,
// so that a fault fails the test instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"

namespace lqrxtest {

#if defined(_WIN32)

// A named pipe at `path` whose own end writes nothing until it closes: a
// reader that opens it gets a pipe that never has data.
class SilentWriter {
public:
    explicit SilentWriter(const std::string& path) {
        pipe_ = CreateNamedPipeA(path.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                 PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
        if (ok()) Open().push_back(this);
    }
    ~SilentWriter() { Close(); }
    bool ok() const { return pipe_ != INVALID_HANDLE_VALUE; }
    void Close() {
        if (!ok()) return;
        CloseHandle(pipe_);
        pipe_ = INVALID_HANDLE_VALUE;
        auto& open = Open();
        open.erase(std::remove(open.begin(), open.end(), this), open.end());
    }
    // Ends the wait of a call blocked on any of the pipes.
    static void CloseAll() {
        while (!Open().empty()) Open().back()->Close();
    }

private:
    static std::vector<SilentWriter*>& Open() {
        static std::vector<SilentWriter*> open;
        return open;
    }
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
};

// A pipe's own end gone, a reader blocked on it returns.
inline void EndWaitsOn(const std::string&) { SilentWriter::CloseAll(); }

// A file of `size` bytes whose bytes read as 0.
inline bool MakeSparseFile(const std::string& path, long long size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    std::error_code error;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size), error);
    return !error;
}

#else

// A FIFO at `path` with a writer that writes nothing until it closes.
class SilentWriter {
public:
    explicit SilentWriter(const std::string& path) {
        // A reader of our own lets the writer open without waiting.
        reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader_ >= 0) writer_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~SilentWriter() { Close(); }
    bool ok() const { return writer_ >= 0; }
    void Close() {
        if (writer_ >= 0) close(writer_);
        if (reader_ >= 0) close(reader_);
        writer_ = reader_ = -1;
    }

private:
    int reader_ = -1;
    int writer_ = -1;
};

// A writer that closes at once ends the wait of a call blocked in its open
// of the FIFO or in a read.
inline void EndWaitsOn(const std::string& fifo) {
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) close(writer);
}

// A file of `size` bytes that takes no room on disk (its bytes read as 0).
inline bool MakeSparseFile(const std::string& path, long long size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
    close(fd);
    return ok;
}

#endif

// Runs `call` (returning int) as one that must not wait for the FIFO at
// `fifo`: true, with its result in `*result`, when it returned within five
// seconds. Otherwise `silent` (when given) closes and the FIFO gets writers
// that close at once, which ends the wait of a call blocked in its open or
// a read, so that the test goes on.
template <typename Call>
bool ReturnsWithoutWaiting(const std::string& fifo, Call call, int* result, SilentWriter* silent = nullptr) {
    std::packaged_task<int()> task(call);
    std::future<int> done = task.get_future();
    std::thread thread(std::move(task));
    const bool in_time = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!in_time && silent) silent->Close();
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) EndWaitsOn(fifo);
    thread.join();
    *result = done.get();
    return in_time;
}

// 4.5 GB: past every limit, and past what 32 bits can count.
inline constexpr long long kHugeFile = 4500LL * 1000 * 1000;

// The odd files of one test in `dir`, each named `stem` + `extension`: a
// FIFO nobody writes, a FIFO with a silent writer, /dev/zero behind a link,
// and sparse files.
class OddFiles {
public:
    OddFiles(const std::string& dir, const std::string& extension)
        : dir_(dir),
          extension_(extension),
#if defined(_WIN32)
          fifo(PipePath("fifo")),
          silent_fifo(PipePath("silent")),
          zero("NUL"),
#else
          fifo(Path("fifo")),
          silent_fifo(Path("silent")),
          zero(Path("zero")),
#endif
          huge(Path("huge")) {
#if defined(_WIN32)
        // Both pipes exist only while their own end is open.
        nobody_.emplace(fifo);
        ok_ = nobody_->ok() && MakeSparseFile(huge, kHugeFile);
#else
        ok_ = mkfifo(fifo.c_str(), 0600) == 0 && mkfifo(silent_fifo.c_str(), 0600) == 0 &&
              symlink("/dev/zero", zero.c_str()) == 0 && MakeSparseFile(huge, kHugeFile);
#endif
        silent_.emplace(silent_fifo);
        ok_ = ok_ && silent_->ok();
    }
    bool ok() const { return ok_; }
    // A sparse file of `size` bytes; an empty path when it cannot be made.
    std::string Sparse(const std::string& stem, long long size) const {
        const std::string path = Path(stem);
        return MakeSparseFile(path, size) ? path : std::string();
    }
    // The writer of silent_fifo.
    SilentWriter* silent() { return &*silent_; }

private:
    std::string Path(const std::string& stem) const { return dir_ + "/" + stem + extension_; }
#if defined(_WIN32)
    // A pipe name of this test's own (the folder's name is unique).
    std::string PipePath(const std::string& stem) const {
        return "\\\\.\\pipe\\" + std::filesystem::path(dir_).filename().string() + "-" + stem + extension_;
    }
#endif
    const std::string dir_, extension_;

public:
    const std::string fifo, silent_fifo, zero, huge;  // huge: kHugeFile bytes

private:
#if defined(_WIN32)
    std::optional<SilentWriter> nobody_;  // the end of `fifo`
#endif
    std::optional<SilentWriter> silent_;
    bool ok_ = false;
};

// A call that reads a whole file of at most `limit` bytes, `call(path)`,
// against the odd files: it returns without waiting for a FIFO; a FIFO
// (with a writer or without) and a device give `open_code` with message
// 103, a file past the limit `memory_code` with message 102, both under
// `caption` (as `messages` records them); a file of `limit` bytes is taken.
template <typename Call>
void ExpectRegularFilesWithin(OddFiles& odd, long long limit, Call call, int open_code, int memory_code,
                              const char* caption, std::vector<Message>& messages) {
    const std::string at_limit = odd.Sparse("at_limit", limit);
    const std::string past_limit = odd.Sparse("past_limit", limit + 1);
    ASSERT_FALSE(at_limit.empty() || past_limit.empty());
    struct Row {
        const std::string& file;
        int code, message;
    } rows[] = {
        /* 0 */ {odd.fifo, open_code, 103},
        /* 1 */ {odd.silent_fifo, open_code, 103},
        /* 2 */ {odd.zero, open_code, 103},
        /* 3 */ {odd.huge, memory_code, 102},
        /* 4 */ {past_limit, memory_code, 102},
        /* 5 */ {at_limit, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        messages.clear();
        int rc = -1;
        EXPECT_TRUE(ReturnsWithoutWaiting(rows[i].file, [&] { return call(rows[i].file); }, &rc, odd.silent()));
        EXPECT_EQ(rc, rows[i].code);
        if (rows[i].code) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].id, rows[i].message);
            EXPECT_EQ(messages[0].caption, caption);
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
}

}  // namespace lqrxtest
