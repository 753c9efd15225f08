// Jobs as objects: each job keeps its own settings, buffers, counters and
// port; a writer job hands its stream to the caller under the rules of a port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "environment.h"
#include "fixture.h"
#include "frame/job_state.h"
#include "lqrx.h"
#include "platform/allocation.h"
#include "platform/port_library.h"
#include "recording_port.h"

namespace {

using lqrxtest::Message;

// What a writer was handed, and how much of each write it takes.
struct Sink {
    std::string bytes;  // what it took, in order
    std::vector<unsigned short> labels;
    int calls = 0;
    // The result of the next write: none, everything; else this many bytes
    // taken, or the raw result when `raw` is set.
    std::optional<long> next;
    bool raw = false;
};

int LQRX_CALL TakeBytes(void* user, unsigned short label, const unsigned char* bytes, unsigned int length) {
    auto& sink = *static_cast<Sink*>(user);
    ++sink.calls;
    sink.labels.push_back(label);
    long result = sink.next.value_or(static_cast<long>(length));
    sink.next.reset();
    if (sink.raw) {
        sink.raw = false;
        return static_cast<int>(result);
    }
    if (result > static_cast<long>(length)) result = length;
    sink.bytes.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(result));
    return static_cast<int>(result);
}

// The same calls on whichever job is current: text, a barcode, a box, queued
// data and two labels.
void ComposeLabels() {
    EXPECT_EQ(K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, "jobs"), 0);
    EXPECT_EQ(K_Prn_Barcode(30, 40, 1, 'A', 2, 4, 50, 'N', 0, "123"), 0);
    EXPECT_EQ(K_Draw_Box('A', 5, 6, 100, 80, 2, 3), 0);
    const unsigned char queued[] = {0x02, 'K', 'x', '\r', '\n'};
    EXPECT_EQ(K_WriteData(0, queued, sizeof queued), 0);
    EXPECT_EQ(K_Print_Out(1, 1, 2, 1), 0);
    EXPECT_EQ(K_Prn_Text(11, 21, 2, 3, 0, 1, 1, 'N', 0, "second"), 0);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
}

// The stream of ComposeLabels on a new writer job; the job is freed after.
std::string WriterStream(Sink& sink) {
    LqrxJob* job = K_Job_New();
    EXPECT_NE(job, nullptr);
    K_Job_Select(job);
    EXPECT_EQ(K_CreatePrnWriter(TakeBytes, &sink), 0);
    ComposeLabels();
    K_Job_Free(job);
    return sink.bytes;
}

std::string RecordedStream() {
    std::string all;
    for (const auto& w : recport::Writes()) all += w.bytes;
    return all;
}

class Jobs : public lqrxtest::LqrxTest {
protected:
    void TearDown() override {
        K_Job_Select(nullptr);
        LqrxTest::TearDown();
    }
};

// A writer job's stream is the stream a port of the default job gets from
// the same calls, with the same label numbers.
TEST_F(Jobs, AWriterGetsTheStreamOfAPort) {
    ASSERT_EQ(K_CreatePrn(0, "out"), 0);
    ComposeLabels();
    const unsigned char immediate[] = "~now";
    EXPECT_EQ(K_WriteData(1, immediate, 4), 0);
    K_ClosePrn();
    std::vector<unsigned short> port_labels;
    for (const auto& w : recport::Writes()) port_labels.push_back(w.label);
    ASSERT_FALSE(recport::Writes().empty());

    Sink sink;
    LqrxJob* job = K_Job_New();
    ASSERT_NE(job, nullptr);
    K_Job_Select(job);
    ASSERT_EQ(K_CreatePrnWriter(TakeBytes, &sink), 0);
    ComposeLabels();
    EXPECT_EQ(K_WriteData(1, immediate, 4), 0);
    K_ClosePrn();
    EXPECT_BYTES(sink.bytes, RecordedStream());
    EXPECT_EQ(sink.labels, port_labels);
    K_Job_Free(job);

    // The default job on a writer too.
    Sink on_default;
    recport::Reset();
    ASSERT_EQ(K_CreatePrnWriter(TakeBytes, &on_default), 0);
    ComposeLabels();
    EXPECT_EQ(K_WriteData(1, immediate, 4), 0);
    K_ClosePrn();
    EXPECT_BYTES(on_default.bytes, sink.bytes);
    EXPECT_TRUE(recport::Writes().empty());
}

// Settings made on one job reach neither a new job nor the default job.
TEST_F(Jobs, SettingsStayInTheirJob) {
    Sink plain;
    const std::string baseline = WriterStream(plain);
    ASSERT_FALSE(baseline.empty());

    struct Case {
        const char* name;
        void (*apply)();
    };
    const Case cases[] = {
        {"logic mode", [] { EXPECT_EQ(K_Set_Logic(1), 0); }},
        {"cut record", [] { EXPECT_EQ(K_Set_Cutting(12), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On a job of its own the setting changes that job's stream...
        Sink changed;
        LqrxJob* job = K_Job_New();
        ASSERT_NE(job, nullptr);
        K_Job_Select(job);
        c.apply();
        ASSERT_EQ(K_CreatePrnWriter(TakeBytes, &changed), 0);
        ComposeLabels();
        EXPECT_NE(changed.bytes, baseline);
        // ...and no other job's, the default job's neither.
        Sink other;
        EXPECT_BYTES(WriterStream(other), baseline);
        K_Job_Select(nullptr);
        Sink on_default;
        ASSERT_EQ(K_CreatePrnWriter(TakeBytes, &on_default), 0);
        ComposeLabels();
        K_ClosePrn();
        EXPECT_BYTES(on_default.bytes, baseline);

        // Set on the default job, it does not reach a new job.
        c.apply();
        Sink fresh;
        EXPECT_BYTES(WriterStream(fresh), baseline);
        K_Job_Free(job);
        lqrx::testing::ResetJobState();
    }
}

// Time-outs and dialogs of another job do not reach the default job's port,
// nor do its message switch and BMP save.
TEST_F(Jobs, PortSettingsOfAnotherJobLeaveTheDefaultPortAlone) {
    LqrxJob* job = K_Job_New();
    ASSERT_NE(job, nullptr);
    K_Job_Select(job);
    K_Set_CommTimeout(5, 6);
    EXPECT_EQ(K_Set_ProcessDlg(0), 0);
    EXPECT_EQ(K_Set_ErrorDlg(0), 0);
    EXPECT_EQ(K_Set_DebugDialog(0), 0);
    EXPECT_EQ(K_Set_BMPSave(1, "x.bmp"), 0);
    int first = -1, second = -1;
    K_Get_CommTimeout(&first, &second);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 6);
    EXPECT_EQ(recport::CallList(), "");  // the default port's switches were not touched

    K_Job_Select(nullptr);
    K_Get_CommTimeout(&first, &second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 30000);
    EXPECT_EQ(lqrx::Job().BmpSaveSwitch, 0);
    ASSERT_EQ(K_CreatePrn(0, "out"), 0);
    EXPECT_EQ(recport::CallList(), "PortSetTimeouts(0,0,0,1000,30000) PortOpen PortProcessDialogOn");
    messages.clear();
    EXPECT_EQ(K_Print_Out(0, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);
    EXPECT_EQ(MessageIds(), std::vector<int>{LQRX_MSG_ARGUMENT});  // messages still shown here

    // And the other job's switches are its own: no message there.
    K_Job_Select(job);
    messages.clear();
    EXPECT_EQ(K_Print_Out(0, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);
    EXPECT_TRUE(messages.empty());
    K_Job_Free(job);
}

// Each job counts its own labels.
TEST_F(Jobs, LabelNumbersCountPerJob) {
    Sink a_sink, b_sink;
    LqrxJob* a = K_Job_New();
    LqrxJob* b = K_Job_New();
    ASSERT_TRUE(a && b);
    K_Job_Select(a);
    ASSERT_EQ(K_CreatePrnWriter(TakeBytes, &a_sink), 0);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    K_Job_Select(b);
    ASSERT_EQ(K_CreatePrnWriter(TakeBytes, &b_sink), 0);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    K_Job_Select(a);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    EXPECT_EQ(a_sink.labels, (std::vector<unsigned short>{1, 2, 3}));
    EXPECT_EQ(b_sink.labels, (std::vector<unsigned short>{1}));
    EXPECT_BYTES(b_sink.bytes, lqrxtest::kEmptyLabel);
    K_Job_Free(a);
    K_Job_Free(b);
}

TEST_F(Jobs, SelectAndFree) {
    EXPECT_EQ(K_Job_Select(nullptr), nullptr);  // the default job was current
    LqrxJob* a = K_Job_New();
    LqrxJob* b = K_Job_New();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(K_Job_Select(a), nullptr);
    EXPECT_EQ(K_Job_Select(b), a);
    EXPECT_EQ(&lqrx::Job(), static_cast<lqrx::JobState*>(b));

    // Freeing a job that is not current keeps the selection.
    K_Job_Free(a);
    EXPECT_EQ(&lqrx::Job(), static_cast<lqrx::JobState*>(b));
    // Freeing the current one leaves the thread on the default job.
    Sink sink;
    ASSERT_EQ(K_CreatePrnWriter(TakeBytes, &sink), 0);
    ASSERT_EQ(K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, "lost"), 0);
    K_Job_Free(b);
    EXPECT_EQ(&lqrx::Job(), &lqrx::DefaultJob());
    EXPECT_EQ(sink.calls, 0);  // freeing discards, it does not print
    K_Job_Free(nullptr);

    // The default job's open port is not touched by making, selecting and
    // freeing other jobs.
    ASSERT_EQ(K_CreatePrn(0, "out"), 0);
    LqrxJob* c = K_Job_New();
    ASSERT_NE(c, nullptr);
    K_Job_Select(c);
    K_Job_Free(c);
    EXPECT_TRUE(recport::IsOpen());
    EXPECT_BYTES(PrintLabel(), lqrxtest::kEmptyLabel);
}

TEST_F(Jobs, ANewJobHasNoJobOpenAndNoMemoryGivesNull) {
    LqrxJob* job = K_Job_New();
    ASSERT_NE(job, nullptr);
    K_Job_Select(job);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);
    EXPECT_EQ(K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, "x"), LQRX_PRN_TEXT_ARGUMENT);
    EXPECT_EQ(MessageIds(), (std::vector<int>{LQRX_MSG_ARGUMENT, LQRX_MSG_ARGUMENT}));
    K_Job_Free(job);

    lqrx::testing::FailAllocations(1);
    EXPECT_EQ(K_Job_New(), nullptr);
    lqrx::testing::FailAllocations(0);
}

// A writer that takes less than it was given, or says something it cannot
// have done, is a short write: the job keeps the label and the next print
// delivers each label once, as through a port.
TEST_F(Jobs, ShortWritesKeepTheJob) {
    struct Case {
        const char* name;
        long result;  // what the first print's write returns
        bool raw;     // returned as it is (a negative count, or more than given)
    };
    const Case cases[] = {{"part taken", 7, false}, {"nothing taken", 0, false},
                          {"negative", -5, true}, {"more than given", 1000000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lqrx::testing::ResetJobState();
        recport::Reset();
        Sink sink;
        LqrxJob* job = K_Job_New();
        ASSERT_NE(job, nullptr);
        K_Job_Select(job);
        ASSERT_EQ(K_CreatePrnWriter(TakeBytes, &sink), 0);
        ASSERT_EQ(K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, "one"), 0);
        sink.next = c.result;
        sink.raw = c.raw;
        EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_SHORT_WRITE);
        const std::string taken_first = sink.bytes;
        ASSERT_EQ(K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, "two"), 0);
        EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
        K_Job_Free(job);

        // The same on the default job's port: the port library gets the same
        // writes with the same results.
        ASSERT_EQ(K_CreatePrn(0, "out"), 0);
        ASSERT_EQ(K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, "one"), 0);
        if (c.raw)
            recport::LieOnNextWrite(static_cast<int>(c.result));
        else
            recport::LimitNextWrite(c.result);
        EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_SHORT_WRITE);
        ASSERT_EQ(K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, "two"), 0);
        EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
        K_ClosePrn();
        ASSERT_EQ(recport::Writes().size(), 2u);
        EXPECT_BYTES(sink.bytes.substr(taken_first.size()), recport::Writes()[1].bytes);
        // Every label arrives whole, once: the first write's bytes that count
        // as taken, then the kept label and the new one.
        EXPECT_NE(sink.bytes.find("one"), std::string::npos);
        EXPECT_EQ(sink.bytes.find("one"), sink.bytes.rfind("one"));
    }
}

TEST_F(Jobs, AWriterJobReadsNothingAndClosesWithoutTheWriter) {
    Sink sink;
    ASSERT_EQ(K_CreatePrnWriter(TakeBytes, &sink), 0);
    recport::QueueRead("answer", 16);
    unsigned char buffer[16] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(K_ReadData(buffer, sizeof buffer, 5000), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(recport::ReadCalls(), 0);
    K_ClosePrn();
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);
    EXPECT_EQ(sink.calls, 0);
}

TEST_F(Jobs, ANullWriterLeavesNoJob) {
    Sink sink;
    ASSERT_EQ(K_CreatePrnWriter(TakeBytes, &sink), 0);
    messages.clear();
    EXPECT_EQ(K_CreatePrnWriter(nullptr, &sink), LQRX_CREATEPRN_WRITER_ARGUMENT);
    EXPECT_EQ(messages, (std::vector<Message>{{LQRX_MSG_ARGUMENT, "K_CreatePrnWriter()", "The argument is error.", 2}}));
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);
    EXPECT_EQ(sink.calls, 0);
}

// A writer over an open port closes the port first; a port over a writer
// forgets the writer.
TEST_F(Jobs, AWriterAndAPortReplaceEachOther) {
    ASSERT_EQ(K_CreatePrn(0, "out"), 0);
    Sink sink;
    ASSERT_EQ(K_CreatePrnWriter(TakeBytes, &sink), 0);
    EXPECT_FALSE(recport::IsOpen());
    EXPECT_BYTES([&] {
        EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
        return sink.bytes;
    }(), lqrxtest::kEmptyLabel);
    ASSERT_EQ(K_CreatePrn(0, "out"), 0);
    EXPECT_BYTES(PrintLabel(), lqrxtest::kEmptyLabel);
    EXPECT_EQ(sink.calls, 1);
}

TEST_F(Jobs, TraceOfTheWriterOpen) {
    EnableCommandLog();
    Sink sink;
    ASSERT_EQ(K_CreatePrnWriter(TakeBytes, &sink), 0);
    const std::string log = CommandLog();
    EXPECT_EQ(log.rfind("K_CreatePrnWriter()\r\n\twriter address: 0x", 0), 0u) << log;
    EXPECT_NE(log.find("\r\n\tuser address: 0x"), std::string::npos) << log;
}

struct Detail {
    int id = 0;
    std::string caption, detail;
};

void KeepDetail(int id, const char* caption, const char*, const char* detail, int, void* user) {
    auto& d = *static_cast<Detail*>(user);
    d.id = id;
    d.caption = caption;
    d.detail = detail ? detail : "";
}

// The recording port library has only the plain functions: it serves the
// default job as always, and another job cannot open a port through it.
TEST_F(Jobs, APortLibraryWithoutHandlesServesOnlyTheDefaultJob) {
    ASSERT_EQ(K_CreatePrn(0, "out"), 0);
    recport::Reset();
    LqrxJob* job = K_Job_New();
    ASSERT_NE(job, nullptr);
    K_Job_Select(job);
    Detail detail;
    K_Set_MessageSinkEx(KeepDetail, &detail);

    struct Case {
        const char* name;
        int (*open)();
        const char* caption;
    };
    const Case cases[] = {
        {"K_CreatePrn", [] { return K_CreatePrn(0, "other"); }, "K_CreatePrn()"},
        {"K_CreatePort", [] { return K_CreatePort(1, 2, nullptr); }, "K_CreatePort()"},
        {"K_Set_Prncomport_PC", [] { return K_Set_Prncomport_PC(1, 8, 0, 1, 0, 0, 1); }, "K_Set_Prncomport_PC()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detail = {};
        EXPECT_EQ(c.open(), LQRX_OPEN_NO_PORT_HANDLES);
        EXPECT_EQ(detail.id, LQRX_MSG_PORT_OPEN);
        EXPECT_EQ(detail.caption, c.caption);
        EXPECT_NE(detail.detail.find("PortNewHandle"), std::string::npos) << detail.detail;
        EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);  // no job there
    }
    EXPECT_TRUE(recport::Opens().empty());
    EXPECT_TRUE(recport::Writes().empty());
    K_Set_MessageSink(nullptr, nullptr);
    K_Job_Free(job);

    // The default job's port stayed open and its own.
    EXPECT_EQ(recport::CallList().find("PortClose"), std::string::npos) << recport::CallList();
    EXPECT_BYTES(PrintLabel(), lqrxtest::kEmptyLabel);
}

// Through the default port library every job has a port of its own: each
// file gets its job's labels, interleaved prints and closes do not mix them,
// and the default job's port is the port library's plain one.
TEST_F(Jobs, JobsHaveTheirOwnPortsInTheDefaultPortLibrary) {
    const char* before = std::getenv("LQRX_PORT_LIBRARY");
    struct Restore {
        std::string path;
        ~Restore() {
            lqrxtest::SetEnv("LQRX_PORT_LIBRARY", path.c_str());
            lqrx::port::testing::Forget();
        }
    } restore{before ? before : ""};
    lqrxtest::SetEnv("LQRX_PORT_LIBRARY", LQRXPORT_PATH);
    lqrx::port::testing::Forget();

    const std::string paths[] = {dir + "/default.lqrx", dir + "/a.lqrx", dir + "/b.lqrx"};
    LqrxJob* jobs[] = {nullptr, K_Job_New(), K_Job_New()};
    ASSERT_TRUE(jobs[1] && jobs[2]);
    ASSERT_EQ(K_CreatePrn(0, paths[0].c_str()), 0);
    K_Job_Select(jobs[1]);
    ASSERT_EQ(K_CreatePrn(0, paths[1].c_str()), 0);
    K_Job_Select(jobs[2]);
    ASSERT_EQ(K_CreatePrn(0, paths[2].c_str()), 0);

    // Interleaved: one field and one label at a time on each job in turn.
    const char* texts[] = {"default", "first", "second"};
    for (int round = 0; round < 3; ++round)
        for (int j = 0; j < 3; ++j) {
            K_Job_Select(jobs[j]);
            ASSERT_EQ(K_Prn_Text(10, 20 + round, 1, 2, 0, 1, 1, 'N', 0, texts[j]), 0);
            ASSERT_EQ(K_Print_Out(1, 1, 1, 1), 0);
        }
    K_Job_Select(nullptr);
    K_ClosePrn();
    K_Job_Free(jobs[1]);  // closes its file
    K_Job_Select(jobs[2]);
    K_ClosePrn();
    K_Job_Free(jobs[2]);

    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(texts[j]);
        Sink sink;
        LqrxJob* job = K_Job_New();
        ASSERT_NE(job, nullptr);
        K_Job_Select(job);
        ASSERT_EQ(K_CreatePrnWriter(TakeBytes, &sink), 0);
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(K_Prn_Text(10, 20 + round, 1, 2, 0, 1, 1, 'N', 0, texts[j]), 0);
            ASSERT_EQ(K_Print_Out(1, 1, 1, 1), 0);
        }
        K_Job_Free(job);
        EXPECT_BYTES(lqrxtest::ReadFile(paths[j]), sink.bytes);
    }
}

}  // namespace
