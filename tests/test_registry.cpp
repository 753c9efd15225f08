// The numbers of the registry are part of the interface: pin them. Every
// status code and message id is pinned at compile time (tests/header); here
// the limits as the README gives them and the texts of the string table.
#include <gtest/gtest.h>

#include "fixture.h"
#include "frame/messages.h"

namespace {

TEST(Registry, LimitsKeepTheirNumbers) {
    EXPECT_EQ(LQRX_VERSION_NUMBER, 410);
    EXPECT_EQ(LQRX_LINE_BUFFER_SIZE, 2048);
    EXPECT_EQ(LQRX_LABEL_HEADER_SIZE, 1000);
    EXPECT_EQ(LQRX_FIELD_BUFFER_SIZE, 30000);
    // The files read whole, as the README gives them.
    EXPECT_EQ(LQRX_MAX_SETTING_FILE, 16 * 1024 * 1024);
    EXPECT_EQ(LQRX_MAX_FORM_FILE, 16 * 1024 * 1024);
    EXPECT_EQ(LQRX_MAX_PIXEL_DATA, 256 * 1024 * 1024);
    EXPECT_EQ(LQRX_MAX_GRAPHIC_FILE, 256 * 1024 * 1024 + 1078);
    EXPECT_EQ(LQRX_ICON_INFORMATION, 1);
    EXPECT_EQ(LQRX_ICON_WARNING, 2);
    EXPECT_EQ(LQRX_ICON_ERROR, 3);
}

// Every message id with its text in the three languages.
TEST(Registry, StringTableHoldsEveryMessageInThreeLanguages) {
    struct Row {
        int id;
        const char* en;
        const char* tw;
        const char* cn;
    } rows[] = {
        {LQRX_MSG_ARGUMENT, "The argument is error.", "參數錯誤。", "参数错误。"},
        {LQRX_MSG_MEMORY, "Memory allocation Fail.", "記憶體配置失敗。", "内存配置失败。"},
        {LQRX_MSG_FILE_OPEN, "File open failed.", "檔案開啟失敗。", "档案开启失败。"},
        {LQRX_MSG_FORM_NAME_COMMAS, "Two ',' of form_name argument cann't link together.",
         "form_name 參數的兩個 ',' 無法連結在一起。", "form_name 参数的两个 ',' 无法连结在一起。"},
        {LQRX_MSG_NOT_NUMERIC, "The data argument must be numeric.", "資料參數必須為數字。", "数据参数必须为数字。"},
        {LQRX_MSG_PORT_OPEN, "The port open failed.", "連接埠開啟失敗。", "连接埠开启失败。"},
        {LQRX_MSG_UTF8_FORMAT, "UTF-8 data format is error!", "UTF-8 資料格式錯誤!", "UTF-8 数据格式错误!"},
        {LQRX_MSG_NO_MATCHED_FORMAT, "No matched format!", "沒有匹配的格式!", "没有匹配的格式!"},
        {LQRX_MSG_SOFT_FONT, "DownLoad Font Making False!", "下載字型製作時失敗!", "下载字型制作时失败!"},
        {LQRX_MSG_PRINTER_DC, "The default printer DC is created failed.", "預設印表機 DC 建立失敗。",
         "预设打印机 DC 建立失败。"},
        {LQRX_MSG_FONT_FILE, "The font file is error.", "字型檔案錯誤。", "字型档案错误。"},
        {LQRX_MSG_BRUSH, "The brush object is created failed.", "刷子物件建立失敗。", "刷子对象建立失败。"},
        {LQRX_MSG_PEN, "The pen object is created failed.", "筆物件建立失敗。", "笔对象建立失败。"},
        {LQRX_MSG_OPENING_FILE, "Error opening file.", "開啟檔案失敗。", "开启档案失败。"},
        {LQRX_MSG_READING_FILE, "Error reading file.", "讀取檔案失敗。", "读取档案失败。"},
        {LQRX_MSG_NOT_BMP, "Not a recognised BMP format file.", "無法識別的 BMP 格式檔案。", "无法识别的 BMP 格式档案。"},
        {LQRX_MSG_OS2_BMP, "OS/2 style BMPs Not Supported.", "不支援 OS/2 樣式的 BMP。", "不支持 OS/2 样式的 BMP。"},
        {LQRX_MSG_DC, "The DC object is created failed.", "DC 物件建立失敗。", "DC 对象建立失败。"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_STREQ(lqrx::MessageText(rows[i].id, lqrx::kEnglish), rows[i].en);
        EXPECT_STREQ(lqrx::MessageText(rows[i].id, lqrx::kTraditionalChinese), rows[i].tw);
        EXPECT_STREQ(lqrx::MessageText(rows[i].id, lqrx::kSimplifiedChinese), rows[i].cn);
    }
    EXPECT_STREQ(lqrx::MessageText(999, lqrx::kEnglish), "");
    EXPECT_STREQ(lqrx::MessageText(101, 1031), "The argument is error.");  // a language not held
}

}  // namespace
