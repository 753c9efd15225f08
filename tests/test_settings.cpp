// Label and motion settings: each to its own destination, with the
// boundaries of its argument.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixture.h"
#include "frame/job_state.h"
#include "label.h"

using lqrxtest::kEmptyLabel;
using lqrxtest::LabelWith;
using lqrxtest::Message;

namespace {

// Checks where each printer setting ends up and which argument values it takes. With a job open, a
// test calls the settings and then compares the bytes from PrintLabel() with LabelWith(fields,
// header, queued). Some settings become lines in the label's header, others become commands queued
// ahead of the label, and K_Set_Margin can write to both. A printed label uses up the header lines
// and the queued commands, so a second PrintLabel() shows what lasts: only the cutting record
// does. Refused calls are judged by return code, by the recorded messages and by the label staying
// empty.
class Settings : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }
};

// Each call alone, then one label: what it queued ahead of the label and
// what it put in the label's header. A refused call leaves the empty label.
TEST_F(Settings, BoundariesAndDestinations) {
    // In a row, code 0 means the call is accepted and caption is then not looked at. Several
    // values are derived from the argument: K_Set_Gap adds 500, so 36 gives KI536, and
    // K_Set_Margin adds 220 to its first argument, so 10 gives O0230 and 9779 gives O9999, the
    // last value with four digits. A second margin argument of -1 leaves out the C line. Sensor
    // types e and r take no value, which is why 99999 and -5 pass there.
    struct Row {
        std::function<int()> call;
        int code;
        // Literals such as "\x02" "f220" are split because a hex escape takes in every hex digit
        // that follows it; f, c, e and F would otherwise become part of the \x02.
        const char* queued;
        const char* header;
        const char* caption;
    } rows[] = {
        /* 0 */ {[] { return K_Set_Darkness(0); }, 0, "", "H00\r\n", ""},
        /* 1 */ {[] { return K_Set_Darkness(20); }, 0, "", "H20\r\n", ""},
        /* 2 */ {[] { return K_Set_Darkness(21); }, 2481, "", "", "K_Set_Darkness()"},
        /* 3 */ {[] { return K_Set_Darkness(-1); }, 2481, "", "", "K_Set_Darkness()"},
        /* 4 */ {[] { return K_Set_Speed('a'); }, 0, "", "PA\r\n", ""},
        /* 5 */ {[] { return K_Set_Speed('c'); }, 0, "", "PC\r\n", ""},
        /* 6 */ {[] { return K_Set_Speed('O'); }, 0, "", "PO\r\n", ""},
        /* 7 */ {[] { return K_Set_Speed('P'); }, 2641, "", "", "K_Set_Speed()"},
        /* 8 */ {[] { return K_Set_Speed('@'); }, 2641, "", "", "K_Set_Speed()"},
        /* 9 */ {[] { return K_Set_Feed('A'); }, 0, "\x02SA\r\n", "", ""},
        /* 10 */ {[] { return K_Set_Feed('k'); }, 0, "\x02SK\r\n", "", ""},
        /* 11 */ {[] { return K_Set_Feed('L'); }, 2501, "", "", "K_Set_Feed()"},
        /* 12 */ {[] { return K_Set_Backfeed(219); }, 2441, "", "", "K_Set_Backfeed()"},
        /* 13 */ {[] { return K_Set_Backfeed(220); }, 0, "\x02" "f220\r\n", "", ""},
        /* 14 */ {[] { return K_Set_Backfeed(999); }, 0, "\x02" "f999\r\n", "", ""},
        /* 15 */ {[] { return K_Set_Backfeed(1000); }, 2441, "", "", "K_Set_Backfeed()"},
        /* 16 */ {[] { return K_Set_Gap(0); }, 0, "\x02KI500\r\n", "", ""},
        /* 17 */ {[] { return K_Set_Gap(5); }, 0, "\x02KI505\r\n", "", ""},
        /* 18 */ {[] { return K_Set_Gap(36); }, 0, "\x02KI536\r\n", "", ""},
        /* 19 */ {[] { return K_Set_Gap(37); }, 2690, "", "", "K_Set_Gap()"},
        /* 20 */ {[] { return K_Set_Gap(-1); }, 2690, "", "", "K_Set_Gap()"},
        /* 21 */ {[] { return K_Set_Margin(0, -1); }, 0, "\x02O0220\r\n", "", ""},
        /* 22 */ {[] { return K_Set_Margin(10, 30); }, 0, "\x02O0230\r\n", "C0030\r\n", ""},
        /* 23 */ {[] { return K_Set_Margin(9779, 9999); }, 0, "\x02O9999\r\n", "C9999\r\n", ""},
        /* 24 */ {[] { return K_Set_Margin(9780, 0); }, 2561, "", "", "K_Set_Margin()"},
        /* 25 */ {[] { return K_Set_Margin(-1, 0); }, 2561, "", "", "K_Set_Margin()"},
        /* 26 */ {[] { return K_Set_Margin(0, -2); }, 2561, "", "", "K_Set_Margin()"},
        /* 27 */ {[] { return K_Set_Margin(0, 10000); }, 2561, "", "", "K_Set_Margin()"},
        /* 28 */ {[] { return K_Set_Unit('M'); }, 0, "\x02m\r\n", "", ""},
        /* 29 */ {[] { return K_Set_Unit('n'); }, 0, "\x02n\r\n", "", ""},
        /* 30 */ {[] { return K_Set_Unit('i'); }, 2681, "", "", "K_Set_Unit()"},
        /* 31 */ {[] { return K_Set_Sensor_Mode('C', 600); }, 0, "\x02" "c0600\r\n", "", ""},
        /* 32 */ {[] { return K_Set_Sensor_Mode('c', 0); }, 0, "\x02" "c0000\r\n", "", ""},
        /* 33 */ {[] { return K_Set_Sensor_Mode('c', 9999); }, 0, "\x02" "c9999\r\n", "", ""},
        /* 34 */ {[] { return K_Set_Sensor_Mode('c', 10000); }, 2621, "", "", "K_Set_Sensor_Mode()"},
        /* 35 */ {[] { return K_Set_Sensor_Mode('c', -1); }, 2621, "", "", "K_Set_Sensor_Mode()"},
        /* 36 */ {[] { return K_Set_Sensor_Mode('e', 99999); }, 0, "\x02" "e\r\n", "", ""},
        /* 37 */ {[] { return K_Set_Sensor_Mode('R', -5); }, 0, "\x02r\r\n", "", ""},
        /* 38 */ {[] { return K_Set_Sensor_Mode('x', 0); }, 2622, "", "", "K_Set_Sensor_Mode()"},
        /* 39: the type comes first */ {[] { return K_Set_Sensor_Mode('x', -1); }, 2622, "", "", "K_Set_Sensor_Mode()"},
        /* 40 */ {[] { return K_Set_LabelVer(0); }, 2670, "", "", "K_Set_VerCer()"},
        /* 41 */ {[] { return K_Set_LabelVer(1); }, 0, "\x02KW0001\r\n", "", ""},
        /* 42 */ {[] { return K_Set_LabelVer(9999); }, 0, "\x02KW9999\r\n", "", ""},
        /* 43 */ {[] { return K_Set_LabelVer(10000); }, 2670, "", "", "K_Set_VerCer()"},
        /* 44 */ {[] { K_Feed_Label(); return 0; }, 0, "\x02" "F\r\n", "", ""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // Without this, the message of an earlier refused row would count against the current one.
        messages.clear();
        EXPECT_EQ(r.call(), r.code) << i;
        // A refusal has to post exactly one message and an accepted call none. The caption comes
        // from the table because it can differ from the export's name: K_Set_LabelVer reports as
        // K_Set_VerCer().
        if (r.code)
            EXPECT_EQ(messages, (std::vector<Message>{{101, r.caption, "The argument is error.", 2}})) << i;
        else
            EXPECT_TRUE(messages.empty()) << i;
        // Printing in each pass also empties the header and the queue, so a row starts without the
        // lines of the row before it.
        EXPECT_BYTES(PrintLabel(), LabelWith("", r.header, r.queued)) << i;
    }
}

TEST_F(Settings, RefusedWhileMessagesAreOff) {
    K_Set_DebugDialog(0);
    // Switching the messages off silences only the report; the return code still tells the caller
    // that the value was refused.
    EXPECT_EQ(K_Set_LabelVer(0), LQRX_SET_LABEL_VER_ARGUMENT);
    EXPECT_TRUE(messages.empty());
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
}

TEST_F(Settings, HeaderLinesHoldForOneLabel) {
    K_Set_Darkness(7);
    K_Set_Darkness(7);
    K_Set_Speed('b');
    // Header lines are appended, not replaced, so setting the darkness twice sends H07 twice. The
    // value is padded to two digits.
    EXPECT_BYTES(PrintLabel(), LabelWith("", "H07\r\nH07\r\nPB\r\n"));
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
}

// Queued commands go ahead of the label being built, in call order; the
// mirror line stays among the fields.
TEST_F(Settings, QueuedCommandsAndTheMirrorLineInCallOrder) {
    // In the expected record the second argument comes first: 0020, then 0010, then the text.
    K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, "ABC");
    K_Set_Mirror();
    K_Set_Gap(5);
    K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, "DEF");
    K_Set_Unit('n');
    // The gap and unit commands were called after the first text, yet both leave ahead of the
    // label, while M keeps its place between the two text records.
    EXPECT_BYTES(PrintLabel(), LabelWith("121100000200010ABC\r\nM\r\n121100000200010DEF\r\n", "",
                                         "\x02KI505\r\n\x02n\r\n"));
}

TEST_F(Settings, CutRecordHoldsForTheProcess) {
    EXPECT_EQ(K_Set_Cutting(1), 0);
    // The cutting line stands between the quantity line and the closing E, not among the header
    // lines.
    const std::string cut = "\x02L\r\nD11\r\n^01\r\nQ0001\r\n:0001\r\nE\r\n";
    EXPECT_BYTES(PrintLabel(), cut);
    // The second label carries the record again without another call, unlike the darkness and
    // speed lines.
    EXPECT_BYTES(PrintLabel(), cut);
    EXPECT_EQ(K_Set_Cutting(0), LQRX_SET_CUTTING_ARGUMENT);
    EXPECT_EQ(K_Set_Cutting(10000), LQRX_SET_CUTTING_ARGUMENT);
    EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Set_Cutting()", "The argument is error.", 2},
                                              {101, "K_Set_Cutting()", "The argument is error.", 2}}));
    // The refused values 0 and 10000 have left the earlier count of 1 in force.
    EXPECT_BYTES(PrintLabel(), cut);
    K_ClosePrn();
    EXPECT_EQ(K_Set_Cutting(9999), 0);  // no job needed
    OpenJob();
    // The count set between the two jobs appears here, so neither closing nor opening a job resets
    // it.
    EXPECT_BYTES(PrintLabel(), "\x02L\r\nD11\r\n^01\r\nQ0001\r\n:9999\r\nE\r\n");
}

TEST_F(Settings, WithoutAJobNothingIsWritten) {
    K_ClosePrn();
    EXPECT_EQ(K_Set_Darkness(1), LQRX_SET_DARKNESS_ARGUMENT);
    EXPECT_EQ(K_Set_Gap(1), LQRX_SET_GAP_ARGUMENT);
    EXPECT_EQ(K_Set_Margin(1, 1), LQRX_SET_MARGIN_ARGUMENT);
    // The results of these two calls are not looked at, so their refusal shows only as the last
    // two of the five messages below.
    K_Set_Mirror();
    K_Feed_Label();
    EXPECT_EQ(MessageIds(), (std::vector<int>{101, 101, 101, 101, 101}));
}

// A margin line that the header cannot take refuses the whole call: the
// position line is not queued either.
TEST_F(Settings, MarginIsWrittenWholeOrNotAtAll) {
    for (int i = 0; i < 199; ++i) ASSERT_EQ(K_Set_Speed('A'), 0);        // 4 + 199 * 4 = 800 bytes
    for (int i = 0; i < 28; ++i) ASSERT_EQ(K_Set_Margin(0, 1), 0) << i;  // 7 bytes each: 996
    messages.clear();
    // One more margin line would bring the header to 996 + 7 = 1003 bytes, which it does not take.
    EXPECT_EQ(K_Set_Margin(0, 1), LQRX_SET_MARGIN_ARGUMENT);
    EXPECT_EQ(MessageIds(), std::vector<int>{101});
    // A position line such as \x02O0220\r\n is 8 bytes, so 28 accepted calls leave 224 bytes and
    // the refused one adds none.
    EXPECT_EQ(lqrx::Job().JobBuffer.length, 28u * 8);
    EXPECT_EQ(K_Set_Margin(1, -1), 0);  // no margin line: fits
    EXPECT_EQ(lqrx::Job().JobBuffer.length, 29u * 8);
}

TEST_F(Settings, NoMemoryForTheJobBufferIsReported) {
    lqrx::testing::FailAllocations(2);
    // The caller gets the memory code, not K_Set_Margin's argument code, and the message names the
    // inner On_WriteToBuffer() instead of the export.
    EXPECT_EQ(K_Set_Margin(0, 5), LQRX_WRITE_TO_BUFFER_MEMORY);
    EXPECT_EQ(messages, (std::vector<Message>{{102, "On_WriteToBuffer()", "Memory allocation Fail.", 2}}));
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);  // the margin line did not go in either
}

TEST_F(Settings, TraceRecords) {
    EnableCommandLog();
    K_Set_Sensor_Mode('c', -600);
    K_Set_LabelVer(0);
    K_Set_Mirror();
    K_Feed_Label();
    // Arguments are logged as they were passed, even when the call is refused: -600 and 0 are both
    // out of range. The log uses the name K_Set_LabelVer(), not the caption of its message, and
    // calls without arguments leave just their name.
    EXPECT_BYTES(CommandLog(),
                 "K_Set_Sensor_Mode()\r\n\ttype: c\r\n\tcontinuous: -600\r\n"
                 "K_Set_LabelVer()\r\n\tcentiInch: 0\r\n"
                 "K_Set_Mirror()\r\n"
                 "K_Feed_Label()\r\n");
}

}  // namespace
