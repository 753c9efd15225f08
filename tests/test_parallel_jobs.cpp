// Jobs on eight threads at once: each composes a few hundred labels of every
// kind into a writer of its own while the others compose theirs, and each
// stream is byte for byte the one the same calls give on the default job,
// one job after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chinese_font_files.h"
#include "fixture.h"
#include "frame/job_state.h"
#include "pictures.h"
#include "recording_port.h"

namespace {

// Runs the same scripted calls twice and compares the results. Compose(n) is the one source of
// calls: its arguments depend on the job number and label number alone. The test first runs it for
// each job in turn on its own thread and keeps the recorded writes, then runs it on eight threads,
// each with a job from K_Job_New and TakeAll as its writer. Bytes, label numbers and calling
// thread are checked after the join. Messages from both passes go into one locked list, which must
// stay empty.
constexpr int kThreads = 8;
constexpr int kLabels = 240;  // per job

// Where two streams first part, with the bytes around it in readable form;
// "" when they are the same.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
    if (actual == expected) return "";
    const std::size_t common = std::min(actual.size(), expected.size());
    // When one stream is a prefix of the other, the loop stops at the shorter length, and that
    // becomes the reported position.
    std::size_t at = 0;
    while (at < common && actual[at] == expected[at]) ++at;
    // The test for 40 keeps the unsigned subtraction from wrapping. A difference at byte 100 shows
    // bytes 60 to 139, one at byte 10 shows bytes 0 to 49. As from is at most the shorter length,
    // substr cannot throw for either string.
    const std::size_t from = at < 40 ? 0 : at - 40;
    auto around = [&](const std::string& s) { return lqrxtest::Escape(s.substr(from, at - from + 40)); };
    char head[160];
    std::snprintf(head, sizeof head, "the streams part at byte %zu (%zu bytes against %zu expected)\n", at,
                  actual.size(), expected.size());
    // The parentheses build a std::string first; head is a plain char array and can only be joined
    // to one.
    return head + ("actual:   ..." + around(actual) + "\nexpected: ..." + around(expected));
}

// What a job's writer was given.
struct Stream {
    std::string bytes;
    std::vector<unsigned short> labels;  // the label number of each write
    // Set by the job's thread before it registers the writer, so that TakeAll has an id to compare
    // with from its first call.
    std::thread::id thread;              // where the writer was called
    bool other_thread = false;           // a write came on another thread
};

// Takes no lock, because each Stream belongs to one job. A call from a foreign thread is noted in
// other_thread and reported after the join. Returning the full length tells the caller that
// everything was taken.
int LQRX_CALL TakeAll(void* user, unsigned short label_number, const unsigned char* bytes, unsigned int length) {
    auto* stream = static_cast<Stream*>(user);
    if (std::this_thread::get_id() != stream->thread) stream->other_thread = true;
    stream->bytes.append(reinterpret_cast<const char*>(bytes), length);
    stream->labels.push_back(label_number);
    return static_cast<int>(length);
}

// Messages from any thread, kept under a lock.
struct SharedMessages {
    std::mutex lock;
    std::vector<std::string> texts;
};

// One sink serves all the jobs, so several threads may append at once and the lock must be held
// around push_back. The fourth argument is left out of the kept text.
void KeepShared(int id, const char* caption, const char* text, int, void* user) {
    auto* shared = static_cast<SharedMessages*>(user);
    const std::lock_guard<std::mutex> hold(shared->lock);
    shared->texts.push_back(std::to_string(id) + " " + caption + ": " + text);
}

class ParallelJobs : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        picture_ = dir + "/logo.bmp";
        // The pattern repeats every seven pixels both ways, and three of any seven neighbours in a
        // row satisfy it: in row 0 the values for x = 0, 1, 2, 3 are 0, 3, 6, 2, so pixels 0 and 3
        // do. The picture and the form are written once, before any thread starts, and all jobs
        // read the same files.
        lqrxtest::WriteFile(picture_, pictures::MakeBmp(24, 61, 37, [](int x, int y) { return (x * 3 + y * y) % 7 < 3; }));
        form_ = dir + "/form.txt";
        lqrxtest::WriteFile(form_, "\x02L\r\nD11\r\n121100000200010FORM\r\n1X1100000100010B010010002002\r\nE\r\n");
        chinesetest::WriteFontFiles(dir);
        K_Set_MessageSink(KeepShared, &shared_);
    }

    // The calls of job `n`: its settings, then kLabels labels that together
    // use every kind of field, with texts and places of its own so that a
    // stream that strayed into another job shows. Returns the first call
    // that failed, "" when none did.
    std::string Compose(int n) const {
        // One buffer serves the field texts, the names and the failure message in turn, so it must
        // be filled again before each call that needs different contents. It is local, and the
        // method is const, which lets eight threads run Compose on the same fixture object.
        char text[96];
        auto failed = [&](const char* what, int label) {
            // Label -1 marks a call made before the label loop. Overwriting text is fine here,
            // since the caller returns at once.
            std::snprintf(text, sizeof text, "job %d label %d: %s failed", n, label, what);
            return std::string(text);
        };
        if (K_Set_Logic(n % 3) != 0) return failed("K_Set_Logic", -1);
        // Only odd jobs make this call, each with its own number, so neighbouring jobs differ in
        // their settings as well as in their fields.
        if (n % 2 && K_Set_Cutting(n) != 0) return failed("K_Set_Cutting", -1);
        if (K_Open_ChineseFont(dir.c_str()) != 0) return failed("K_Open_ChineseFont", -1);
        // Every job loads the same file under a name of its own, FORM0 to FORM7. The name is built
        // again before K_Print_Form, as text has been reused by then.
        std::snprintf(text, sizeof text, "FORM%d", n);
        if (K_Set_Form(form_.c_str(), text, 1 + n % 2) != 0) return failed("K_Set_Form", -1);
        KLogFont face{};
        face.lfHeight = 8 + n % 3;
        face.lfWeight = n % 2 ? 700 : 400;
        // The copy stops one byte short of the array, and face was zeroed above, so the name stays
        // terminated.
        std::strncpy(face.lfFaceName, "Liberation Sans", sizeof face.lfFaceName - 1);
        // Numbers 100 to 107, one per job, used both to make the soft font and to print with it.
        const int soft_font = 100 + n;

        for (int i = 0; i < kLabels; ++i) {
            // x stays within 10 to 409 and y within 20 to 319. Job 1, label 2 gives x = 10 + 63 =
            // 73 and y = 20 + 67 = 87. As 13 shares no factor with 400 and 7 none with 300,
            // neither coordinate repeats within a job's 240 labels.
            const int x = 10 + (n * 37 + i * 13) % 400;
            const int y = 20 + (n * 53 + i * 7) % 300;
            std::snprintf(text, sizeof text, "Job %d label %04d", n, i);
            if (K_Prn_Text(x, y, 1 + i % 4, i % 9, 0, 1 + n % 3, 1 + i % 2, 'N', 0, text)) return failed("K_Prn_Text", i);
            std::snprintf(text, sizeof text, "No %d-%05d", n, i);
            if (K_Prn_Text(x, y + 40, 1, 2, 0, 1, 1, i % 2 ? 'A' : 'B', 1 + n % 3, text))
                return failed("K_Prn_Text counting", i);
            // Always eleven digits: job 3, label 12 gives 03000000012.
            std::snprintf(text, sizeof text, "%02d%09d", n, i);
            if (K_Prn_Barcode(x, y + 80, 1, 'B', 2, 4, 60, 'N', 0, text)) return failed("K_Prn_Barcode", i);
            std::snprintf(text, sizeof text, "%d%06d", n, i);
            if (K_Prn_Barcode(x + 200, y + 80, 1, 'D', 2, 5, 50, 'C', 1, text)) return failed("K_Prn_Barcode counting", i);
            if (K_Draw_Line('N', x, y + 150, 200 + n, 3)) return failed("K_Draw_Line", i);
            if (K_Draw_Box('A', x, y, 300 + i % 50, 200 + n, 2 + n % 3, 2)) return failed("K_Draw_Box", i);
            std::snprintf(text, sizeof text, "QR job %d label %d", n, i);
            // Chosen by i % 5 here and by i % 6 below, so the pairings repeat every 30 labels; 240
            // labels bring each of the 30 pairs eight times. Changing kLabels to less than 30
            // would drop some.
            switch (i % 5) {
            case 0:
                if (K_Bar2d_QR_A(x, y + 160, 1, '4', 0, 'N', 0, text)) return failed("K_Bar2d_QR_A", i);
                break;
            case 1:
                if (K_Bar2d_DataMatrix(x, y + 160, 1, 4, 4, 200, 0, 0, 0, 'N', 0, text))
                    return failed("K_Bar2d_DataMatrix", i);
                break;
            case 2:
                if (K_Bar2d_PDF417(x, y + 160, 2, 6, 'F', 3, 5, 0, 10, 'N', 0, text)) return failed("K_Bar2d_PDF417", i);
                break;
            case 3:
                if (K_Bar2d_Maxi(x, y + 160, 12345, 6789, 840, 1, 'N', 0, text)) return failed("K_Bar2d_Maxi", i);
                break;
            default:
                if (K_Bar2d_RSS(x, y + 160, 1, 2, 0, 'R', 1, 0, "0101234567890", nullptr)) return failed("K_Bar2d_RSS", i);
                break;
            }
            // One picture-like field a label, each kind in turn.
            std::snprintf(text, sizeof text, "J%d%d", n, i % 3);
            switch (i % 6) {
            case 0: {
                // A buffer of its own, because text still holds the name passed in the same call.
                char words[48];
                std::snprintf(words, sizeof words, "TrueType %d/%d", n, i);
                if (K_Prn_Text_TrueType(x, y, 20 + n, "Liberation Sans", 1 + i % 4, 400 + 300 * (i % 2), n % 2, 0, 0,
                                        text, words, 1))
                    return failed("K_Prn_Text_TrueType", i);
                break;
            }
            // Odd jobs set the Hebrew line and even jobs the other, so both cases are at work at
            // the same time.
            case 1: {
                // Hebrew among Latin, and a character the face lacks: the
                // line is reordered and a fallback face is drawn from.
                const char* words = n % 2 ? "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12" : "\xE4\xB8\xAD\xE6\x96\x87 OK";
                if (K_Prn_Text_TrueType_Uni(x, y, 18 + n, "Liberation Serif", 1, 0, 0, i % 2, 0, text,
                                            reinterpret_cast<const unsigned char*>(words), 3, 1 + n % 2))
                    return failed("K_Prn_Text_TrueType_Uni", i);
                break;
            }
            case 2:
                if (K_Get_Graphic_ColorBMP(x, y, 1 + n % 2, 'B', picture_.c_str())) return failed("K_Get_Graphic_ColorBMP", i);
                break;
            case 3:
                if (K_Prn_Text_Chinese(x, y, static_cast<unsigned>(n % 2), text, "\xA4\x40\xA4\xA1\xA5\x40", 1))
                    return failed("K_Prn_Text_Chinese", i);
                break;
            case 4:
                if (K_Draw_Ellipse(1 + n % 2, x, y, 60 + n, 40 + i % 20, 3, i % 2, text)) return failed("K_Draw_Ellipse", i);
                break;
            default:
                if (K_Draw_Diagonal(1, x, y, 80 + n, 50, 2 + n % 3, i % 2, text)) return failed("K_Draw_Diagonal", i);
                break;
            }
            // Labels 0, 60, 120 and 180 make the font, under the same number each time. Label 0
            // has to be among them, since every label prints with the font just below.
            if (i % 60 == 0) {
                std::snprintf(text, sizeof text, "Soft %d", n);
                if (K_Make_SoftFont(x, y + 250, 1, soft_font, 1, 1, 203, &face, text, 1 + n % 2))
                    return failed("K_Make_SoftFont", i);
            }
            std::snprintf(text, sizeof text, "soft %d.%d", n, i);
            if (K_Prn_Text_SoftFont(x, y + 280, 1 + i % 4, soft_font, 1, 1, text)) return failed("K_Prn_Text_SoftFont", i);

            // Every tenth label ends with the form, 24 of the 240; the others end with
            // K_Print_Out.
            if (i % 10 == 9) {
                std::snprintf(text, sizeof text, "FORM%d", n);
                if (K_Print_Form(1 + n % 2, 1, 1 + i % 3, 1, text)) return failed("K_Print_Form", i);
            } else if (K_Print_Out(1 + n % 2, 1 + i % 3, 1 + n % 3, 1)) {
                return failed("K_Print_Out", i);
            }
        }
        return "";
    }

    std::string picture_;
    std::string form_;
    SharedMessages shared_;
};

TEST_F(ParallelJobs, EachJobOnItsThreadWritesTheStreamOfTheDefaultJob) {
    // The streams of the default job, one job after the other, through the
    // port library.
    std::vector<std::string> expected(kThreads);
    std::vector<std::vector<unsigned short>> expected_labels(kThreads);
    for (int n = 0; n < kThreads; ++n) {
        // Clears what the previous job set, so that each reference starts from the same state as a
        // new job.
        lqrx::testing::ResetJobState();
        ASSERT_EQ(K_CreatePrn(0, "out"), 0);
        // Drops anything recorded while opening, and the writes are read before K_ClosePrn. The
        // threaded streams do include whatever opening and closing send, so the comparison also
        // requires those two to write nothing.
        recport::Reset();
        ASSERT_EQ(Compose(n), "");
        for (const recport::Write& write : recport::Writes()) {
            expected[static_cast<std::size_t>(n)] += write.bytes;
            expected_labels[static_cast<std::size_t>(n)].push_back(write.label);
        }
        K_ClosePrn();
        // Two empty streams would compare equal and prove nothing.
        ASSERT_FALSE(expected[static_cast<std::size_t>(n)].empty());
    }
    lqrx::testing::ResetJobState();
    // If jobs 0 and 1 gave the same bytes, output that landed in the wrong stream could go unseen.
    ASSERT_NE(expected[0], expected[1]);
    ASSERT_TRUE(shared_.texts.empty()) << shared_.texts.front();

    // The same calls at once, each job on a thread of its own and a writer.
    std::vector<Stream> streams(kThreads);
    // Both vectors have their full size before the first thread starts and are not resized, so the
    // references the threads hold stay valid. Each thread touches only element n.
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n)
        threads.emplace_back([this, n, &streams, &failures] {
            Stream& stream = streams[static_cast<std::size_t>(n)];
            std::string& failure = failures[static_cast<std::size_t>(n)];
            stream.thread = std::this_thread::get_id();
            LqrxJob* job = K_Job_New();
            if (!job) {
                failure = "K_Job_New gave no job";
                return;
            }
            // The job must be selected before the writer is created and Compose runs, so that
            // these calls act on it and not on the default job.
            K_Job_Select(job);
            if (K_CreatePrnWriter(TakeAll, &stream) != 0)
                failure = "K_CreatePrnWriter failed";
            else
                failure = Compose(n);
            // Reached after a failure too. The order matters: close while the job is still
            // selected, deselect it, and only then free it, so that the thread is not left with a
            // freed job selected.
            K_ClosePrn();
            K_Job_Select(nullptr);
            K_Job_Free(job);
        });
    // Streams and failures may be read only after this, and destroying a thread that was not
    // joined would end the program.
    for (std::thread& thread : threads) thread.join();

    for (int n = 0; n < kThreads; ++n) {
        SCOPED_TRACE("job " + std::to_string(n));
        const Stream& stream = streams[static_cast<std::size_t>(n)];
        EXPECT_EQ(failures[static_cast<std::size_t>(n)], "");
        EXPECT_FALSE(stream.other_thread);
        // Comparing against "" makes a failure print a short excerpt around the first difference
        // instead of two whole streams.
        EXPECT_EQ(FirstDifference(stream.bytes, expected[static_cast<std::size_t>(n)]), "");
        EXPECT_EQ(stream.labels, expected_labels[static_cast<std::size_t>(n)]);
    }
    const std::lock_guard<std::mutex> hold(shared_.lock);
    EXPECT_TRUE(shared_.texts.empty()) << shared_.texts.front();
}

}  // namespace
