// Messages, the error-message switch and the version.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixture.h"

namespace {

using lqrxtest::Message;

// Provokes refusals and version calls and checks their text, their display and the switch that
// turns error messages off. Several tests use K_Print_Out(0, 1, 1, 1) as the trigger, whose width
// 0 is refused with one message. The language is looked up again as the environment changes, and
// those variables belong to the whole process, so TearDown removes them before the next test runs.
class Messages : public lqrxtest::LqrxTest {
protected:
    void TearDown() override {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
        LqrxTest::TearDown();
    }
};

TEST_F(Messages, LanguageFollowsTheEnvironment) {
    // zh_TW and zh_HK give the traditional text, zh_CN and zh_SG the simplified one, de_DE falls
    // back to English, and an encoding suffix such as .UTF-8 makes no difference. In row 7 the
    // first entry of the list zh_CN:en decides.
    struct Row {
        const char* variable;
        const char* value;
        const char* text;
    } rows[] = {
        /* 0 */ {"LANG", "zh_TW.UTF-8", "參數錯誤。"},
        /* 1 */ {"LANG", "zh_HK", "參數錯誤。"},
        /* 2 */ {"LANG", "zh_CN.UTF-8", "参数错误。"},
        /* 3 */ {"LANG", "zh_SG", "参数错误。"},
        /* 4 */ {"LANG", "de_DE.UTF-8", "The argument is error."},
        /* 5 */ {"LC_MESSAGES", "zh_CN", "参数错误。"},
        /* 6 */ {"LC_ALL", "zh_TW", "參數錯誤。"},
        /* 7 */ {"LANGUAGE", "zh_CN:en", "参数错误。"},
        /* 8 */ {"LANGUAGE", "", "The argument is error."},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Leaves the row's variable as the one of the four that is set, so precedence plays no
        // part in this table.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
        setenv(rows[i].variable, rows[i].value, 1);
        messages.clear();
        EXPECT_EQ(K_Print_Out(0, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);
        ASSERT_EQ(messages.size(), 1u) << "row " << i;
        EXPECT_EQ(messages[0], (Message{101, "K_Print_Out()", rows[i].text, LQRX_ICON_WARNING})) << "row " << i;
    }
}

TEST_F(Messages, FirstSetVariableWins) {
    setenv("LANG", "zh_TW", 1);
    setenv("LC_ALL", "en_US", 1);
    // LC_ALL outranks LANG: had zh_TW been used, the text would be Chinese.
    K_Print_Out(0, 1, 1, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The argument is error.");
}

TEST_F(Messages, DefaultDisplayIsOneLineOnStandardError) {
    // A null sink brings back the default display.
    K_Set_MessageSink(nullptr, nullptr);
    ::testing::internal::CaptureStderr();
    K_Print_Out(0, 1, 1, 1);
    // Reading the captured text also ends the capture, so the second message needs a new one.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "K_Print_Out(): The argument is error. (width 0 is below 1)\n");
    // Without a detail the line is "caption: text".
    ::testing::internal::CaptureStderr();
    K_Get_DLL_Version(1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Dynamic Link Library for LQRX: Version: 4.10 QV\n");
}

TEST_F(Messages, DebugDialogSwitch) {
    EXPECT_EQ(K_Set_DebugDialog(0), 0);
    // Turning messages off changes the reporting, not the result: the same code comes back.
    EXPECT_EQ(K_Print_Out(0, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);
    EXPECT_TRUE(messages.empty());

    // An out-of-range value is reported even while messages are off.
    EXPECT_EQ(K_Set_DebugDialog(2), LQRX_DEBUG_DIALOG_ARGUMENT);
    EXPECT_EQ(K_Set_DebugDialog(-1), LQRX_DEBUG_DIALOG_ARGUMENT);
    EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Set_DebugDialog()", "The argument is error.", 2},
                                              {101, "K_Set_DebugDialog()", "The argument is error.", 2}}));
    messages.clear();
    EXPECT_EQ(K_Print_Out(0, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);  // still off
    EXPECT_TRUE(messages.empty());

    // The version box is no error message: it is shown while messages are off.
    EXPECT_EQ(K_Get_DLL_VersionA(1), 410);
    EXPECT_EQ(messages, (std::vector<Message>{{0, "Dynamic Link Library for LQRX", "Version: 4.10 QV", 1}}));

    messages.clear();
    EXPECT_EQ(K_Set_DebugDialog(1), 0);
    EXPECT_EQ(K_Print_Out(0, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(Messages, Version) {
    // 0 returns the text silently, while 1 also shows the box, which has id 0 and icon 1 where a
    // refusal has 101 and 2.
    EXPECT_STREQ(K_Get_DLL_Version(0), "Version: 4.10 QV");
    EXPECT_TRUE(messages.empty());
    EXPECT_STREQ(K_Get_DLL_Version(1), "Version: 4.10 QV");
    EXPECT_EQ(messages, (std::vector<Message>{{0, "Dynamic Link Library for LQRX", "Version: 4.10 QV", 1}}));
    messages.clear();

    EXPECT_EQ(K_Get_DLL_Version(-1), nullptr);
    EXPECT_EQ(K_Get_DLL_Version(2), nullptr);
    // For a refused argument the numeric variant returns 0 where the text variant returns null;
    // its normal result for version 4.10 is 410.
    EXPECT_EQ(K_Get_DLL_VersionA(2), 0);
    EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Get_DLL_Version()", "The argument is error.", 2},
                                              {101, "K_Get_DLL_Version()", "The argument is error.", 2},
                                              {101, "K_Get_DLL_VersionA()", "The argument is error.", 2}}));
}

TEST_F(Messages, TracesOfTheFrameExports) {
    EnableCommandLog();
    K_Set_DebugDialog(1);
    K_Get_DLL_Version(0);
    // The refused -7 is logged exactly as passed.
    K_Get_DLL_VersionA(-7);
    EXPECT_BYTES(CommandLog(),
                 "K_Set_DebugDialog()\r\n\tnEnable: 1\r\n"
                 "K_Get_DLL_Version()\r\n\tnShowMessage: 0\r\n"
                 "K_Get_DLL_VersionA()\r\n\tnShowMessage: -7\r\n");
}

}  // namespace
