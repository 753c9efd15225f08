// What jobs on different threads share: the command log, the message sink,
// the export a detail names, the allocation counters of the tests and the
// text layer. Each case runs several threads at once against one of them;
// ThreadSanitizer (scripts/tsan.sh) checks the accesses, the cases check
// what comes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "frame/messages.h"
#include "frame/trace.h"
#include "platform/allocation.h"
#include "platform/text_layer.h"

namespace {

constexpr int kThreads = 8;

template <typename Body>
void OnThreads(int count, Body body) {
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) threads.emplace_back(body, t);
    for (std::thread& thread : threads) thread.join();
}

class SharedState : public lqrxtest::LqrxTest {};

// A record of thread t: long enough that two interleaved writers would cut
// into each other.
std::string TraceData(int t, int r) { return std::string(static_cast<std::size_t>(300 + r * 7 % 200), static_cast<char>('a' + t)); }

std::string ExpectedRecord(int t, int r) {
    return "K_Thread()\r\n\tthread: " + std::to_string(t) + "\r\n\trecord: " + std::to_string(r) + "\r\n\tdata: " +
           TraceData(t, r) + "\r\n";
}

TEST_F(SharedState, RecordsOfManyThreadsReachTheLogWholeAndInTheirOrder) {
    constexpr int kRecords = 60;
    EnableCommandLog();
    OnThreads(kThreads, [](int t) {
        for (int r = 0; r < kRecords; ++r)
            lqrx::TraceRecord("K_Thread()").Int("thread", t).Int("record", r).Text("data", TraceData(t, r).c_str());
    });
    // The log is read record by record: each one must be the whole record
    // its thread composed, and each thread's come in the order written.
    const std::string log = CommandLog();
    std::vector<int> next(kThreads, 0);
    std::size_t at = 0;
    int records = 0;
    while (at < log.size()) {
        int t = -1, r = -1;
        ASSERT_EQ(std::sscanf(log.c_str() + at, "K_Thread()\r\n\tthread: %d\r\n\trecord: %d", &t, &r), 2)
            << "no record starts at byte " << at << ": " << lqrxtest::Escape(log.substr(at, 80));
        ASSERT_TRUE(t >= 0 && t < kThreads) << t;
        EXPECT_EQ(r, next[static_cast<std::size_t>(t)]) << "thread " << t;
        const std::string expected = ExpectedRecord(t, r);
        ASSERT_BYTES(log.substr(at, expected.size()), expected);
        next[static_cast<std::size_t>(t)] = r + 1;
        at += expected.size();
        ++records;
    }
    EXPECT_EQ(records, kThreads * kRecords);
}

// Two sinks, each with its own user pointer, swapped by one thread while
// others report: every message reaches one of them with that sink's pointer.
struct SinkCount {
    std::atomic<int> calls{0};
    std::atomic<int> wrong_user{0};
};
SinkCount g_plain;
SinkCount g_extended;

void PlainSink(int, const char*, const char*, int, void* user) {
    ++g_plain.calls;
    if (user != &g_plain) ++g_plain.wrong_user;
}

void ExtendedSink(int, const char*, const char*, const char*, int, void* user) {
    ++g_extended.calls;
    if (user != &g_extended) ++g_extended.wrong_user;
}

TEST_F(SharedState, ASinkSwappedWhileOthersReportIsCalledWithItsOwnUserPointer) {
    constexpr int kReports = 1500;
    g_plain.calls = g_plain.wrong_user = 0;
    g_extended.calls = g_extended.wrong_user = 0;
    K_Set_MessageSink(PlainSink, &g_plain);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        for (int i = 0; !done; ++i) {
            if (i % 2)
                K_Set_MessageSink(PlainSink, &g_plain);
            else
                K_Set_MessageSinkEx(ExtendedSink, &g_extended);
        }
    });
    OnThreads(kThreads - 1, [](int) {
        for (int i = 0; i < kReports; ++i) lqrx::ReportAlways(LQRX_MSG_ARGUMENT, "K_Probe()");
    });
    done = true;
    swapper.join();
    K_Set_MessageSink(nullptr, nullptr);
    // None went to the default display (standard error) either.
    EXPECT_EQ(g_plain.calls.load() + g_extended.calls.load(), (kThreads - 1) * kReports);
    EXPECT_EQ(g_plain.wrong_user.load(), 0);
    EXPECT_EQ(g_extended.wrong_user.load(), 0);
}

TEST_F(SharedState, ADetailNamesTheExportItsOwnThreadCalled) {
    static const char* const kExports[kThreads] = {"K_A()", "K_B()", "K_C()", "K_D()",
                                                   "K_E()", "K_F()", "K_G()", "K_H()"};
    std::atomic<int> wrong{0};
    OnThreads(kThreads, [&](int t) {
        const std::string expected = std::string(kExports[t]) + ": reason " + std::to_string(t);
        for (int i = 0; i < 2000; ++i) {
            lqrx::NoteExport(kExports[t]);
            char detail[lqrx::kMaxDetail + 1];
            lqrx::FormatDetail(detail, "On_Internal()", "reason %d", t);
            if (detail != expected) ++wrong;
        }
    });
    EXPECT_EQ(wrong.load(), 0);
    lqrx::NoteExport(nullptr);
}

TEST_F(SharedState, AllocationFailuresArmedOnceFailThatManyAllocationsOfAllThreads) {
    constexpr int kPerThread = 3000;
    constexpr int kFailures = 5000;
    std::atomic<int> failed{0};
    lqrx::testing::FailAllocations(kFailures, 1000);
    OnThreads(kThreads, [&](int) {
        for (int i = 0; i < kPerThread; ++i) {
            void* block = lqrx::Allocate(16);
            if (block)
                lqrx::Deallocate(block);
            else
                ++failed;
        }
    });
    lqrx::testing::FailAllocations(0);
    EXPECT_EQ(failed.load(), kFailures);
}

// A line drawn into a white canvas of its own.
std::vector<uint32_t> Drawn(const char16_t* text, int height, int escapement) {
    lqrx::text::FontSpec request;
    request.height = height;
    request.face = "Liberation Sans";
    lqrx::text::Font* font = lqrx::text::OpenFont(request);
    if (!font) return {};
    const std::size_t count = std::char_traits<char16_t>::length(text);
    const lqrx::text::Extent extent = lqrx::text::MeasureText(*font, text, count);
    const int side = std::max(extent.width, extent.height) + 2;
    std::vector<uint32_t> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0xFFFFFF);
    const lqrx::text::Canvas canvas{pixels.data(), side, side, static_cast<std::size_t>(side)};
    const int x = escapement == 1800 || escapement == 2700 ? side - 1 : 0;
    const int y = escapement == 900 || escapement == 1800 ? side - 1 : 0;
    lqrx::text::DrawText(*font, canvas, x, y, escapement, text, count, 0);
    return pixels;
}

TEST_F(SharedState, EveryThreadDrawsTextAsTheFirstThreadDoes) {
    // Latin, a right-to-left word among Latin, and characters the face
    // lacks (drawn from a fallback face).
    struct Line {
        const char16_t* text;
        int height;
        int escapement;
    };
    static const Line kLines[] = {
        {u"Best before 2027-01-31", 30, 0},
        {u"abc \u05E9\u05DC\u05D5\u05DD 123", 26, 900},
        {u"\u4E2D\u6587 OK", 34, 1800},
        {u"Lot 7 / \u00C5ngstr\u00F6m", 22, 2700},
    };
    std::vector<std::vector<uint32_t>> expected;
    for (const Line& line : kLines) {
        expected.push_back(Drawn(line.text, line.height, line.escapement));
        ASSERT_FALSE(expected.back().empty());
    }
    std::atomic<int> wrong{0};
    OnThreads(kThreads, [&](int t) {
        for (int round = 0; round < 12; ++round) {
            // Sizes of their own as well, so that each thread's cache holds
            // fonts the others do not.
            Drawn(u"size of its own", 12 + t, 0);
            const std::size_t i = static_cast<std::size_t>(round + t) % std::size(kLines);
            if (Drawn(kLines[i].text, kLines[i].height, kLines[i].escapement) != expected[i]) ++wrong;
            if (round == 6) lqrx::text::ReleaseFonts();  // this thread's, the others keep theirs
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
