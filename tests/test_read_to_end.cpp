// The reading loop of ReadWholeFile that both hosts share: a file that has
// more bytes than it said (it grew, or it reports size 0) is read on in
// growing blocks up to the limit, never past it, and every failure gives
// its block back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/read_to_end.h"

namespace {

using lqrx::platform::ReadResult;

// A file that hands out its bytes `per_read` at a time, and fails the read
// after `fail_after` bytes when that is set.
struct FakeFile {
    std::string bytes;
    std::size_t per_read = 1u << 20;
    long long fail_after = -1;
    std::size_t at = 0;
};

long long ReadFake(void* file, unsigned char* buffer, std::size_t room) {
    auto* f = static_cast<FakeFile*>(file);
    if (f->fail_after >= 0 && f->at >= static_cast<std::size_t>(f->fail_after)) return -1;
    const std::size_t n = std::min({room, f->per_read, f->bytes.size() - f->at});
    std::memcpy(buffer, f->bytes.data() + f->at, n);
    f->at += n;
    return static_cast<long long>(n);
}

int g_live = 0;       // blocks handed out and not given back
int g_fail_from = 0;  // the allocation (1 = first) from which all fail; 0 none
int g_count = 0;
void* Allocate(std::size_t size) {
    ++g_count;
    if (g_fail_from && g_count >= g_fail_from) return nullptr;
    ++g_live;
    return std::malloc(size ? size : 1);
}
void Release(void* block) {
    if (block) --g_live;
    std::free(block);
}

TEST(ReadToEnd, ReadsWhatTheFileHasUpToTheLimit) {
    const std::string big(20000, 'x');
    const struct {
        const char* what;
        std::size_t reported;  // the size the file said it had
        std::string content;
        std::size_t limit;
        std::size_t per_read;
        ReadResult result;
    } cases[] = {
        {"its size", 10, "0123456789", 10, 1u << 20, ReadResult::Ok},
        {"its size, a few bytes per read", 10, "0123456789", 10, 3, ReadResult::Ok},
        {"empty", 0, "", 0, 1u << 20, ReadResult::Ok},
        {"size 0 but bytes (a /proc file)", 0, big, 1u << 20, 1000, ReadResult::Ok},
        {"grew after its size was taken", 100, big, 1u << 20, 4096, ReadResult::Ok},
        {"grew to exactly the limit", 10, big, big.size(), 4096, ReadResult::Ok},
        {"grew past the limit", 10, big, big.size() - 1, 4096, ReadResult::TooLarge},
        {"grew past the limit in the first probe", 10, "0123456789ab", 11, 4096, ReadResult::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFile file{c.content, c.per_read};
        g_live = g_count = g_fail_from = 0;
        unsigned char* block = nullptr;
        std::size_t length = 0;
        EXPECT_EQ(lqrx::platform::ReadToEnd(c.reported, c.limit, Allocate, Release, ReadFake, &file, &block, &length),
                  c.result);
        if (c.result == ReadResult::Ok) {
            ASSERT_TRUE(block || c.content.empty());
            EXPECT_EQ(std::string(reinterpret_cast<char*>(block), length), c.content);
            EXPECT_EQ(g_live, 1);
            Release(block);
        }
        EXPECT_EQ(g_live, 0);
    }
}

TEST(ReadToEnd, FailuresGiveTheirBlockBack) {
    const std::string big(20000, 'x');
    const struct {
        const char* what;
        long long fail_after;
        int fail_from;
        ReadResult result;
    } cases[] = {
        {"a read fails within the size", 5, 0, ReadResult::CannotOpen},
        {"a read fails while growing", 9000, 0, ReadResult::CannotOpen},
        {"no memory for the first block", -1, 1, ReadResult::NoMemory},
        {"no memory for a bigger block", -1, 2, ReadResult::NoMemory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFile file{big, 4096, c.fail_after};
        g_live = g_count = 0;
        g_fail_from = c.fail_from;
        unsigned char* block = nullptr;
        std::size_t length = 0;
        EXPECT_EQ(lqrx::platform::ReadToEnd(100, 1u << 20, Allocate, Release, ReadFake, &file, &block, &length),
                  c.result);
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(g_live, 0);
    }
    g_fail_from = 0;
}

}  // namespace
