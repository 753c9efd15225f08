#include "frame/messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "frame/job_state.h"
#include "platform/platform.h"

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

// The installed sink, one for the process. It is read whole under the lock
// and called outside it, so that a sink installed on one thread while
// another reports is seen with its own user pointer, never with the other
// sink's, and a sink may install another.
struct Sink {
    K_MessageSink plain = nullptr;
    K_MessageSinkEx extended = nullptr;
    void* user = nullptr;
};
std::mutex g_sink_lock;
Sink g_sink;

void InstallSink(const Sink& sink) {
    const std::lock_guard<std::mutex> hold(g_sink_lock);
    g_sink = sink;
}

Sink InstalledSink() {
    const std::lock_guard<std::mutex> hold(g_sink_lock);
    return g_sink;
}

// The export the calling thread called last: each thread's calls act on its
// own job, so a detail names the calling thread's export.
thread_local const char* t_export = nullptr;

void Deliver(int id, const char* caption, const char* text, Icon icon, const char* detail) {
    if (detail && !*detail) detail = nullptr;
    const Sink sink = InstalledSink();
    if (sink.extended) {
        sink.extended(id, caption, text, detail, static_cast<int>(icon), sink.user);
        return;
    }
    if (sink.plain) {
        sink.plain(id, caption, text, static_cast<int>(icon), sink.user);
        return;
    }
    platform::ShowMessage(caption, text, detail, static_cast<int>(icon));
}

}  // namespace

int MessageLanguage() {
    const int language = platform::UserInterfaceLanguage();
    return language == kTraditionalChinese || language == kSimplifiedChinese ? language : kEnglish;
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

bool MessagesShown() { return Job().ErrorDialogSwitch == 1; }

void ReportAlways(int id, const char* caption, Icon icon, const char* detail) {
    Deliver(id, caption, MessageText(id, MessageLanguage()), icon, detail);
}

void Report(int id, const char* caption, Icon icon, const char* detail) {
    if (!MessagesShown()) return;
    ReportAlways(id, caption, icon, detail);
}

void ComposeDetail(char* out, const char* caption, const char* format, va_list args) {
    constexpr std::size_t kSize = kMaxDetail + 1;
    std::size_t used = 0;
    out[0] = '\0';
    // A caption that does not name an export is an internal routine's.
    const char* exported = t_export;
    if (exported && std::strncmp(caption, "K_", 2) != 0) {
        const int n = std::snprintf(out, kSize, "%s: ", exported);
        used = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), kSize - 1);
    }
    const int n = std::vsnprintf(out + used, kSize - used, format, args);
    if (n < 0) {
        out[used] = '\0';
        return;
    }
    if (used + static_cast<std::size_t>(n) >= kSize) {
        // Cut: drop the last UTF-8 character when its bytes did not all fit.
        const std::size_t length = kSize - 1;
        std::size_t start = length;
        while (start > 0 && (static_cast<unsigned char>(out[start - 1]) & 0xC0) == 0x80) --start;
        if (start == 0) return;
        const unsigned char lead = static_cast<unsigned char>(out[start - 1]);
        const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (start - 1 + need > length) out[start - 1] = '\0';
    }
}

void FormatDetail(char* out, const char* caption, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ComposeDetail(out, caption, format, args);
    va_end(args);
}

void ReportWhy(int id, const char* caption, Icon icon, const char* format, ...) {
    if (!MessagesShown()) return;
    char detail[kMaxDetail + 1];
    va_list args;
    va_start(args, format);
    ComposeDetail(detail, caption, format, args);
    va_end(args);
    ReportAlways(id, caption, icon, detail);
}

void NoteExport(const char* name) { t_export = name; }

namespace {
// strerror_r comes in two forms: the GNU one returns the text, the POSIX one
// fills the buffer and returns 0.
[[maybe_unused]] const char* ReasonText(const char* text, const char*) { return text; }
[[maybe_unused]] const char* ReasonText(int rc, const char* buffer) { return rc == 0 ? buffer : "unknown error"; }
}  // namespace

// The text is the calling thread's (strerror may share one buffer among
// threads for a number it does not know); it lasts until the thread's next call.
const char* SystemReason(int error) {
#if defined(_WIN32)
    return std::strerror(error);  // the C runtime keeps the text per thread
#else
    thread_local char reason[128];
    reason[0] = '\0';
    return ReasonText(strerror_r(error, reason, sizeof reason), reason);
#endif
}
const char* OpenReason(int error) { return error ? SystemReason(error) : "not a regular file"; }

void ShowText(int id, const char* caption, const char* text, Icon icon) { Deliver(id, caption, text, icon, nullptr); }

}  // namespace lqrx

extern "C" LQRX_API void LQRX_CALL K_Set_MessageSink(K_MessageSink sink, void* user) {
    lqrx::InstallSink({sink, nullptr, sink ? user : nullptr});
}

extern "C" LQRX_API void LQRX_CALL K_Set_MessageSinkEx(K_MessageSinkEx sink, void* user) {
    lqrx::InstallSink({nullptr, sink, sink ? user : nullptr});
}
