// The details of refusals: which argument and why, which file and the
// system's reason, reaching the extended sink and the default display.
#include <gtest/gtest.h>


#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

// Keeps what the message sinks receive and compares it with the refusal that caused it. The
// library calls a sink with the user pointer it was registered with, and that pointer leads back
// to a vector in the fixture. SetUp installs the extended sink, so tests read detailed unless they
// switch to the plain sink, which fills messages instead. The main table runs one failing call per
// row and needs exactly one message from it; the other tests cover the two sinks, the silencing
// switch and the cutting of long details.
struct Detailed {
    int id;
    std::string caption;
    std::string text;
    std::string detail;  // "<null>" for none
    int icon;
};

// user must point to a std::vector<Detailed>, as the cast is unchecked. A null detail is stored as
// the text "<null>", since a std::string cannot be built from a null pointer and an empty detail
// has to stay distinguishable.
void KeepDetailed(int id, const char* caption, const char* text, const char* detail, int icon, void* user) {
    static_cast<std::vector<Detailed>*>(user)->push_back({id, caption, text, detail ? detail : "<null>", icon});
}

// Here user must point to a vector of Message, so the two functions cannot swap their vectors at
// registration.
void KeepPlain(int id, const char* caption, const char* text, int icon, void* user) {
    static_cast<std::vector<lqrxtest::Message>*>(user)->push_back({id, caption, text, icon});
}

class MessageDetails : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        // Comes after the base set-up because the sink registered last is the one in force. The
        // member's address stays valid for as long as the fixture object lives.
        K_Set_MessageSinkEx(KeepDetailed, &detailed);
    }
    std::vector<Detailed> detailed;
};

TEST_F(MessageDetails, EveryExportFamilyNamesWhatWasWrong) {
    const std::string missing = dir + "/missing.bmp";
    const std::string no_such = "\"" + missing + "\": No such file or directory";
    const std::string large = dir + "/large.fmt";
    lqrxtest::WriteFile(large, "");
    // Row 33 expects a refusal above 16777216 bytes, so this file of 16777217 bytes has the
    // smallest size that is too large.
    std::filesystem::resize_file(large, LQRX_MAX_FORM_FILE + 1);
    // Rows with several faults pin the checking order: row 7 has x 10000, font 10 and null data,
    // and expects x to be named. Row 10 passes 10 characters where 11 are needed. Row 11 counts
    // characters from 1, so the A in 12A4 is character 3. Row 29 returns a transfer code, and its
    // detail alone tells that no job is open.
    struct Row {
        // True opens a job before the call; with false the call runs without one, which rows 4 and
        // 29 need for their refusal.
        bool job;
        std::function<int()> call;
        int result;
        int id;
        // Rows 16 and 28 carry an internal name here, as the symbol rows do; in these cases the
        // detail starts with the export's name and a colon.
        std::string caption;
        std::string detail;
    } rows[] = {
        // Settings and lines: a bad value, a bad letter, no job.
        /* 0 */ {true, [] { return K_Set_Darkness(21); }, LQRX_SET_DARKNESS_ARGUMENT, LQRX_MSG_ARGUMENT, "K_Set_Darkness()",
                 "heat 21 is above 20"},
        /* 1 */ {true, [] { return K_Set_Speed('z'); }, LQRX_SET_SPEED_ARGUMENT, LQRX_MSG_ARGUMENT, "K_Set_Speed()",
                 "speed 'z' is not one of A..O"},
        /* 2 */ {true, [] { return K_Set_Margin(10, -2); }, LQRX_SET_MARGIN_ARGUMENT, LQRX_MSG_ARGUMENT, "K_Set_Margin()",
                 "margin -2 is below -1"},
        /* 3 */ {true, [] { return K_Draw_Line('N', 10, 10000, 1, 1); }, LQRX_DRAW_LINE_ARGUMENT, LQRX_MSG_ARGUMENT,
                 "K_Draw_Line()", "y 10000 is above 9999"},
        /* 4 */ {false, [] { return K_Draw_Line('N', 1, 1, 1, 1); }, LQRX_DRAW_LINE_ARGUMENT, LQRX_MSG_ARGUMENT, "K_Draw_Line()",
                 "no print job is open (K_CreatePrn or K_CreatePort opens one)"},
        /* 5 */ {true, [] { return K_Set_Prncomport(1, 0, 9, 1); }, LQRX_SET_PRNCOMPORT_ARGUMENT, LQRX_MSG_ARGUMENT,
                 "K_Set_Prncomport()", "data 9 is above 8"},
        // Text and barcodes: the first failing argument of a compound check, null data.
        /* 6 */ {true, [] { return K_Prn_Text(1, 1, 1, 10, 0, 1, 1, 'N', 0, "x"); }, LQRX_PRN_TEXT_ARGUMENT, LQRX_MSG_ARGUMENT,
                 "K_Prn_Text()", "font 10: fonts are 0..9, 11 and 12"},
        /* 7 */ {true, [] { return K_Prn_Text(10000, 1, 9, 10, 0, 1, 1, 'N', 0, nullptr); }, LQRX_PRN_TEXT_ARGUMENT,
                 101, "K_Prn_Text()", "x 10000 is above 9999"},
        /* 8 */ {true, [] { return K_Prn_Text(1, 1, 1, 1, 0, 1, 1, 'N', 0, nullptr); }, LQRX_PRN_TEXT_ARGUMENT, LQRX_MSG_ARGUMENT,
                 "K_Prn_Text()", "data is null"},
        /* 9 */ {true, [] { return K_Prn_Text(1, 1, 1, 1, 0, 1, 1, 'A', 1, "ab"); },
                 LQRX_PRN_TEXT_MODE_A_NOT_NUMERIC, LQRX_MSG_NOT_NUMERIC, "K_Prn_Text()", "mode A counts, so the data must end in a digit"},
        /* 10 */ {true, [] { return K_Prn_Barcode(1, 1, 1, 'B', 2, 2, 50, 'N', 0, "0123456789"); }, 2343, LQRX_MSG_ARGUMENT,
                  "K_Prn_Barcode()", "data has 10 characters; type 'B' takes exactly 11"},
        /* 11 */ {true, [] { return K_Prn_Barcode(1, 1, 1, 'D', 2, 2, 50, 'N', 0, "12A4"); }, 2346, LQRX_MSG_NOT_NUMERIC,
                  "K_Prn_Barcode()", "data character 3 (0x41) is not a digit"},
        // Symbols: an internal caption, its detail names the export.
        /* 12 */ {true, [] { return K_Bar2d_QR_A(1, 1, 1, '!', 1, 'N', 0, "x"); }, LQRX_QR_A_ARGUMENT, LQRX_MSG_ARGUMENT,
                  "On_Bar2d_QR_A()", "K_Bar2d_QR_A(): scale '!' is not one of 1..9, A..Z, a..z"},
        /* 13 */ {true, [] { return K_Bar2d_PDF417(10, 20, 2, 6, 'F', 3, 5, 2, 10, 'N', 0, "ABC"); }, LQRX_PDF417_ROW,
                  101, "On_Bar2d_PDF417()", "K_Bar2d_PDF417(): row 2 is not 0 (the printer chooses) or 3..90"},
        /* 14 */ {true, [] { return K_Bar2d_Maxi(1, 1, 100000, 0, 0, 0, 'N', 0, "x"); }, LQRX_MAXI_ARGUMENT, LQRX_MSG_ARGUMENT,
                  "On_Bar2d_Maxi()", "K_Bar2d_Maxi(): primary 100000 is above 99999"},
        // Graphics: a missing file, by the export and by the internal reader.
        /* 15 */ {true, [&] { return K_Get_Graphic(1, 1, 1, 'B', missing.c_str()); }, LQRX_GET_GRAPHIC_OPEN, LQRX_MSG_FILE_OPEN,
                  "K_Get_Graphic()", no_such},
        /* 16 */ {true, [&] { return K_Get_Graphic_ColorBMP(1, 1, 1, 'B', missing.c_str()); }, LQRX_BMP_OPEN, LQRX_MSG_OPENING_FILE,
                  "On_ReadBMPFile()", "K_Get_Graphic_ColorBMP(): " + no_such},
        /* 17 */ {true, [] { return K_Draw_Ellipse(1, 1, 1, 10, 10, 1, 2, "E1"); }, LQRX_DRAW_ELLIPSE_ARGUMENT, LQRX_MSG_ARGUMENT,
                  "K_Draw_Ellipse()", "fill 2 is above 1"},
        /* 18 */ {true, [] { return K_Get_Graphic(1, 1, 3, 'B', "a.bmp"); }, LQRX_GET_GRAPHIC_ARGUMENT, LQRX_MSG_ARGUMENT,
                  "K_Get_Graphic()", "mem_mode 3 is above 2"},
        // Forms and the frame.
        /* 19 */ {true, [&] { return K_Set_Form(missing.c_str(), "F1", 1); }, LQRX_SET_FORM_OPEN, LQRX_MSG_FILE_OPEN, "K_Set_Form()",
                  no_such},
        /* 20 */ {true, [] { return K_Print_Form(1, 1, 1, 1, ""); }, LQRX_PRINT_FORM_ARGUMENT, LQRX_MSG_ARGUMENT, "K_Print_Form()",
                  "form_name is empty"},
        /* 21 */ {true, [] { return K_Print_Out(1, 4, 1, 1); }, LQRX_PRINT_OUT_ARGUMENT, LQRX_MSG_ARGUMENT, "K_Print_Out()",
                  "height 4 is above 3"},
        /* 22 */ {true, [] { return K_WriteData(0, nullptr, 0); }, LQRX_WRITE_DATA_ARGUMENT, LQRX_MSG_ARGUMENT, "K_WriteData()",
                  "pbuf is null"},
        /* 23 */ {false, [] { return K_CreatePrn(7, "x"); }, LQRX_CREATEPRN_SELECTION, LQRX_MSG_ARGUMENT, "K_CreatePrn()",
                  "selection 7 is not 0..6 or 10..13"},
        /* 24 */ {false, [] { return K_Set_DebugDialog(2); }, LQRX_DEBUG_DIALOG_ARGUMENT, LQRX_MSG_ARGUMENT, "K_Set_DebugDialog()",
                  "nEnable 2 is not 0 or 1"},
        /* 25 */ {true, [&] { return K_Initial_Setting(1, missing.c_str()); }, LQRX_INITIAL_SETTING_OPEN, LQRX_MSG_FILE_OPEN,
                  "K_Initial_Setting()", no_such},
        // Fonts: the first missing font file, a bad resolution.
        /* 26 */ {false, [&] { return K_Open_ChineseFont(dir.c_str()); }, LQRX_CHINESE_FONT_STDFONT1_15, LQRX_MSG_FILE_OPEN,
                  "K_Open_ChineseFont()", "\"" + dir + "/STDFONT1.15\": No such file or directory"},
        /* 27 */ {true, [] {
                      KLogFont face{};
                      return K_Make_SoftFont(10, 20, 1, 100, 1, 1, 100, &face, "A", 1);
                  }, LQRX_SOFT_FONT_ARGUMENT, LQRX_MSG_ARGUMENT, "K_Make_SoftFont()", "dpi 100 is not 203 or 300"},
        /* 28 */ {true, [] { return K_Prn_Text_TrueType(1, 1, 20, "Sans", 1, 400, 0, 0, 0, "T1", "x", 3); },
                  LQRX_TRUETYPE_ARGUMENT, LQRX_MSG_ARGUMENT, "On_Text_TrueType()", "K_Prn_Text_TrueType(): mem_mode 3 is above 2"},
        /* 29 */ {false, [] { return K_Set_Syssetting(1, 9, 0, 0, 0); }, LQRX_SYSSETTING_TRANSFER, LQRX_MSG_ARGUMENT,
                  "K_Set_Syssetting()", "no print job is open (K_CreatePrn or K_CreatePort opens one)"},
        /* 30 */ {true, [] { return K_Bar2d_DataMatrix(1, 1, 1, 2, 2, 200, 0, 15, 0, 'N', 0, "x"); },
                  LQRX_DATAMATRIX_ARGUMENT, LQRX_MSG_ARGUMENT, "K_Bar2d_DataMatrix()", "num_rows 15 is odd"},
        /* 31 */ {true, [] { return K_Bar2d_RSS(1, 1, 1, 2, 50, 'E', 1, 3, "1", nullptr); }, LQRX_RSS_ARGUMENT,
                  LQRX_MSG_ARGUMENT, "K_Bar2d_RSS()", "seg 3 is odd"},
        // A directory in place of a file, a file above its limit (sparse).
        /* 32 */ {true, [&] { return K_Set_Form(dir.c_str(), "F1", 1); }, LQRX_SET_FORM_OPEN, LQRX_MSG_FILE_OPEN,
                  "K_Set_Form()", "\"" + dir + "\": not a regular file"},
        /* 33 */ {true, [&] { return K_Set_Form(large.c_str(), "F1", 1); }, LQRX_SET_FORM_MEMORY, LQRX_MSG_MEMORY,
                  "K_Set_Form()", "\"" + large + "\" holds more than 16777216 bytes"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // A job left open by the row before would let rows 4 and 29 get past the missing-job
        // check.
        K_ClosePrn();
        if (r.job) OpenJob();
        // Cleared after OpenJob, so a message from opening cannot be counted as the row's.
        detailed.clear();
        EXPECT_EQ(r.call(), r.result) << "row " << i;
        // A refusal gives one message even when several arguments are bad. ASSERT ends the test
        // here on a mismatch, because the lines below index element 0.
        ASSERT_EQ(detailed.size(), 1u) << "row " << i;
        EXPECT_EQ(detailed[0].id, r.id) << "row " << i;
        EXPECT_EQ(detailed[0].caption, r.caption) << "row " << i;
        EXPECT_EQ(detailed[0].detail, r.detail) << "row " << i;
    }
}

// The plain sink gets caption and text alone, the extended one the same
// message with its detail; either replaces the other.
TEST_F(MessageDetails, TheSinksGetTheSameMessage) {
    EXPECT_EQ(K_Set_Gap(37), LQRX_SET_GAP_ARGUMENT);
    ASSERT_EQ(detailed.size(), 1u);
    EXPECT_EQ(detailed[0].text, "The argument is error.");
    EXPECT_EQ(detailed[0].detail, "gap 37 is above 36");
    EXPECT_EQ(detailed[0].icon, LQRX_ICON_WARNING);
    EXPECT_TRUE(messages.empty());  // the plain sink was replaced

    // The plain sink takes over; the same call must then leave detailed empty and yield the same
    // caption, text and icon.
    K_Set_MessageSink(KeepPlain, &messages);
    detailed.clear();
    K_Set_Gap(37);
    EXPECT_TRUE(detailed.empty());
    EXPECT_EQ(messages, (std::vector<lqrxtest::Message>{{101, "K_Set_Gap()", "The argument is error.", 2}}));

    // The version box has no detail.
    K_Set_MessageSinkEx(KeepDetailed, &detailed);
    K_Get_DLL_Version(1);
    ASSERT_EQ(detailed.size(), 1u);
    // KeepDetailed writes this marker for a null pointer, so the box passes null and not an empty
    // string.
    EXPECT_EQ(detailed[0].detail, "<null>");
}

TEST_F(MessageDetails, SilencedMessagesReachNoSink) {
    // With messages off the result codes stay the same; what disappears is the call to the sink.
    K_Set_DebugDialog(0);
    EXPECT_EQ(K_Set_Darkness(21), LQRX_SET_DARKNESS_ARGUMENT);
    EXPECT_EQ(K_Prn_Text(1, 1, 1, 10, 0, 1, 1, 'N', 0, "x"), LQRX_PRN_TEXT_ARGUMENT);
    EXPECT_TRUE(detailed.empty());
    // The switch would otherwise still be off when the test ends.
    K_Set_DebugDialog(1);
}

// A detail longer than its 320 bytes is cut before a whole character.
TEST_F(MessageDetails, ALongDetailIsCutAtACharacter) {
    // The opening quote, dir and a slash precede the run of two-byte characters, so whether the
    // limit splits one depends on the length of dir. If 297 bytes are left, 148 characters fill
    // 296 and the last byte stays unused.
    std::string name = dir + "/";
    while (name.size() < 600) name += "\xC3\xA9";  // é
    // Without a job K_Set_Form returns its argument code, not the open failure wanted here.
    OpenJob();
    EXPECT_EQ(K_Set_Form(name.c_str(), "F1", 1), LQRX_SET_FORM_OPEN);
    ASSERT_EQ(detailed.size(), 1u);
    const std::string& d = detailed[0].detail;
    EXPECT_LE(d.size(), std::size_t{LQRX_MAX_MESSAGE_DETAIL});
    // Guards against cutting far too much: dropping half of a two-byte character costs one byte.
    EXPECT_GT(d.size(), 300u);
    EXPECT_EQ(d.front(), '"');
    // char may be signed, in which case 0xA9 would read as -87 and not equal 169.
    const unsigned char last = static_cast<unsigned char>(d.back());
    // Every é is whole: the detail ends in its second byte.
    EXPECT_EQ(last, 0xA9) << "detail ends inside a character";
}

}  // namespace
