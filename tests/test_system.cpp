// Printer system commands: system settings, the printer's serial port,
// clearing the memory modules.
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

// Checks the bytes, return codes and messages of the commands that set up the printer or clear its
// memory. SetUp opens a job, because these commands are queued in it and come out with the next
// PrintLabel. The table tests run their rows against that one job, and printing after each row
// separates them: a row expects its own commands and none left from earlier rows. The last two
// tests cover the same calls with the job closed and with the command log on.
class System : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }
};

// K_Set_Syssetting queues as it goes: a refused setting keeps the lines of
// the settings before it.
TEST_F(System, Syssetting) {
    // Settings are taken left to right, so the code names the first one refused. Row 6: transfer 2
    // queues KI71, then cut_peel 3 is refused with 2662 and KI71 stays. Transfer 0, cut_peel 9,
    // length 0 and pause 0 queue nothing. zero 1 shows up as "z" in the header, not among the
    // queued lines, and row 11 keeps it although pause 3 is refused.
    struct Row {
        int transfer, cut_peel, length, zero, pause;
        int code;
        const char* queued;
        const char* header;
    } rows[] = {
        /* 0 */ {0, 9, 0, 0, 0, 0, "", ""},
        /* 1 */ {1, 4, 400, 1, 2, 0, "\x02KI70\r\n\x02V4\r\n\x02M0400\r\n\x02j\r\n", "z\r\n"},
        /* 2 */ {2, 0, 1, 0, 1, 0, "\x02KI71\r\n\x02V0\r\n\x02M0001\r\n\x02J\r\n", ""},
        /* 3 */ {0, 1, 1200, 0, 0, 0, "\x02V1\r\n\x02M1200\r\n", ""},
        /* 4 */ {3, 0, 0, 0, 0, 2661, "", ""},
        /* 5 */ {-1, 0, 0, 0, 0, 2661, "", ""},
        /* 6 */ {2, 3, 0, 0, 0, 2662, "\x02KI71\r\n", ""},
        /* 7 */ {0, -1, 0, 0, 0, 2662, "", ""},
        /* 8 */ {0, 0, 1201, 0, 0, 2663, "\x02V0\r\n", ""},
        /* 9 */ {0, 9, -1, 0, 0, 2663, "", ""},
        /* 10 */ {1, 9, 5, 2, 0, 2664, "\x02KI70\r\n\x02M0005\r\n", ""},
        /* 11 */ {0, 9, 0, 1, 3, 2665, "", "z\r\n"},
        /* 12 */ {0, 9, 0, 0, -1, 2665, "", ""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // Messages pile up across calls; without this a good row after a refused one would see the
        // old message.
        messages.clear();
        EXPECT_EQ(K_Set_Syssetting(r.transfer, r.cut_peel, r.length, r.zero, r.pause), r.code) << i;
        // The message is the same for all five settings; only the return code tells them apart.
        if (r.code)
            EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Set_Syssetting()", "The argument is error.", 2}}))
                << i;
        else
            EXPECT_TRUE(messages.empty()) << i;
        EXPECT_BYTES(PrintLabel(), LabelWith("", r.header, r.queued)) << i;
    }
}

TEST_F(System, PrinterSerialPort) {
    // The command puts data before parity: KI9, baud digit, data, parity letter (0 N, 1 E, 2 O),
    // stop. Row 0, called with 5, 1, 8, 1, gives KI9 5 8 E 1. Rows 3 to 10 each change one
    // argument of row 0 to a value just outside its range.
    struct Row {
        int baud, parity, data, stop;
        int code;
        const char* queued;
    } rows[] = {
        /* 0 */ {5, 1, 8, 1, 0, "\x02KI958E1\r\n"},
        /* 1 */ {0, 0, 7, 2, 0, "\x02KI907N2\r\n"},
        /* 2 */ {9, 2, 8, 2, 0, "\x02KI998O2\r\n"},
        /* 3 */ {5, 1, 6, 1, 2581, ""},
        /* 4 */ {10, 1, 8, 1, 2581, ""},
        /* 5 */ {-1, 1, 8, 1, 2581, ""},
        /* 6 */ {5, 3, 8, 1, 2581, ""},
        /* 7 */ {5, -1, 8, 1, 2581, ""},
        /* 8 */ {5, 1, 9, 1, 2581, ""},
        /* 9 */ {5, 1, 8, 0, 2581, ""},
        /* 10 */ {5, 1, 8, 3, 2581, ""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        messages.clear();
        EXPECT_EQ(K_Set_Prncomport(r.baud, r.parity, r.data, r.stop), r.code) << i;
        EXPECT_EQ(MessageIds().size(), r.code ? 1u : 0u) << i;
        EXPECT_BYTES(PrintLabel(), LabelWith("", "", r.queued)) << i;
    }
}

TEST_F(System, ClearingMemory) {
    // The clearing calls are wrapped to return 0, so a mode outside 0 to 2 shows only as an empty
    // queue, with no message. K_Clear_Memory queues the same qB as mode 2 and as
    // K_Set_FlashMemory(1).
    struct Row {
        std::function<int()> call;
        int code;
        const char* queued;
    } rows[] = {
        /* 0 */ {[] { K_Clear_Memory(); return 0; }, 0, "\x02qB\r\n"},
        /* 1 */ {[] { K_Clear_MemoryEx(0); return 0; }, 0, "\x02qC\r\n"},
        /* 2 */ {[] { K_Clear_MemoryEx(1); return 0; }, 0, "\x02qA\r\n"},
        /* 3 */ {[] { K_Clear_MemoryEx(2); return 0; }, 0, "\x02qB\r\n"},
        /* 4 */ {[] { K_Clear_MemoryEx(3); return 0; }, 0, ""},
        /* 5 */ {[] { K_Clear_MemoryEx(-1); return 0; }, 0, ""},
        /* 6 */ {[] { return K_Set_FlashMemory(1); }, 0, "\x02qB\r\n"},
        /* 7 */ {[] { return K_Set_FlashMemory(0); }, 0, ""},
        /* 8 */ {[] { return K_Set_FlashMemory(2); }, 0, ""},
        /* 9 */ {[] { return K_Set_FlashMemory(3); }, 2541, ""},
        /* 10 */ {[] { return K_Set_FlashMemory(-1); }, 2541, ""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        messages.clear();
        EXPECT_EQ(r.call(), r.code) << i;
        if (r.code)
            EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Set_FlashMemory()", "The argument is error.", 2}}))
                << i;
        else
            EXPECT_TRUE(messages.empty()) << i;
        EXPECT_BYTES(PrintLabel(), LabelWith("", "", r.queued)) << i;
    }
}

TEST_F(System, WithoutAJobNothingIsQueued) {
    K_ClosePrn();
    // Transfer is the one setting here that asks for a line, so the missing job is reported under
    // its code.
    EXPECT_EQ(K_Set_Syssetting(1, 9, 0, 0, 0), LQRX_SYSSETTING_TRANSFER);
    EXPECT_EQ(K_Set_Prncomport(5, 1, 8, 1), LQRX_SET_PRNCOMPORT_ARGUMENT);
    EXPECT_EQ(K_Set_FlashMemory(1), LQRX_SET_FLASH_MEMORY_ARGUMENT);
    K_Clear_Memory();
    K_Clear_MemoryEx(1);
    // The arguments were all valid, so these five messages come from the closed job; for the two
    // clearing calls they are the only sign of failure.
    EXPECT_EQ(MessageIds(), (std::vector<int>{101, 101, 101, 101, 101}));
    EXPECT_FALSE(lqrx::Job().JobBuffer.block);
}

TEST_F(System, TraceRecords) {
    EnableCommandLog();
    // The length is refused, yet the record lists all five arguments as passed, including the
    // pause behind it.
    K_Set_Syssetting(1, 4, -400, 1, 2);
    K_Clear_Memory();
    K_Clear_MemoryEx(7);
    K_Set_FlashMemory(1);  // writes no record
    K_Set_Prncomport(5, 1, 8, 1);
    EXPECT_BYTES(CommandLog(),
                 "K_Set_Syssetting()\r\n\ttransfer: 1\r\n\tcut_peel: 4\r\n\tlength: -400\r\n\tzero: 1\r\n"
                 "\tpause: 2\r\n"
                 "K_Clear_Memory()\r\n"
                 "K_Clear_MemoryEx()\r\n\tnMode: 7\r\n"
                 "K_Set_Prncomport()\r\n\tbaud: 5\r\n\tparity: 1\r\n\tdata: 8\r\n\tstop: 1\r\n");
}

}  // namespace
