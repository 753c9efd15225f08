// The job buffers and their growth rule.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "frame/export.h"
#include "frame/job_state.h"

using lqrx::Job;

namespace {

// Adds nothing to the base fixture. The tests call OpenJob themselves, because
// NothingIsHeldWithoutAJob needs the state before any job is open.
class Buffers : public lqrxtest::LqrxTest {};

TEST_F(Buffers, ZeroByteAppendToAnEmptyBufferAllocatesNothing) {
    OpenJob();
    EXPECT_EQ(lqrx::AppendToJob("", 0), 0);
    // A null block with capacity 0 is a regular state of an open job, so code that reads the
    // buffer has to go by the length.
    EXPECT_EQ(Job().JobBuffer.block, nullptr);
    EXPECT_EQ(Job().JobBuffer.capacity, 0u);
    EXPECT_EQ(lqrx::AppendToScratch("", 0), 0);
    EXPECT_EQ(Job().ScratchBuffer.block, nullptr);
}

// The capacity records the largest length reached: 7 after the first piece, then 7 + 50 * 3 = 157.
// It is not the room set aside, which the reserved member holds.
TEST_F(Buffers, CapacityIsAnExactFitOfTheLargestLength) {
    OpenJob();
    std::string piece(100, 'x');
    ASSERT_EQ(lqrx::AppendToJob(piece.data(), 7), 0);
    EXPECT_EQ(Job().JobBuffer.length, 7u);
    EXPECT_EQ(Job().JobBuffer.capacity, 7u);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(lqrx::AppendToJob(piece.data(), 3), 0);
    EXPECT_EQ(Job().JobBuffer.length, 157u);
    EXPECT_EQ(Job().JobBuffer.capacity, 157u);
    // The content is compared too, since growing must carry the earlier bytes over.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Job().JobBuffer.block), 157), std::string(157, 'x'));
}

TEST_F(Buffers, ASentLabelKeepsTheBlockForTheNextOne) {
    OpenJob();
    std::string big(500, 'a');
    ASSERT_EQ(K_WriteData(0, reinterpret_cast<const unsigned char*>(big.data()), 500), 0);
    ASSERT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    // What is sent is the 500 raw bytes followed by the label that K_Print_Out builds when no
    // field was added.
    const uint32_t first = 500 + static_cast<uint32_t>(lqrxtest::kEmptyLabel.size());
    // Sending sets the length back to 0 but keeps block and capacity, so the next label can reuse
    // the memory.
    EXPECT_EQ(Job().JobBuffer.length, 0u);
    EXPECT_EQ(Job().JobBuffer.capacity, first);
    // Kept to prove that the second label is built in the same block and not in a new one.
    const unsigned char* block = Job().JobBuffer.block;

    ASSERT_EQ(K_Print_Out(1, 1, 1, 1), 0);  // needs less: same block, same capacity
    EXPECT_EQ(Job().JobBuffer.block, block);
    EXPECT_EQ(Job().JobBuffer.capacity, first);

    std::string bigger(5000, 'b');
    ASSERT_EQ(K_WriteData(0, reinterpret_cast<const unsigned char*>(bigger.data()), 5000), 0);
    ASSERT_EQ(K_Print_Out(1, 1, 1, 1), 0);  // needs more: exactly its size
    EXPECT_EQ(Job().JobBuffer.capacity, 5000u + lqrxtest::kEmptyLabel.size());
}

TEST_F(Buffers, GrowthFailureLeavesTheBufferAsItWas) {
    OpenJob();
    ASSERT_EQ(lqrx::AppendToJob("abc", 3), 0);
    // A copy of the members, not of the bytes: before.block is the very address that must still be
    // in place after the failure.
    const lqrx::GrowBuffer before = Job().JobBuffer;
    // One byte more than the reserved room, so the append has to allocate however much was set
    // aside earlier.
    std::string big(before.reserved + 1, 'z');
    // Two allocations fail, so a second attempt within the same call would fail as well.
    lqrx::testing::FailAllocations(2);
    EXPECT_EQ(lqrx::AppendToJob(big.data(), static_cast<uint32_t>(big.size())), LQRX_WRITE_TO_BUFFER_MEMORY);
    EXPECT_EQ(Job().JobBuffer.block, before.block);
    EXPECT_EQ(Job().JobBuffer.length, 3u);
    EXPECT_EQ(Job().JobBuffer.capacity, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Job().JobBuffer.block), 3), "abc");
    EXPECT_EQ(messages, (std::vector<lqrxtest::Message>{{102, "On_WriteToBuffer()", "Memory allocation Fail.", 2}}));

    messages.clear();
    // Switching the dialog off silences the message only; the error code is still returned.
    K_Set_DebugDialog(0);
    lqrx::testing::FailAllocations(2);
    EXPECT_EQ(lqrx::AppendToScratch(big.data(), static_cast<uint32_t>(big.size())), LQRX_WRITE_TO_BUFFER_MEMORY);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Buffers, ALengthPastThirtyTwoBitsIsRefused) {
    OpenJob();
    ASSERT_EQ(lqrx::AppendToJob("abc", 3), 0);
    // 3 + (UINT32_MAX - 1) is 4294967297, which wraps to 1 in 32 bits. A check on the wrapped sum
    // would find that it fits.
    EXPECT_EQ(lqrx::On_WriteToBuffer(Job().JobBuffer, UINT32_MAX - 1), LQRX_WRITE_TO_BUFFER_MEMORY);
    EXPECT_EQ(Job().JobBuffer.length, 3u);
}

// The fixed buffers take a piece only when all of it fits.
TEST_F(Buffers, FixedBuffersRefuseWhatDoesNotFit) {
    OpenJob();
    // A Line puts its text into the shared LineBuffer, and the append calls receive just a size.
    // Text must therefore be put first and appended before another Line replaces it.
    lqrx::Line line;
    line.Put(std::string(996, 'h'));
    ASSERT_TRUE(line.ok());
    EXPECT_TRUE(lqrx::AppendToHeader(line.size()));  // 4 + 996 = 1000
    EXPECT_EQ(Job().LabelHeader.length, 1000u);
    lqrx::Line one;
    one.Put('x');
    // The header is exactly full at 1000 bytes, so one more is refused and the length stays as it
    // was.
    EXPECT_FALSE(lqrx::AppendToHeader(one.size()));
    EXPECT_EQ(Job().LabelHeader.length, 1000u);

    lqrx::Line field;
    field.Put(std::string(2000, 'f'));
    // Appending leaves the line's text in place, so it can be added repeatedly: 15 * 2000 = 30000
    // bytes fill the field buffer, and the sixteenth piece is refused whole.
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(lqrx::AppendToFields(field.size()));
    EXPECT_FALSE(lqrx::AppendToFields(field.size()));
    EXPECT_EQ(Job().FieldBuffer.length, 30000u);
}

TEST_F(Buffers, LineRefusesTextBeyondItsRoom) {
    lqrx::Line line;
    line.Put(std::string(2047, 'a'));
    EXPECT_TRUE(line.ok());
    EXPECT_EQ(line.size(), 2047u);
    // The room is 2048 bytes: 2047 characters and the terminating zero at index 2047.
    EXPECT_EQ(lqrx::LineBuffer[2047], '\0');
    line.Put('b');
    EXPECT_FALSE(line.ok());
    // A refused piece leaves the size unchanged, so ok() is what tells that text is missing.
    EXPECT_EQ(line.size(), 2047u);
}

TEST_F(Buffers, NothingIsHeldWithoutAJob) {
    EXPECT_FALSE(Job().HasJob());
    lqrx::Line line;
    line.Put("1");
    // The text itself is valid; the append is refused because no job is open.
    EXPECT_FALSE(lqrx::AppendToFields(line.size()));
    EXPECT_FALSE(lqrx::AppendToHeader(line.size()));
}

// Formatters write nothing outside their range.
TEST(Formatters, FixedWidthNumbers) {
    struct Row {
        // A formatter returns the number of characters written. For a value out of range, negative
        // ones included, that is 0, which the table shows as an empty string.
        int (*format)(long long, char*);
        // The hexadecimal form has the same limit as the decimal one: 99 gives 63, while 100 is
        // refused although two hex digits could hold it.
        long long value;
        const char* expected;
    } rows[] = {
        /* 0 */ {lqrx::ZeroPad2, 7, "07"},
        /* 1 */ {lqrx::ZeroPad2, 42, "42"},
        /* 2 */ {lqrx::ZeroPad2, 100, ""},
        /* 3 */ {lqrx::ZeroPad2, -1, ""},
        /* 4 */ {lqrx::ZeroPadHex2, 7, "07"},
        /* 5 */ {lqrx::ZeroPadHex2, 10, "0a"},
        /* 6 */ {lqrx::ZeroPadHex2, 99, "63"},
        /* 7 */ {lqrx::ZeroPadHex2, 100, ""},
        /* 8 */ {lqrx::ZeroPad3, 5, "005"},
        /* 9 */ {lqrx::ZeroPad3, 120, "120"},
        /* 10 */ {lqrx::ZeroPad3, 1000, ""},
        /* 11 */ {lqrx::ZeroPad4, 0, "0000"},
        /* 12 */ {lqrx::ZeroPad4, 345, "0345"},
        /* 13 */ {lqrx::ZeroPad4, 10000, ""},
        /* 14 */ {lqrx::ZeroPad5, 99999, "99999"},
        /* 15 */ {lqrx::ZeroPad5, 100000, ""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        char out[8] = {};
        int n = rows[i].format(rows[i].value, out);
        // The string is built from the returned length, so leftover zeros in out cannot hide a
        // wrong count.
        EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), rows[i].expected) << "row " << i;
    }
    EXPECT_EQ(lqrx::FactorChar(0), '0');
    EXPECT_EQ(lqrx::FactorChar(9), '9');
    EXPECT_EQ(lqrx::FactorChar(10), 'A');
    // From 10 on the letters run from A: 24 gives 'A' + 14 = 'O', with no letter skipped.
    EXPECT_EQ(lqrx::FactorChar(24), 'O');
    EXPECT_EQ(lqrx::FactorChar(25), 'P');
}

}  // namespace
