// Opening and closing a job, and how ports are opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "environment.h"
#include "fixture.h"
#include "frame/job_state.h"
#include "platform/port_library.h"

using lqrx::Job;
using lqrxtest::Message;

namespace {

// Opens and closes jobs against a port library that records its calls, then checks the order of
// those calls, the job's buffers and the results. The fixed buffers are allocated and the timeouts
// set before the port is opened, and a failed open leaves no job, even if one was open before.
// recport::Reset() clears the record between steps, so expectations cover the calls made since.
// The last tests select other port libraries through LQRX_PORT_LIBRARY, which their fixture
// restores afterwards.
class OpenClose : public lqrxtest::LqrxTest {};

TEST_F(OpenClose, CreatePrnSeedsTheJobAndOpensThePort) {
    EXPECT_EQ(K_CreatePrn(2, nullptr), 0);
    // The timeouts reach the port library before the open, and the dialog state follows it. The
    // third and fifth values, 0 and 30000, are the defaults that K_Get_CommTimeout reports.
    EXPECT_EQ(recport::CallList(), "PortSetTimeouts(0,0,0,1000,30000) PortOpen PortProcessDialogOn");
    ASSERT_EQ(recport::Opens().size(), 1u);
    const recport::Open& open = recport::Opens()[0];
    EXPECT_FALSE(open.by_number);
    EXPECT_EQ(open.selection, 2);
    EXPECT_TRUE(open.name_null);
    EXPECT_EQ(open.rest, (std::array<int, 8>{0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(Job().HasJob());
    // Pointer and length are used because the block need not end in a zero byte. It already holds
    // the start of a label before a field is added.
    EXPECT_BYTES(std::string(reinterpret_cast<char*>(Job().LabelHeader.block), Job().LabelHeader.length),
                 "\x02L\r\n");
    EXPECT_EQ(Job().LabelCounter, 0);
    EXPECT_EQ(Job().FieldBuffer.capacity, 30000u);
    EXPECT_EQ(Job().LabelHeader.capacity, 1000u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(OpenClose, Selections) {
    struct Row {
        int selection;
        int result;
    } rows[] = {{-1, 2041}, {0, 0}, {6, 0}, {7, 2041}, {9, 2041}, {10, 0}, {13, 0}, {14, 2041}};
    // Values on both sides of the two accepted ranges, 0..6 and 10..13: 7 and 9 lie in the gap, -1
    // and 14 outside.
    for (const Row& row : rows) {
        recport::Reset();
        messages.clear();
        EXPECT_EQ(K_CreatePrn(row.selection, "name"), row.result) << row.selection;
        if (row.result) {
            // A refused selection stops before the port library: not even the timeouts are set.
            EXPECT_TRUE(recport::Calls().empty()) << row.selection;
            EXPECT_EQ(messages, (std::vector<Message>{{101, "K_CreatePrn()", "The argument is error.", 2}}));
        } else {
            EXPECT_EQ(recport::Opens().at(0).selection, row.selection);
            EXPECT_EQ(recport::Opens().at(0).name, "name");
        }
    }
}

TEST_F(OpenClose, AFailedOpenIsReportedAndItsResultReturned) {
    recport::SetOpenResult(5);
    K_Set_ProcessDlg(0);
    // Drops the call recorded by K_Set_ProcessDlg, so the list below shows what K_CreatePrn itself
    // causes: the stored dialog state is sent even after a failed open.
    recport::Reset();
    recport::SetOpenResult(5);
    EXPECT_EQ(K_CreatePrn(13, "printer"), 5);
    EXPECT_EQ(recport::CallList(), "PortSetTimeouts(0,0,0,1000,30000) PortOpen PortProcessDialogOff");
    EXPECT_EQ(messages, (std::vector<Message>{{115, "K_CreatePrn()", "The port open failed.", 2}}));
    EXPECT_FALSE(Job().HasJob());  // no port is open, and no job either
}

// After any failed open, over a job that was open or not, there is no job:
// the commands that need one refuse with their argument error (message
// 101) and nothing goes to the port.
TEST_F(OpenClose, AFailedOpenLeavesNoJob) {
    // The form file exists, so the refusal of K_Set_Form comes from the missing job and not from a
    // failed file open.
    const std::string form = dir + "/form.txt";
    lqrxtest::WriteFile(form, "\x02L\r\nE\r\n");
    // The first two entries fail in the port library with the result 5 set below; the third is
    // refused earlier, yet a job that was open is gone afterwards too.
    struct Open {
        const char* what;
        std::function<int()> open;
        int result;
    } opens[] = {
        {"port open fails", [] { return K_CreatePrn(13, "printer"); }, 5},
        {"port open fails by type", [] { return K_CreatePort(5, 0, "printer"); }, 5},
        {"selection refused", [] { return K_CreatePrn(7, "x"); }, LQRX_CREATEPRN_SELECTION},
    };
    struct Command {
        std::function<int()> call;
        int code;
    } commands[] = {
        {[] { return K_Print_Out(1, 1, 1, 1); }, LQRX_PRINT_OUT_ARGUMENT},
        {[] { return K_Print_Form(1, 1, 1, 1, "F"); }, LQRX_PRINT_FORM_ARGUMENT},
        {[] { return K_Prn_Text(0, 0, 1, 1, 0, 1, 1, 'N', 0, "A"); }, LQRX_PRN_TEXT_ARGUMENT},
        {[] { return K_WriteData(0, reinterpret_cast<const unsigned char*>("ab"), 2); }, LQRX_WRITE_DATA_ARGUMENT},
        {[] { return K_Initial_Setting(0, "ab"); }, LQRX_INITIAL_SETTING_ARGUMENT},
        {[&] { return K_Set_Form(form.c_str(), "F", 1); }, LQRX_SET_FORM_ARGUMENT},
    };
    for (const bool open_before : {false, true}) {
        for (const Open& open : opens) {
            SCOPED_TRACE(std::string(open.what) + (open_before ? " over an open job" : ""));
            lqrx::testing::ResetJobState();
            // An earlier round leaves the result at 5, which would make the preparatory open fail.
            recport::SetOpenResult(0);
            if (open_before) {
                ASSERT_EQ(K_CreatePrn(2, nullptr), 0);
            }
            recport::Reset();
            recport::SetOpenResult(5);
            EXPECT_EQ(open.open(), open.result);
            EXPECT_FALSE(Job().HasJob());
            for (const Command& command : commands) {
                messages.clear();
                EXPECT_EQ(command.call(), command.code);
                EXPECT_EQ(MessageIds(), std::vector<int>{LQRX_MSG_ARGUMENT});
            }
            EXPECT_TRUE(recport::Writes().empty());
        }
    }
}

TEST_F(OpenClose, CreatePortTypes) {
    // Types 0 and 3 to 6 stand for fixed selections and ignore the port: 9 would itself be a
    // refused selection. Type 2 uses the port as the selection, and type 1 opens by number. Types
    // 5 and 6 map to 13 and 12, against the numeric order.
    struct Row {
        int type;
        int port;
        bool by_number;
        int opened;      // the selection or number given to the port library
        // Type 0 gives selection 0 to the port library but writes with mode 1, while
        // K_CreatePrn(0) writes with mode 0, so the mode cannot be derived from the selection
        // passed to the open.
        int write_mode;  // that the job writes with
    } rows[] = {
        /* 0 */ {0, 9, false, 0, 1},
        /* 1 */ {1, 3, true, 3, 1},
        /* 2 */ {2, 5, false, 5, 0},
        /* 3 */ {3, 9, false, 10, 1},
        /* 4 */ {4, 9, false, 11, 1},
        /* 5 */ {5, 9, false, 13, 1},
        /* 6 */ {6, 9, false, 12, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        recport::Reset();
        ASSERT_EQ(K_CreatePort(row.type, row.port, "dest"), 0);
        ASSERT_EQ(recport::Opens().size(), 1u);
        EXPECT_EQ(recport::Opens()[0].by_number, row.by_number);
        EXPECT_EQ(recport::Opens()[0].selection, row.opened);
        EXPECT_EQ(recport::Opens()[0].rest, (std::array<int, 8>{0, 0, 0, 0, 0, 0, 0, 1}));
        EXPECT_EQ(recport::CallList(), std::string("PortSetTimeouts(0,0,0,1000,30000) ") +
                                           (row.by_number ? "PortOpenNumber" : "PortOpen") + " PortProcessDialogOn");
        K_Print_Out(1, 1, 1, 1);
        EXPECT_EQ(recport::Writes().back().mode, row.write_mode);
    }
}

TEST_F(OpenClose, WriteModeFollowsTheSelectionKept) {
    // Selections 1 to 3 write with mode 1, the others listed with mode 0. A label has to be
    // printed, as the mode is visible on a write.
    struct Row {
        int selection;
        int mode;
    } rows[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 0}, {10, 0}, {13, 0}};
    for (const Row& row : rows) {
        ASSERT_EQ(K_CreatePrn(row.selection, "x"), 0);
        K_Print_Out(1, 1, 1, 1);
        EXPECT_EQ(recport::Writes().back().mode, row.mode) << row.selection;
    }
}

TEST_F(OpenClose, AnUnknownPortTypeOpensNothing) {
    ASSERT_EQ(K_CreatePrn(2, nullptr), 0);
    recport::Reset();
    // The result is 0 although nothing is opened, and the job from before stays usable.
    EXPECT_EQ(K_CreatePort(7, 0, "x"), 0);
    EXPECT_EQ(K_CreatePort(-1, 0, "x"), 0);
    EXPECT_TRUE(recport::Opens().empty());
    K_Print_Out(1, 1, 1, 1);
    EXPECT_EQ(recport::Writes().back().mode, 1);  // still selection 2
}

TEST_F(OpenClose, MemoryForTheFixedBuffers) {
    lqrx::testing::FailAllocations(1);
    EXPECT_EQ(K_CreatePrn(0, "x"), LQRX_OPEN_NO_FIELD_BUFFER);
    EXPECT_EQ(Job().FieldBuffer.block, nullptr);
    lqrx::testing::FailAllocations(1, 1);  // the field buffer is had, the header is not
    EXPECT_EQ(K_CreatePort(0, 0, "x"), LQRX_OPEN_NO_LABEL_HEADER);
    // The field buffer stays allocated after this failure, but that alone does not make a job:
    // K_Print_Out below is refused.
    EXPECT_NE(Job().FieldBuffer.block, nullptr);
    EXPECT_EQ(Job().LabelHeader.block, nullptr);
    // Both buffers are allocated before the port is opened, so running out of memory leaves no
    // port open.
    EXPECT_TRUE(recport::Opens().empty());
    EXPECT_EQ(messages, (std::vector<Message>{{102, "K_CreatePrn()", "Memory allocation Fail.", 2},
                                              {102, "K_CreatePort()", "Memory allocation Fail.", 2}}));
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);  // no job
}

TEST_F(OpenClose, CloseReleasesEverythingAndIsHarmlessTwice) {
    OpenJob();
    K_WriteData(0, reinterpret_cast<const unsigned char*>("abc"), 3);
    K_ClosePrn();
    EXPECT_EQ(recport::CallList(), "PortClose");
    EXPECT_FALSE(Job().HasJob());
    EXPECT_EQ(Job().JobBuffer.block, nullptr);
    EXPECT_EQ(Job().LabelHeader.block, nullptr);
    // A second close, without a job, still passes PortClose to the port library.
    K_ClosePrn();
    EXPECT_EQ(recport::CallList(), "PortClose PortClose");
    // Whatever was queued is gone; printing needs a job again.
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);
    EXPECT_EQ(K_WriteData(0, reinterpret_cast<const unsigned char*>("abc"), 3), LQRX_WRITE_DATA_ARGUMENT);
}

TEST_F(OpenClose, OpeningResetsTheJob) {
    OpenJob();
    K_WriteData(0, reinterpret_cast<const unsigned char*>("abc"), 3);
    K_Print_Out(1, 1, 1, 1);
    // Queued but not printed when the job is reopened; these bytes must not turn up in the next
    // label.
    K_WriteData(0, reinterpret_cast<const unsigned char*>("queued"), 6);
    OpenJob();
    EXPECT_EQ(Job().JobBuffer.length, 0u);
    EXPECT_EQ(Job().JobBuffer.block, nullptr);
    EXPECT_BYTES(PrintLabel(), lqrxtest::kEmptyLabel);
    // The first job had already printed one label, so a counter carried over would give 2.
    EXPECT_EQ(recport::Writes().back().label, 1);
}

TEST_F(OpenClose, DialogSwitches) {
    EXPECT_EQ(K_Set_ProcessDlg(0), 0);
    EXPECT_EQ(K_Set_ErrorDlg(0), 0);
    // Non-zero values switch on: 3 here and 2 below act like 1.
    EXPECT_EQ(K_Set_ErrorDlg(3), 0);
    EXPECT_EQ(recport::CallList(), "PortProcessDialogOff PortErrorDialogOff PortErrorDialogOn");
    recport::Reset();
    K_CreatePrn(0, "x");
    // The choice is remembered and sent again when a job opens, as the last call.
    EXPECT_EQ(recport::Calls().back(), "PortProcessDialogOff");
    K_Set_ProcessDlg(2);
    recport::Reset();
    K_CreatePrn(0, "x");
    EXPECT_EQ(recport::Calls().back(), "PortProcessDialogOn");

    // The port library's error dialogs are not the library's messages.
    K_Set_ErrorDlg(0);
    messages.clear();
    K_Print_Out(0, 1, 1, 1);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(OpenClose, TimeoutsGoToEveryOpen) {
    int first = -1, second = -1;
    K_Get_CommTimeout(&first, &second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 30000);
    K_Set_CommTimeout(5, 6);
    K_Get_CommTimeout(&first, &second);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 6);
    K_Get_CommTimeout(nullptr, nullptr);
    K_CreatePrn(0, "x");
    // The pair lands in the third and fifth place of the call; the fourth stays 1000.
    EXPECT_EQ(recport::Calls().front(), "PortSetTimeouts(0,0,5,1000,6)");
}

TEST_F(OpenClose, HostSerialSettings) {
    struct Row {
        // Accepted are baud 0 to 15, parity and stop 0 to 2, and 0 or 1 for the last three. For
        // size, 0, 7 and 8 pass and 6 is refused. From row 3 on, one value per row is bad, so a
        // missing check is found by its index.
        int baud, size, parity, stop, dsr, cts, xon;
        int result;
    } rows[] = {
        /* 0 */ {0, 0, 0, 0, 0, 0, 0, 0},
        /* 1 */ {15, 7, 2, 2, 1, 1, 1, 0},
        /* 2 */ {9, 8, 0, 1, 0, 0, 0, 0},
        /* 3 */ {16, 8, 0, 0, 0, 0, 0, 2601},
        /* 4 */ {-1, 8, 0, 0, 0, 0, 0, 2601},
        /* 5 */ {0, 6, 0, 0, 0, 0, 0, 2601},
        /* 6 */ {0, 8, 3, 0, 0, 0, 0, 2601},
        /* 7 */ {0, 8, 0, 3, 0, 0, 0, 2601},
        /* 8 */ {0, 8, 0, 0, 2, 0, 0, 2601},
        /* 9 */ {0, 8, 0, 0, 0, 2, 0, 2601},
        /* 10 */ {0, 8, 0, 0, 0, 0, 2, 2601},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        recport::Reset();
        EXPECT_EQ(K_Set_Prncomport_PC(r.baud, r.size, r.parity, r.stop, r.dsr, r.cts, r.xon), r.result) << i;
        EXPECT_EQ(recport::Calls().size(), r.result ? 0u : 1u) << i;
    }
    // The port library's own result is returned unchanged.
    recport::SetSerialResult(7);
    EXPECT_EQ(K_Set_Prncomport_PC(3, 8, 1, 1, 0, 1, 0), 7);
    EXPECT_EQ(recport::LastSerial(), (std::array<int, 7>{3, 8, 1, 1, 0, 1, 0}));
}

TEST_F(OpenClose, TracesOfTheOpeningExports) {
    EnableCommandLog();
    K_CreatePrn(2, nullptr);
    K_CreatePort(5, -3, "host:9100");
    K_Set_ProcessDlg(1);
    K_Set_ErrorDlg(0);
    // Leaves no record in the command log, unlike the other exports called here.
    K_Set_CommTimeout(1, 2);
    K_Set_Prncomport_PC(1, 8, 0, 1, 0, 0, 1);
    K_ClosePrn();
    EXPECT_BYTES(CommandLog(),
                 "K_CreatePrn()\r\n\tselection: 2\r\n\tfilename: (NULL)\r\n"
                 "K_CreatePort()\r\n\tnPortType: 5\r\n\tnPort: -3\r\n\tfilename: host:9100\r\n"
                 "K_Set_ProcessDlg()\r\n\tnShow: 1\r\n"
                 "K_Set_ErrorDlg()\r\n\tnShow: 0\r\n"
                 "K_Set_Prncomport_PC()\r\n\tnBaudRate: 1\r\n\tnByteSize: 8\r\n\tnParity: 0\r\n\tnStopBits: 1\r\n"
                 "\tnDsr: 0\r\n\tnCts: 0\r\n\tnXonXoff: 1\r\n"
                 "K_ClosePrn()\r\n");
}

// Loading the port library.
class PortLibraryLoading : public lqrxtest::LqrxTest {
protected:
    // The variable is restored before Forget(), so a later load reads the saved path.
    void TearDown() override {
        lqrxtest::SetEnv("LQRX_PORT_LIBRARY", saved_.c_str());
        lqrx::port::testing::Forget();
        LqrxTest::TearDown();
    }
    // Taken when the fixture is constructed, before a test body changes the variable. The string
    // owns a copy, because a pointer from getenv may not survive a later change of the
    // environment.
    std::string saved_ = std::getenv("LQRX_PORT_LIBRARY");
};

TEST_F(PortLibraryLoading, ALibraryThatCannotBeLoadedIsNotReplaced) {
    lqrxtest::SetEnv("LQRX_PORT_LIBRARY", "/nonexistent/libnothing.so");
    // A failed load has its own result but shares message 115 with a failed port open.
    EXPECT_EQ(K_CreatePrn(0, "x"), LQRX_OPEN_NO_PORT_LIBRARY);
    EXPECT_EQ(K_CreatePort(0, 0, "x"), LQRX_OPEN_NO_PORT_LIBRARY);
    EXPECT_EQ(messages, (std::vector<Message>{{115, "K_CreatePrn()", "The port open failed.", 2},
                                              {115, "K_CreatePort()", "The port open failed.", 2}}));
    // Argument checks come first.
    messages.clear();
    EXPECT_EQ(K_CreatePrn(7, "x"), LQRX_CREATEPRN_SELECTION);
    EXPECT_EQ(messages.at(0).id, 101);
    EXPECT_EQ(K_Set_Prncomport_PC(0, 8, 0, 0, 0, 0, 0), LQRX_OPEN_NO_PORT_LIBRARY);
    unsigned char buffer[4];
    EXPECT_EQ(K_ReadData(buffer, 4, 0), 0u);
    // With first argument 1 the call reports a short write, where 0 without a job is refused as an
    // argument error.
    EXPECT_EQ(K_WriteData(1, buffer, 4), LQRX_SHORT_WRITE);
}

TEST_F(PortLibraryLoading, ALibraryLackingAFunctionIsRefused) {
    lqrxtest::SetEnv("LQRX_PORT_LIBRARY", INCOMPLETE_PORT_PATH);
    // A library that loads but lacks a needed function gives the same result as one that cannot be
    // loaded.
    EXPECT_EQ(K_CreatePrn(0, "x"), LQRX_OPEN_NO_PORT_LIBRARY);
    EXPECT_EQ(MessageIds(), std::vector<int>{115});
}

TEST_F(PortLibraryLoading, TheDefaultPortLibraryByPath) {
    lqrxtest::SetEnv("LQRX_PORT_LIBRARY", LQRXPORT_PATH);
    std::string out = dir + "/label.lqrx";
    ASSERT_EQ(K_CreatePrn(0, out.c_str()), 0);
    ASSERT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    K_ClosePrn();
    EXPECT_BYTES(lqrxtest::ReadFile(out), lqrxtest::kEmptyLabel);
    // The recording library sees nothing, which shows that the label went through the library
    // named above.
    EXPECT_TRUE(recport::Calls().empty());
}

}  // namespace
