// Printing the label, and raw data.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "fixture.h"
#include "frame/job_state.h"
#include "frame/line.h"
#include "odd_files.h"

using lqrx::Job;
using lqrxtest::kEmptyLabel;
using lqrxtest::Message;

namespace {

const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

// A label of one field record `field`, as K_Print_Out(1, 1, 1, 1) closes it.
std::string LabelWith(const std::string& field) {
    return "\x02L\r\nD11\r\n" + field + "\r\n^01\r\nQ0001\r\nE\r\n";
}

// Places the field record `field` on the label.
void PlaceField(const std::string& field) {
    lqrx::Line line;
    line.Put(field).Crlf();
    ASSERT_TRUE(lqrx::AppendToFields(line.size()));
}

std::string JobBytes() {
    return std::string(reinterpret_cast<const char*>(lqrx::Job().JobBuffer.block), lqrx::Job().JobBuffer.length);
}

class Printing : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }
};

TEST_F(Printing, EmptyLabel) {
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    ASSERT_EQ(recport::Writes().size(), 1u);
    EXPECT_BYTES(recport::Writes()[0].bytes, kEmptyLabel);
    EXPECT_EQ(recport::Writes()[0].label, 1);
    EXPECT_EQ(recport::Writes()[0].mode, 0);
    EXPECT_EQ(Job().JobBuffer.length, 0u);
    EXPECT_EQ(Job().LabelHeader.length, 4u);
}

TEST_F(Printing, SizeAmountAndQuantityRecords) {
    EXPECT_BYTES(PrintLabel(2, 3, 25, 7), "\x02L\r\nD23\r\n^07\r\nQ0025\r\nE\r\n");
    EXPECT_BYTES(PrintLabel(1, 2, 9999, 99), "\x02L\r\nD12\r\n^99\r\nQ9999\r\nE\r\n");
}

TEST_F(Printing, LogicModeAndCutRecordAreCarriedByEveryLabel) {
    Job().LogicMode = 2;
    EXPECT_BYTES(PrintLabel(), "\x02L\r\nA2\r\nD11\r\n^01\r\nQ0001\r\nE\r\n");
    Job().LogicMode = 1;
    Job().CutRecord.flag = 1;
    std::memcpy(Job().CutRecord.text, ":0005\r\n", 8);
    EXPECT_BYTES(PrintLabel(), "\x02L\r\nA1\r\nD11\r\n^01\r\nQ0001\r\n:0005\r\nE\r\n");
    // They are process-wide: the next job keeps them.
    K_ClosePrn();
    OpenJob();
    EXPECT_BYTES(PrintLabel(), "\x02L\r\nA1\r\nD11\r\n^01\r\nQ0001\r\n:0005\r\nE\r\n");
}

TEST_F(Printing, RefusedValuesSendNothing) {
    struct Row {
        int width, height, copies, amount;
    } rows[] = {
        /* 0 */ {3, 1, 1, 1}, /* 1 */ {0, 1, 1, 1}, /* 2 */ {1, 0, 1, 1}, /* 3 */ {1, 4, 1, 1},
        /* 4 */ {1, 1, 0, 1}, /* 5 */ {1, 1, 1, 0}, /* 6 */ {1, 1, 10000, 1}, /* 7 */ {1, 1, 1, 100},
        /* 8 */ {1, 1, -5, 1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        messages.clear();
        EXPECT_EQ(K_Print_Out(r.width, r.height, r.copies, r.amount), LQRX_PRINT_OUT_ARGUMENT) << i;
        EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Print_Out()", "The argument is error.", 2}})) << i;
    }
    EXPECT_TRUE(recport::Writes().empty());
    EXPECT_EQ(Job().LabelCounter, 0);
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
}

TEST_F(Printing, LabelCounterCountsEveryLabelAndWraps) {
    PrintLabel();
    PrintLabel();
    EXPECT_EQ(recport::Writes()[1].label, 2);
    Job().LabelCounter = 65535;
    PrintLabel();
    EXPECT_EQ(recport::Writes()[2].label, 0);
}

TEST_F(Printing, QueuedDataGoesAheadOfTheLabel) {
    EXPECT_EQ(K_WriteData(0, Bytes("\x02m\r\n"), 4), 0);
    EXPECT_TRUE(recport::Writes().empty());
    EXPECT_EQ(K_Initial_Setting(0, "\x02" "f320\r\n"), 0);
    EXPECT_BYTES(PrintLabel(), std::string("\x02m\r\n\x02" "f320\r\n") + std::string(kEmptyLabel));
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);  // sent once only
}

TEST_F(Printing, HeaderLinesComeBeforeTheSizeRecordAndFieldsAfterIt) {
    lqrx::Line header;
    header.Put("H10\r\n");
    ASSERT_TRUE(lqrx::AppendToHeader(header.size()));
    lqrx::Line field;
    field.Put("121100000200010ABC\r\n");
    ASSERT_TRUE(lqrx::AppendToFields(field.size()));
    Job().LogicMode = 2;
    EXPECT_BYTES(PrintLabel(), "\x02L\r\nH10\r\nA2\r\nD11\r\n121100000200010ABC\r\n^01\r\nQ0001\r\nE\r\n");
}

// A short write keeps the label in the job; the next label starts empty and
// goes out behind it, so that each label reaches the printer once and with
// its own fields only.
TEST_F(Printing, ShortWriteKeepsTheLabelForTheNextPrint) {
    K_WriteData(0, Bytes("pre"), 3);
    lqrx::Line field;
    field.Put("F\r\n");
    ASSERT_TRUE(lqrx::AppendToFields(field.size()));
    recport::LimitNextWrite(10);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_SHORT_WRITE);
    EXPECT_TRUE(messages.empty());
    const std::string first = "pre\x02L\r\nD11\r\nF\r\n^01\r\nQ0001\r\nE\r\n";
    EXPECT_BYTES(std::string(reinterpret_cast<const char*>(Job().JobBuffer.block), Job().JobBuffer.length), first);
    EXPECT_EQ(Job().FieldBuffer.length, 0u);
    EXPECT_EQ(Job().LabelHeader.length, 4u);

    lqrx::Line second;
    second.Put("G\r\n");
    ASSERT_TRUE(lqrx::AppendToFields(second.size()));
    EXPECT_EQ(K_Print_Out(2, 1, 3, 1), 0);
    EXPECT_BYTES(recport::Writes().back().bytes, first + "\x02L\r\nD21\r\nG\r\n^01\r\nQ0003\r\nE\r\n");
    EXPECT_EQ(recport::Writes().back().label, 2);
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
}

// After a short write, a print that repeats the failed one with nothing new
// sends the kept job alone; any difference (its values, a form, a setting,
// queued data) is a label of its own behind the kept one.
TEST_F(Printing, APrintThatRepeatsTheKeptOneSendsItAlone) {
    const std::string kept = "\x02L\r\nD11\r\nF\r\n^01\r\nQ0001\r\nE\r\n";
    struct Row {
        const char* what;
        void (*between)();
        int (*print)();
        std::string label;  // what goes out behind the kept label
    } rows[] = {
        /* 0 */ {"the same print", [] {}, [] { return K_Print_Out(1, 1, 1, 1); }, ""},
        /* 1 */
        {"other copies", [] {}, [] { return K_Print_Out(1, 1, 2, 1); }, "\x02L\r\nD11\r\n^01\r\nQ0002\r\nE\r\n"},
        /* 2 */
        {"a form", [] {}, [] { return K_Print_Form(1, 1, 1, 1, "F"); }, "\x02L\r\nrF\r\nD11\r\n^01\r\nQ0001\r\nE\r\n"},
        /* 3 */
        {"a setting", [] { K_Set_Darkness(10); }, [] { return K_Print_Out(1, 1, 1, 1); },
         "\x02L\r\nH10\r\nD11\r\n^01\r\nQ0001\r\nE\r\n"},
        /* 4 */
        {"queued data", [] { K_WriteData(0, Bytes("q"), 1); }, [] { return K_Print_Out(1, 1, 1, 1); },
         "q\x02L\r\nD11\r\n^01\r\nQ0001\r\nE\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        lqrx::Line field;
        field.Put("F\r\n");
        ASSERT_TRUE(lqrx::AppendToFields(field.size()));
        recport::LimitNextWrite(5);
        ASSERT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_SHORT_WRITE);
        row.between();
        EXPECT_EQ(row.print(), 0);
        EXPECT_BYTES(recport::Writes().back().bytes, kept + row.label);
        EXPECT_EQ(Job().JobBuffer.length, 0u);
    }
}

// Labels the port took whole before it stopped leave the job: only what
// did not arrive goes out again.
TEST_F(Printing, LabelsThePortTookWholeAreNotSentAgain) {
    PlaceField("A");
    recport::LimitNextWrite(0);
    ASSERT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_SHORT_WRITE);
    PlaceField("B");
    // A arrives whole, B in part.
    recport::LimitNextWrite(static_cast<long>(LabelWith("A").size()) + 3);
    ASSERT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_SHORT_WRITE);
    EXPECT_BYTES(JobBytes(), LabelWith("B"));
    PlaceField("C");
    ASSERT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    EXPECT_BYTES(recport::Writes().back().bytes, LabelWith("B") + LabelWith("C"));
}

// A port whose count says nothing true (negative, or more than it was
// given) has not taken the job: the label stays whole, and no label is
// dropped as taken.
TEST_F(Printing, ACountPastTheJobOrNegativeKeepsEveryLabel) {
    for (const int said : {-1, INT_MAX}) {
        SCOPED_TRACE(said);
        PlaceField("A");
        recport::LieOnNextWrite(said);
        EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_SHORT_WRITE);
        EXPECT_BYTES(JobBytes(), LabelWith("A"));
        PlaceField("B");
        EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
        EXPECT_BYTES(recport::Writes().back().bytes, LabelWith("A") + LabelWith("B"));
    }
}

// Without memory to record one more kept label, the print is refused and
// nothing is sent: a label that went out unrecorded would be sent again
// after the port took it whole.
TEST_F(Printing, NoMemoryToKeepOneMoreLabelChangesNothing) {
    // A job that went out leaves room in the job buffer for the labels below.
    const std::string room(8192, 'x');
    ASSERT_EQ(K_WriteData(0, Bytes(room.c_str()), static_cast<unsigned>(room.size())), 0);
    ASSERT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    std::string labels;
    for (int i = 0; i < 8; ++i) {
        const std::string field = "T" + std::to_string(i);
        PlaceField(field);
        labels += LabelWith(field);
        recport::LimitNextWrite(0);
        ASSERT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_SHORT_WRITE);
    }
    ASSERT_BYTES(JobBytes(), labels);
    const std::size_t writes = recport::Writes().size();
    messages.clear();
    PlaceField("F");
    lqrx::testing::FailAllocations(1);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_WRITE_TO_BUFFER_MEMORY);
    lqrx::testing::FailAllocations(0);
    EXPECT_EQ(MessageIds(), std::vector<int>{102});
    EXPECT_EQ(recport::Writes().size(), writes);
    EXPECT_BYTES(JobBytes(), labels);
    EXPECT_EQ(Job().FieldBuffer.length, 3u);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    EXPECT_BYTES(recport::Writes().back().bytes, labels + LabelWith("F"));
}

// Without memory for the label, nothing is sent and nothing changes.
TEST_F(Printing, NoMemoryForTheLabelChangesNothing) {
    lqrx::testing::FailAllocations(2);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_WRITE_TO_BUFFER_MEMORY);
    EXPECT_TRUE(recport::Writes().empty());
    EXPECT_EQ(Job().LabelHeader.length, 4u);
    EXPECT_EQ(Job().LabelCounter, 0);
    EXPECT_EQ(MessageIds(), std::vector<int>{102});
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
}

TEST_F(Printing, AFullHeaderRefusesTheSizeRecord) {
    lqrx::Line header;
    header.Put(std::string(994, 'h'));
    ASSERT_TRUE(lqrx::AppendToHeader(header.size()));  // 998 of 1000 bytes
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);
    EXPECT_TRUE(recport::Writes().empty());
    EXPECT_EQ(Job().LabelHeader.length, 998u);
}

TEST_F(Printing, WriteDataImmediate) {
    EXPECT_EQ(K_WriteData(0, Bytes("queued"), 6), 0);
    EXPECT_EQ(K_WriteData(1, Bytes("now"), 3), 0);
    ASSERT_EQ(recport::Writes().size(), 1u);
    EXPECT_BYTES(recport::Writes()[0].bytes, "now");
    EXPECT_EQ(recport::Writes()[0].label, 1);
    EXPECT_EQ(Job().LabelCounter, 0);
    recport::LimitNextWrite(2);
    EXPECT_EQ(K_WriteData(-1, Bytes("now"), 3), LQRX_SHORT_WRITE);
    EXPECT_BYTES(PrintLabel(), std::string("queued") + std::string(kEmptyLabel));
    EXPECT_EQ(recport::Writes().back().label, 1);
}

TEST_F(Printing, WriteDataRefusals) {
    EXPECT_EQ(K_WriteData(0, nullptr, 3), LQRX_WRITE_DATA_ARGUMENT);
    EXPECT_EQ(K_WriteData(1, nullptr, 3), LQRX_WRITE_DATA_ARGUMENT);
    EXPECT_EQ(messages, (std::vector<Message>{{101, "K_WriteData()", "The argument is error.", 2},
                                              {101, "K_WriteData()", "The argument is error.", 2}}));
    lqrx::testing::FailAllocations(2);
    EXPECT_EQ(K_WriteData(0, Bytes("abc"), 3), LQRX_WRITE_TO_BUFFER_MEMORY);
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
}

TEST_F(Printing, ReadData) {
    unsigned char buffer[16] = {};
    recport::QueueRead("OKAYMORE", 3);
    EXPECT_EQ(K_ReadData(buffer, 4, 1000), 4u);  // reads of 3 and 1 byte
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "OKAY");
    EXPECT_EQ(recport::CallList(), "PortRead(4) PortRead(1)");

    recport::Reset();
    EXPECT_EQ(K_ReadData(buffer, 0, 1000), 0u);
    EXPECT_TRUE(recport::Calls().empty());

    // A time-out of 0 still makes exactly one read.
    recport::QueueRead("ab", 0);
    EXPECT_EQ(K_ReadData(buffer, 16, 0), 2u);
    EXPECT_EQ(recport::ReadCalls(), 1);

    // With nothing to read, it gives up after the time-out.
    recport::Reset();
    EXPECT_EQ(K_ReadData(buffer, 16, 5), 0u);
    EXPECT_GE(recport::ReadCalls(), 1);

    messages.clear();
    EXPECT_EQ(K_ReadData(nullptr, 16, 5), 0u);
    EXPECT_EQ(messages, (std::vector<Message>{{101, "K_ReadData()", "The argument is error.", 2}}));
}

TEST_F(Printing, ReadDataNeverWritesPastItsLength) {
    unsigned char buffer[8];
    std::memset(buffer, '.', sizeof buffer);
    recport::QueueRead("0123456789", 0);
    EXPECT_EQ(K_ReadData(buffer, 5, 100), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "01234...");
}

TEST_F(Printing, InitialSettingFromFiles) {
    std::string path = dir + "/setup.txt";
    std::string content(100000, 's');
    content[0] = '\x02';
    lqrxtest::WriteFile(path, content);
    EXPECT_EQ(K_Initial_Setting(1, path.c_str()), 0);
    std::string empty = dir + "/empty";
    lqrxtest::WriteFile(empty, "");
    EXPECT_EQ(K_Initial_Setting(1, empty.c_str()), 0);
    EXPECT_EQ(PrintLabel(), content + std::string(kEmptyLabel));
}

TEST_F(Printing, InitialSettingRefusals) {
    struct Row {
        unsigned type;
        const char* source;
        int code;
        int message;
    } rows[] = {
        /* 0 */ {2, "x", 2221, 101},
        /* 1 */ {0xffffffffu, "x", 2221, 101},
        /* 2 */ {0, nullptr, 2221, 101},
        /* 3 */ {0, "", 2221, 101},
        /* 4 */ {1, "", 2221, 101},
        /* 5 */ {1, "/nonexistent/file", 2222, 103},
        /* 6 */ {1, "/", 2222, 103},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        messages.clear();
        EXPECT_EQ(K_Initial_Setting(rows[i].type, rows[i].source), rows[i].code) << i;
        EXPECT_EQ(MessageIds(), std::vector<int>{rows[i].message}) << i;
    }
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
}

// Type 1 reads only a regular file of at most LQRX_MAX_SETTING_FILE bytes:
// a FIFO does not make the call wait for a writer, a device is not read
// (/dev/zero would fill the memory), and a larger file is refused before
// anything is read, with message 102 shown whatever the switch says.
TEST_F(Printing, InitialSettingTakesRegularFilesWithinTheLimit) {
    lqrxtest::OddFiles odd(dir, ".txt");
    ASSERT_TRUE(odd.ok());
    lqrxtest::ExpectRegularFilesWithin(
        odd, LQRX_MAX_SETTING_FILE, [](const std::string& file) { return K_Initial_Setting(1, file.c_str()); },
        LQRX_INITIAL_SETTING_OPEN, LQRX_INITIAL_SETTING_MEMORY, "K_Initial_Setting()", messages);
    EXPECT_EQ(PrintLabel().size(), LQRX_MAX_SETTING_FILE + kEmptyLabel.size());
    K_Set_DebugDialog(0);
    messages.clear();
    EXPECT_EQ(K_Initial_Setting(1, odd.huge.c_str()), LQRX_INITIAL_SETTING_MEMORY);
    EXPECT_EQ(K_Initial_Setting(1, odd.zero.c_str()), LQRX_INITIAL_SETTING_OPEN);
    EXPECT_EQ(messages, (std::vector<Message>{{102, "K_Initial_Setting()", "Memory allocation Fail.", 2}}));
}

TEST_F(Printing, InitialSettingWithoutMemoryAlwaysSaysSo) {
    std::string path = dir + "/setup.txt";
    lqrxtest::WriteFile(path, "abc");
    K_Set_DebugDialog(0);
    lqrx::testing::FailAllocations(1);
    EXPECT_EQ(K_Initial_Setting(1, path.c_str()), LQRX_INITIAL_SETTING_MEMORY);
    EXPECT_EQ(messages, (std::vector<Message>{{102, "K_Initial_Setting()", "Memory allocation Fail.", 2}}));
}

TEST_F(Printing, TracesOfThePrintingExports) {
    EnableCommandLog();
    unsigned char buffer[4];
    K_Print_Out(1, 2, 3, 4);
    K_WriteData(0, Bytes("a\0b"), 3);
    K_WriteData(1, nullptr, 7);
    K_ReadData(buffer, 4, 0);
    K_Initial_Setting(1, nullptr);
    std::string log = CommandLog();
    std::string read_header = "K_ReadData()\r\n\tpbuf address: 0x";
    std::size_t at = log.find(read_header);
    ASSERT_NE(at, std::string::npos);
    std::size_t end = log.find("\r\n", at + read_header.size());
    log.erase(at + read_header.size(), end - at - read_header.size());
    EXPECT_BYTES(log, std::string("K_Print_Out()\r\n\twidth: 1\r\n\theight: 2\r\n\tcopies: 3\r\n\tamount: 4\r\n"
                                  "K_WriteData()\r\n\tIsImmediate: 0\r\n\tlength: 3\r\n\tpbuf: a") +
                          std::string("\0", 1) +
                          "b\r\n"
                          "K_WriteData()\r\n\tIsImmediate: 1\r\n\tlength: 7\r\n\tpbuf: (NULL)\r\n"
                          "K_ReadData()\r\n\tpbuf address: 0x\r\n\tlength: 4\r\n\tdwTimeoutms: 0\r\n"
                          "K_Initial_Setting()\r\n\tType: 1\r\n\tSource: (NULL)\r\n");
}

TEST(PrintingWithoutJob, CommandsThatNeedTheJobRefuse) {
    lqrx::testing::ResetJobState();
    K_Set_DebugDialog(0);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);
    EXPECT_EQ(K_WriteData(0, Bytes("x"), 1), LQRX_WRITE_DATA_ARGUMENT);
    EXPECT_EQ(K_Initial_Setting(0, "x"), LQRX_INITIAL_SETTING_ARGUMENT);
    EXPECT_EQ(lqrx::Job().JobBuffer.block, nullptr);
    lqrx::testing::ResetJobState();
}

}  // namespace
