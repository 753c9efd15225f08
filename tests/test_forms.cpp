// Forms and stored graphics.
#include <gtest/gtest.h>

#include <string>

#include "commands/forms.h"
#include "fixture.h"
#include "frame/job_state.h"
#include "label.h"
#include "odd_files.h"

using lqrx::Job;
using lqrxtest::kEmptyLabel;
using lqrxtest::LabelWith;
using lqrxtest::Message;

namespace {

// Every test starts with an open job. The tests for a missing job close it themselves with
// K_ClosePrn and then expect the argument code of the call.
class Forms : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }
    std::string FormFile(const std::string& content) {
        const std::string path = dir + "/form.txt";
        lqrxtest::WriteFile(path, content);
        return path;
    }
    // The bytes of K_Print_Form's write, "" when none.
    std::string PrintForm(const char* names, int width = 1, int height = 1, int copies = 1, int amount = 1) {
        // The count is taken before the call because back() alone would return the label of an
        // earlier call when this one wrote nothing.
        const std::size_t before = recport::Writes().size();
        K_Print_Form(width, height, copies, amount, names);
        return recport::Writes().size() > before ? recport::Writes().back().bytes : std::string();
    }
};

// A whole label with one text field. As a form, only the part before "Q0001" is kept; the store
// line takes the place of the quantity and print lines.
const std::string kLabelFile = "\x02L\r\nD11\r\n121100000200010ABC\r\nQ0001\r\nE\r\n";

// StoreLinePlace gives the offset at which the content is cut and the store line goes in. In row
// 10 the last "E" line and the "Q2" line before it are dropped, so the place is 1 + 4 + 3 + 1 = 9,
// and the first label stays whole with its own quantity and print lines.
TEST_F(Forms, StoreLinePlace) {
    struct Row {
        std::string content;
        std::string kept;
    } rows[] = {
        /* 0 */ {kLabelFile, "\x02L\r\nD11\r\n121100000200010ABC\r\n"},
        /* 1: no quantity line */ {"\x02L\r\nD11\r\nX\r\nE\r\n", "\x02L\r\nD11\r\nX\r\n"},
        /* 2: no print line, no final CR LF */ {"\x02L\r\nD11\r\nX", "\x02L\r\nD11\r\n"},
        /* 3 */ {"", ""},
        /* 4 */ {"E", "E"},
        /* 5 */ {"\r\n", "\r\n"},
        /* 6: no LF before the E */ {"E\r\n", "E\r\n"},
        /* 7: no CR behind the E */ {"a\r\nE\n", "a\r\n"},
        /* 8: no digit behind the Q */ {"a\r\nQx\r\nE\r\n", "a\r\nQx\r\n"},
        /* 9: a quantity line behind the print line is not searched */ {"a\r\nE\r\nQ1\r\n", "a\r\n"},
        /* 10: the last label of two */ {"\nQ1\r\nE\r\n\nQ2\r\nE\r\n", "\nQ1\r\nE\r\n\n"},
        /* 11 */ {"\nE\r", "\n"},
        /* 12 */ {"\nQ1\nE\r", "\n"},
        /* 13: no LF before the Q */ {"Q1\r\nE\r\n", "Q1\r\n"},
        /* 14 */ {"\r", "\r"},
        /* 15 */ {"\n\r", "\n\r"},
        /* 16 */ {"x\r\ny\r\n", "x\r\ny\r\n"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // The kept text is always the beginning of the content, so its length is the expected
        // offset.
        EXPECT_EQ(lqrx::StoreLinePlace(r.content), r.kept.size()) << i;
        // The same through a form file: the kept content, then the store line.
        EXPECT_EQ(K_Set_Form(FormFile(r.content).c_str(), "FORM1", 1), 0) << i;
        // Printing also empties the job, so each row begins without the form of the row before.
        // The label behind the store line is empty because no field was added.
        EXPECT_BYTES(PrintLabel(), r.kept + "sAFORM1\r\n" + std::string(kEmptyLabel)) << i;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Forms, SetFormModulesAndLongNames) {
    const std::string path = FormFile(kLabelFile);
    EXPECT_EQ(K_Set_Form(path.c_str(), "F", 2), 0);
    // Any name whose store line fits the line: 2047 bytes.
    const std::string longest(2047 - 4, 'n');
    // The store line is "s", the memory letter, the name, CR and LF: 4 bytes around the name, so a
    // name of 2043 gives exactly 2047. One more character is refused on the next line.
    EXPECT_EQ(K_Set_Form(path.c_str(), longest.c_str(), 1), 0);
    EXPECT_EQ(K_Set_Form(path.c_str(), (longest + "n").c_str(), 1), LQRX_SET_FORM_ARGUMENT);
    const std::string kept = kLabelFile.substr(0, kLabelFile.find("Q0001"));
    // Module 2 is written as "B" and module 1 as "A". Only two forms appear, so the refused name
    // left nothing behind, not even the content of its file.
    EXPECT_BYTES(PrintLabel(), kept + "sBF\r\n" + kept + "sA" + longest + "\r\n" + std::string(kEmptyLabel));
}

// Arguments are checked before the file: row 0 names a missing file and a bad module and gets
// 2521, while row 5, with a good module, gets 2522. A directory, row 6, counts as a file that
// cannot be opened.
TEST_F(Forms, SetFormRefusals) {
    const std::string path = FormFile(kLabelFile);
    const std::string missing = dir + "/missing.txt";
    struct Row {
        const char* file;
        const char* name;
        int mem_mode;
        int code, message;
    } rows[] = {
        /* 0: the file is not opened */ {missing.c_str(), "F", 3, 2521, 101},
        /* 1 */ {path.c_str(), "F", 0, 2521, 101},
        /* 2 */ {path.c_str(), nullptr, 1, 2521, 101},
        /* 3 */ {path.c_str(), "", 1, 2521, 101},
        /* 4 */ {nullptr, "F", 1, 2521, 101},
        /* 5 */ {missing.c_str(), "F", 1, 2522, 103},
        /* 6 */ {dir.c_str(), "F", 1, 2522, 103},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        messages.clear();
        EXPECT_EQ(K_Set_Form(r.file, r.name, r.mem_mode), r.code) << i;
        EXPECT_EQ(MessageIds(), std::vector<int>{r.message}) << i;
    }
    EXPECT_EQ(messages.back().caption, "K_Set_Form()");
    messages.clear();
    // The first allocation of the call fails here, which gives the form's own memory code. Further
    // down the failure comes one allocation later and the code is that of the job buffer, so a
    // caller can tell the two apart.
    lqrx::testing::FailAllocations(1);
    EXPECT_EQ(K_Set_Form(path.c_str(), "F", 1), LQRX_SET_FORM_MEMORY);
    EXPECT_EQ(messages, (std::vector<Message>{{102, "K_Set_Form()", "Memory allocation Fail.", 2}}));
    messages.clear();
    lqrx::testing::FailAllocations(2, 1);  // the content is read, the job buffer cannot grow
    EXPECT_EQ(K_Set_Form(path.c_str(), "F", 1), LQRX_WRITE_TO_BUFFER_MEMORY);
    EXPECT_EQ(MessageIds(), std::vector<int>{102});
    // Neither memory failure left a part of the form in the job: the file content and the store
    // line go in together or not at all.
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
    K_ClosePrn();
    EXPECT_EQ(K_Set_Form(path.c_str(), "F", 1), LQRX_SET_FORM_ARGUMENT);
}

// Only a regular file of at most LQRX_MAX_FORM_FILE bytes is a form file: a
// FIFO does not make the call wait for a writer, a device is not read, and
// a larger file is refused before anything is read.
TEST_F(Forms, SetFormTakesRegularFilesWithinTheLimit) {
    lqrxtest::OddFiles odd(dir, ".txt");
    ASSERT_TRUE(odd.ok());
    // The lambda fixes the name and module so that the file is all that varies. The two codes are
    // for a file that is not a regular one and for one over the limit.
    lqrxtest::ExpectRegularFilesWithin(
        odd, LQRX_MAX_FORM_FILE, [](const std::string& file) { return K_Set_Form(file.c_str(), "F", 1); },
        LQRX_SET_FORM_OPEN, LQRX_SET_FORM_MEMORY, "K_Set_Form()", messages);
    // The whole file at the limit, then the store line.
    EXPECT_EQ(PrintLabel().size(), LQRX_MAX_FORM_FILE + std::string("sAF\r\n").size() + kEmptyLabel.size());
}

// A comma ends a name, and ";," stands for a comma inside a name. In row 7, "A;,B;,C,D", the first
// two commas are kept without their semicolons and the third one splits, which gives "rA,B,C" and
// "rD". From a name of 100 characters on, row 12, the rest goes out unsplit with its semicolons.
TEST_F(Forms, RecallLines) {
    struct Row {
        std::string names;
        std::string lines;
    } rows[] = {
        /* 0 */ {"F1,F2", "rF1\r\nrF2\r\n"},
        /* 1 */ {"AB;,CD", "rAB,CD\r\n"},
        /* 2 */ {"F1", "rF1\r\n"},
        /* 3: a leading comma sends the rest as it is */ {",A;,B", "r,A;,B\r\n"},
        /* 4 */ {"A,", "rA\r\n"},
        /* 5 */ {"A;,", "rA,\r\n"},
        /* 6 */ {"AB;,,CD", "rAB,\r\nrCD\r\n"},
        /* 7 */ {"A;,B;,C,D", "rA,B,C\r\nrD\r\n"},
        /* 8: only the semicolon next to the comma is dropped */ {"A;;,B", "rA;,B\r\n"},
        /* 9 */ {"A;B,C", "rA;B\r\nrC\r\n"},
        /* 10 */ {"A,B,C", "rA\r\nrB\r\nrC\r\n"},
        /* 11 */ {std::string(99, 'n') + ",B", "r" + std::string(99, 'n') + "\r\nrB\r\n"},
        /* 12: a name of 100 sends the rest */ {std::string(100, 'n') + ",B;,C", "r" + std::string(100, 'n') + ",B;,C\r\n"},
        /* 13: escaped names of any length */
        {std::string(40, 'a') + ";," + std::string(40, 'b') + ",C",
         "r" + std::string(40, 'a') + "," + std::string(40, 'b') + "\r\nrC\r\n"},
        /* 14 */ {"A,B;,", "rA\r\nrB,\r\n"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(K_Print_Form(1, 1, 1, 1, r.names.c_str()), 0) << i;
        EXPECT_BYTES(LastWrite(), "\x02L\r\n" + r.lines + "D11\r\n^01\r\nQ0001\r\nE\r\n") << i;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Forms, TwoCommasInARowSendNothing) {
    // This field is waiting when the refused calls are made, and the label at the end must still
    // hold it.
    K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, "ABC");
    for (const char* names : {"A,,B", "A,B,,C", "A;,B,,", "A,,"}) {
        messages.clear();
        // In "A,B,,C" the first names are good, yet the whole call is refused; no label with only
        // some of the forms goes out.
        EXPECT_EQ(K_Print_Form(1, 1, 1, 1, names), LQRX_PRINT_FORM_COMMAS) << names;
        EXPECT_EQ(messages, (std::vector<Message>{{105, "K_Print_Form()",
                                                   "Two ',' of form_name argument cann't link together.", 2}}))
            << names;
    }
    EXPECT_TRUE(recport::Writes().empty());
    EXPECT_BYTES(PrintLabel(), LabelWith("121100000200010ABC\r\n"));
}

TEST_F(Forms, FormLabel) {
    EXPECT_EQ(K_Set_Darkness(10), 0);
    EXPECT_EQ(K_Set_Gap(5), 0);
    K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, "ABC");
    EXPECT_EQ(K_Set_Logic(2), 0);
    EXPECT_EQ(K_Set_Cutting(3), 0);
    // Settings of the job come before the label start and the darkness right behind it, then the
    // recall lines, the logic line and the size. Width 3 and height 4 make "D34", amount 7 makes
    // "^07" and copies 25 make "Q0025".
    EXPECT_BYTES(PrintForm("F1,F2", 3, 4, 25, 7),
                 "\x02KI505\r\n\x02L\r\nH10\r\nrF1\r\nrF2\r\nA2\r\nD34\r\n121100000200010ABC\r\n^07\r\nQ0025\r\n"
                 ":0003\r\nE\r\n");
    EXPECT_EQ(Job().LabelCounter, 1);
    // The next form label holds only its own data.
    EXPECT_EQ(K_Set_Logic(0), 0);
    // The gap, the darkness and the text are gone, but the cutting value is still sent, so it
    // outlives a label. Copies 9999 and amount 99 are the largest taken. Width 12 and height 4 are
    // joined without a separator as "D124".
    EXPECT_BYTES(PrintForm("F3", 12, 4, 9999, 99), "\x02L\r\nrF3\r\nD124\r\n^99\r\nQ9999\r\n:0003\r\nE\r\n");
    EXPECT_EQ(K_Set_Logic(1), 0);
    // Width has no upper limit: the largest int is written out in full, followed directly by the
    // height 1.
    EXPECT_BYTES(PrintForm("F3", 2147483647, 1), "\x02L\r\nrF3\r\nA1\r\nD21474836471\r\n^01\r\nQ0001\r\n:0003\r\nE\r\n");
    EXPECT_EQ(Job().LabelCounter, 3);
}

// Width and height start at 1, copies run from 1 to 9999 and amount from 1 to 99; rows 4 and 5 are
// one past the upper ends. The name in row 9 is longer than the whole label header.
TEST_F(Forms, PrintFormRefusals) {
    K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, "ABC");
    const std::string too_long(2100, 'n');
    struct Row {
        int width, height, copies, amount;
        const char* names;
    } rows[] = {
        /* 0 */ {0, 1, 1, 1, "F"},      /* 1 */ {1, 0, 1, 1, "F"},     /* 2 */ {1, 1, 0, 1, "F"},
        /* 3 */ {1, 1, 1, 0, "F"},      /* 4 */ {1, 1, 10000, 1, "F"}, /* 5 */ {1, 1, 1, 100, "F"},
        /* 6 */ {-1, 1, 1, 1, "F"},     /* 7 */ {1, 1, 1, 1, nullptr}, /* 8 */ {1, 1, 1, 1, ""},
        /* 9 */ {1, 1, 1, 1, too_long.c_str()},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        messages.clear();
        EXPECT_EQ(K_Print_Form(r.width, r.height, r.copies, r.amount, r.names), LQRX_PRINT_FORM_ARGUMENT) << i;
        EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Print_Form()", "The argument is error.", 2}})) << i;
    }
    EXPECT_TRUE(recport::Writes().empty());
    // A refused call must not count as a label, and the text added before the calls is still there
    // for the next one.
    EXPECT_EQ(Job().LabelCounter, 0);
    EXPECT_BYTES(PrintLabel(), LabelWith("121100000200010ABC\r\n"));
    K_ClosePrn();
    EXPECT_EQ(K_Print_Form(1, 1, 1, 1, "F"), LQRX_PRINT_FORM_ARGUMENT);
}

// The recall lines and the size record go into the label header of 1000
// bytes, behind the label start.
TEST_F(Forms, RecallLinesMustFitTheLabelHeader) {
    // The label start takes 4 bytes, "D11" with its line end 5, and the "r" and line end around
    // the name 3. That leaves 988 for the name and fills the 1000 bytes exactly.
    const std::string longest(1000 - 4 - 5 - 3, 'n');
    EXPECT_EQ(K_Print_Form(1, 1, 1, 1, (longest + "n").c_str()), LQRX_PRINT_FORM_ARGUMENT);
    EXPECT_TRUE(recport::Writes().empty());
    EXPECT_EQ(K_Print_Form(1, 1, 1, 1, longest.c_str()), 0);
    EXPECT_BYTES(LastWrite(), "\x02L\r\nr" + longest + "\r\nD11\r\n^01\r\nQ0001\r\nE\r\n");
}

TEST_F(Forms, ShortWriteKeepsTheJob) {
    K_Prn_Text(10, 20, 1, 2, 0, 1, 1, 'N', 0, "ABC");
    // The port takes only 5 bytes of the next write, so the call sees fewer bytes written than it
    // sent.
    recport::LimitNextWrite(5);
    EXPECT_EQ(K_Print_Form(1, 1, 1, 1, "F"), LQRX_SHORT_WRITE);
    EXPECT_TRUE(messages.empty());
    const std::string first = "\x02L\r\nrF\r\nD11\r\n121100000200010ABC\r\n^01\r\nQ0001\r\nE\r\n";
    // The length is that of the whole label, not of the part still unsent: the 5 bytes that went
    // out are not removed. No message is shown for a short write, so the return code is the only
    // sign of it.
    EXPECT_EQ(Job().JobBuffer.length, first.size());
    // The label is in the job now; the next one starts without its fields.
    EXPECT_EQ(Job().FieldBuffer.length, 0u);
}

TEST_F(Forms, StoredGraphics) {
    EXPECT_EQ(K_Load_Graphic(100, 50, "LOGO"), 0);
    EXPECT_EQ(K_Load_Graphic(9999, 0, "L"), 0);
    EXPECT_EQ(K_Del_Graphic(0, "LOGO"), 0);
    EXPECT_EQ(K_Del_Graphic(1, "LOGO"), 0);
    EXPECT_EQ(K_Del_Graphic(2, "G"), 0);
    EXPECT_EQ(K_Del_Graphic(-7, "G"), 0);
    // Load records are fields inside the label, with y before x: x 100 and y 50 give "00500100".
    // Delete records go ahead of the label. Module 1 is written as "A" and the other values used
    // here, 0, 2 and -7, as "B", with no refusal.
    EXPECT_BYTES(PrintLabel(), LabelWith("1Y1100000500100LOGO\r\n1Y1100000009999L\r\n", "",
                                         "\x02xBGLOGO\r\n\x02xAGLOGO\r\n\x02xBGG\r\n\x02xBGG\r\n"));
    EXPECT_TRUE(messages.empty());

    const std::string too_long(2100, 'n');
    struct Row {
        bool load;
        int a, b;
        const char* name;
    } rows[] = {
        /* 0 */ {true, -1, 0, "L"},  /* 1 */ {true, 0, -1, "L"},        /* 2 */ {true, 10000, 0, "L"},
        /* 3 */ {true, 0, 10000, "L"}, /* 4 */ {true, 0, 0, nullptr},    /* 5 */ {true, 0, 0, ""},
        /* 6 */ {true, 0, 0, too_long.c_str()}, /* 7 */ {false, 1, 0, nullptr}, /* 8 */ {false, 1, 0, ""},
        /* 9 */ {false, 1, 0, too_long.c_str()},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        messages.clear();
        // For a load, a and b are x and y, each from 0 to 9999; for a delete, a is the module and
        // b is not used.
        if (r.load) {
            EXPECT_EQ(K_Load_Graphic(r.a, r.b, r.name), LQRX_LOAD_GRAPHIC_ARGUMENT) << i;
            EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Load_Graphic()", "The argument is error.", 2}})) << i;
        } else {
            EXPECT_EQ(K_Del_Graphic(r.a, r.name), LQRX_DEL_GRAPHIC_ARGUMENT) << i;
            EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Del_Graphic()", "The argument is error.", 2}})) << i;
        }
    }
    EXPECT_BYTES(PrintLabel(), kEmptyLabel);
}

TEST_F(Forms, TraceRecords) {
    EnableCommandLog();
    // The trace is written even for calls that are refused, with the values as they were passed:
    // the copies of -1 here and the null pointers below, shown as "(NULL)".
    K_Print_Form(3, 4, -1, 7, "F1,F2");
    K_Set_Form(nullptr, "FORM1", 1);
    K_Load_Graphic(100, 50, nullptr);
    K_Del_Graphic(0, "LOGO");
    EXPECT_BYTES(CommandLog(),
                 "K_Print_Form()\r\n\twidth: 3\r\n\theight: 4\r\n\tcopies: -1\r\n\tamount: 7\r\n"
                 "\tform_name: F1,F2\r\n"
                 "K_Set_Form()\r\n\tformfile: (NULL)\r\n\tform_name: FORM1\r\n\tmem_mode: 1\r\n"
                 "K_Load_Graphic()\r\n\tx: 100\r\n\ty: 50\r\n\tgraphic_name: (NULL)\r\n"
                 "K_Del_Graphic()\r\n\tmem_mode: 0\r\n\tgraphic: LOGO\r\n");
}

}  // namespace
