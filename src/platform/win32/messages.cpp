// Messages on Windows: a message box without an owner window, in the
// language of the calling thread's user interface, its text converted to the
// thread's ANSI code page as a narrow box would show it.
#include "platform/win32/messages.h"

#include <cstring>
#include <string>

#include "lqrx.h"
#include "platform/platform.h"
#include "platform/win32/wide_text.h"

namespace lqrx::platform {

namespace win32 {

std::wstring ShownText(const char* utf8) {
    const std::size_t count = std::strlen(utf8);
    std::wstring wide;
    if (!ToWide(utf8, count, CP_UTF8, wide) && count > 0) {
        // Without MB_ERR_INVALID_CHARS a byte that is no UTF-8 becomes U+FFFD.
        const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(count), nullptr, 0);
        if (n > 0) {
            wide.resize(static_cast<std::size_t>(n));
            MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(count), wide.data(), n);
        }
    }
    std::string ansi;
    std::wstring shown;
    if (!ToNarrow(wide.data(), wide.size(), CP_THREAD_ACP, false, ansi) ||
        !ToWide(ansi.data(), ansi.size(), CP_THREAD_ACP, shown))
        return wide;
    return shown;
}

int MessageLanguageOf(LANGID language) {
    switch (language) {
        case 0x0404:  // zh-TW
        case 0x0C04:  // zh-HK
        case 0x1404:  // zh-MO
        case 0x7C04:  // zh-Hant
            return 1028;
        case 0x0804:  // zh-CN
        case 0x1004:  // zh-SG
        case 0x0004:  // zh-Hans
            return 2052;
        default:
            return 1033;
    }
}

UINT BoxStyle(int icon) {
    const UINT shape = icon == LQRX_ICON_INFORMATION ? MB_ICONINFORMATION
                       : icon == LQRX_ICON_ERROR     ? MB_ICONERROR
                                                     : MB_ICONWARNING;
    return MB_OK | shape | MB_SETFOREGROUND;
}

}  // namespace win32

void ShowMessage(const char* caption, const char* text, const char* detail, int icon) {
    // The detail, when there is one, follows the text after an empty line.
    std::string body = text;
    if (detail) body.append("\r\n\r\n").append(detail);
    const std::wstring shown_caption = win32::ShownText(caption);
    const std::wstring shown_text = win32::ShownText(body.c_str());
    MessageBoxW(nullptr, shown_text.c_str(), shown_caption.c_str(), win32::BoxStyle(icon));
}

int UserInterfaceLanguage() {
    LANGID language = GetThreadUILanguage();
    if (language == 0) language = GetUserDefaultUILanguage();
    return win32::MessageLanguageOf(language);
}

}  // namespace lqrx::platform
