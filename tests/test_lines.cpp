// Lines, boxes and the process-wide logic mode.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "frame/job_state.h"
#include "label.h"

using lqrxtest::kEmptyLabel;
using lqrxtest::LabelWith;
using lqrxtest::Message;

namespace {

// Checks the bytes that the line, box and logic-mode exports add to a printed label, and the codes
// and messages with which they refuse bad arguments. SetUp opens a job, because drawing needs one;
// the tests then call the exports and let PrintLabel() return the label's bytes. The logic mode is
// kept outside the job, so it outlasts closing and reopening, and the test that changes it sets it
// back to 0 at the end.
class Lines : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }
};

TEST_F(Lines, WorkedRecords) {
    EXPECT_EQ(K_Draw_Line('N', 100, 200, 400, 3), 0);
    EXPECT_EQ(K_Draw_Box('a', 0, 0, 800, 600, 4, 4), 0);
    EXPECT_EQ(K_Draw_Line('a', 1, 2, 0, 0), 0);
    EXPECT_EQ(K_Draw_Box('n', 9999, 9999, 9999, 9999, 9999, 9999), 0);
    // Coordinates are written y first, four digits per value: x 100, y 200, width 400 and height 3
    // give 0200 0100 before the l and 0400 0003 after it. Mode 'a' wraps its record in A2 and A1.
    EXPECT_BYTES(PrintLabel(), LabelWith("1X1100002000100l04000003\r\n"
                                         "A2\r\n1X1100000000000b0800060000040004\r\nA1\r\n"
                                         "A2\r\n1X1100000020001l00000000\r\nA1\r\n"
                                         "1X1100099999999b9999999999999999\r\n"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Lines, RefusedCallsAppendNothing) {
    struct Row {
        bool box;
        char mode;
        int x, y, width, height, top, side;
        int code;
    } rows[] = {
        /* 0 */ {false, 'N', -1, 0, 0, 0, 0, 0, 2141},
        /* 1 */ {false, 'N', 0, -1, 0, 0, 0, 0, 2141},
        /* 2 */ {false, 'N', 0, 0, -1, 0, 0, 0, 2141},
        /* 3 */ {false, 'N', 0, 0, 0, -1, 0, 0, 2141},
        /* 4 */ {false, 'N', 10000, 0, 0, 0, 0, 0, 2141},
        /* 5 */ {false, 'N', 0, 0, 0, 10000, 0, 0, 2141},
        /* 6 */ {false, 'B', 0, 0, 0, 0, 0, 0, 2142},
        /* 7: the values come before the mode */ {false, 'B', -1, 0, 0, 0, 0, 0, 2141},
        /* 8 */ {true, 'N', -1, 0, 0, 0, 0, 0, 2081},
        /* 9 */ {true, 'N', 0, 0, 0, 0, -1, 0, 2081},
        /* 10 */ {true, 'N', 0, 0, 0, 0, 0, -1, 2081},
        /* 11 */ {true, 'N', 0, 10000, 0, 0, 0, 0, 2081},
        /* 12 */ {true, 'N', 0, 0, 10000, 0, 0, 0, 2081},
        /* 13 */ {true, 'N', 0, 0, 0, 0, 10000, 0, 2081},
        /* 14 */ {true, 'N', 0, 0, 0, 0, 0, 10000, 2081},
        /* 15 */ {true, 'X', 0, 0, 0, 0, 0, 0, 2082},
        /* 16 */ {true, '\0', 0, 0, 0, 0, 0, 0, 2082},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        messages.clear();
        const int rc = r.box ? K_Draw_Box(r.mode, r.x, r.y, r.width, r.height, r.top, r.side)
                             : K_Draw_Line(r.mode, r.x, r.y, r.width, r.height);
        EXPECT_EQ(rc, r.code) << i;
        const char* caption = r.box ? "K_Draw_Box()" : "K_Draw_Line()";
        EXPECT_EQ(messages, (std::vector<Message>{{101, caption, "The argument is error.", 2}})) << i;
    }
    // One label is printed after the whole table, so a record left behind by a refused row would
    // show here.
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
}

TEST_F(Lines, LogicModeHoldsForEveryLaterLabelAndJob) {
    EXPECT_EQ(K_Set_Logic(2), 0);
    EXPECT_BYTES(PrintLabel(), "\x02L\r\nA2\r\nD11\r\n^01\r\nQ0001\r\nE\r\n");
    messages.clear();
    EXPECT_EQ(K_Set_Logic(3), LQRX_SET_LOGIC_ARGUMENT);
    EXPECT_EQ(K_Set_Logic(-1), LQRX_SET_LOGIC_ARGUMENT);
    EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Set_Locic()", "The argument is error.", 2},
                                              {101, "K_Set_Locic()", "The argument is error.", 2}}));
    K_ClosePrn();
    EXPECT_EQ(K_Set_Logic(1), 0);  // no job needed
    // Opening a job does not reset the mode chosen before it: the label below carries A1.
    OpenJob();
    EXPECT_BYTES(PrintLabel(), "\x02L\r\nA1\r\nD11\r\n^01\r\nQ0001\r\nE\r\n");
    EXPECT_EQ(K_Set_Logic(0), 0);
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
}

TEST_F(Lines, TraceRecords) {
    EnableCommandLog();
    // y -3 is refused, yet the log lists the arguments as passed, so tracing does not depend on
    // the call succeeding.
    K_Draw_Box('a', 0, -3, 800, 600, 4, 5);
    K_Set_Logic(-1);
    EXPECT_BYTES(CommandLog(),
                 "K_Draw_Box()\r\n\tmode: a\r\n\tx: 0\r\n\ty: -3\r\n\twidth: 800\r\n\theight: 600\r\n\ttop: 4\r\n"
                 "\tside: 5\r\n"
                 "K_Set_Logic()\r\n\tLogic: -1\r\n");
}

}  // namespace
