#include "frame/messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/job_state.h"

namespace lqrx {

namespace {

struct MessageRow {
    int id;
    const char* english;
    const char* traditional;
    const char* simplified;
};

constexpr MessageRow kMessages[] = {
    {LQRX_MSG_ARGUMENT, "The argument is error.", "參數錯誤。", "参数错误。"},
    {LQRX_MSG_MEMORY, "Memory allocation Fail.", "記憶體配置失敗。", "内存配置失败。"},
    {LQRX_MSG_FILE_OPEN, "File open failed.", "檔案開啟失敗。", "档案开启失败。"},
    {LQRX_MSG_FORM_NAME_COMMAS, "Two ',' of form_name argument cann't link together.",
     "form_name 參數的兩個 ',' 無法連結在一起。", "form_name 参数的两个 ',' 无法连结在一起。"},
    {LQRX_MSG_NOT_NUMERIC, "The data argument must be numeric.", "資料參數必須為數字。",
     "数据参数必须为数字。"},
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
    {LQRX_MSG_NOT_BMP, "Not a recognised BMP format file.", "無法識別的 BMP 格式檔案。",
     "无法识别的 BMP 格式档案。"},
    {LQRX_MSG_OS2_BMP, "OS/2 style BMPs Not Supported.", "不支援 OS/2 樣式的 BMP。",
     "不支持 OS/2 样式的 BMP。"},
    {LQRX_MSG_DC, "The DC object is created failed.", "DC 物件建立失敗。", "DC 对象建立失败。"},
};

K_MessageSink g_sink = nullptr;
void* g_sink_user = nullptr;

bool StartsWith(const char* value, const char* prefix) {
    return std::strncmp(value, prefix, std::strlen(prefix)) == 0;
}

void Deliver(int id, const char* caption, const char* text, Icon icon) {
    if (g_sink) {
        g_sink(id, caption, text, static_cast<int>(icon), g_sink_user);
        return;
    }
    // Default display: one line on standard error, never waiting for anybody.
    std::string line;
    line.reserve(std::strlen(caption) + std::strlen(text) + 3);
    line.append(caption).append(": ").append(text).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

int MessageLanguage() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        if (StartsWith(value, "zh_TW") || StartsWith(value, "zh_HK")) return kTraditionalChinese;
        if (StartsWith(value, "zh_CN") || StartsWith(value, "zh_SG")) return kSimplifiedChinese;
        return kEnglish;
    }
    return kEnglish;
}

const char* MessageText(int id, int language) {
    for (const MessageRow& row : kMessages) {
        if (row.id != id) continue;
        if (language == kTraditionalChinese) return row.traditional;
        if (language == kSimplifiedChinese) return row.simplified;
        return row.english;
    }
    return "";
}

void ReportAlways(int id, const char* caption, Icon icon) {
    Deliver(id, caption, MessageText(id, MessageLanguage()), icon);
}

void Report(int id, const char* caption, Icon icon) {
    if (Job().ErrorDialogSwitch != 1) return;
    ReportAlways(id, caption, icon);
}

void ShowText(int id, const char* caption, const char* text, Icon icon) { Deliver(id, caption, text, icon); }

}  // namespace lqrx

extern "C" LQRX_API void LQRX_CALL K_Set_MessageSink(K_MessageSink sink, void* user) {
    lqrx::g_sink = sink;
    lqrx::g_sink_user = sink ? user : nullptr;
}
