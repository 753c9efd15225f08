/*
 * Both conversions call the Win32 function twice: with no buffer it returns the length needed,
 * then it fills a string of that size. The output is cleared first, so a false return leaves it
 * empty.
 */
#include "platform/win32/wide_text.h"

#include <climits>

namespace lqrx::platform::win32 {

bool ToWide(const char* text, std::size_t count, UINT code_page, std::wstring& out) {
    out.clear();
    // The Win32 call treats a count of zero as an error, so empty text is answered here.
    if (count == 0) return true;
    if (count > static_cast<std::size_t>(INT_MAX)) return false;
    const int n = static_cast<int>(count);
    const int need = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text, n, nullptr, 0);
    if (need <= 0) return false;
    out.resize(static_cast<std::size_t>(need));
    if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text, n, out.data(), need) != need) {
        out.clear();
        return false;
    }
    return true;
}

bool ToNarrow(const wchar_t* text, std::size_t count, UINT code_page, bool exact, std::string& out) {
    out.clear();
    if (count == 0) return true;
    if (count > static_cast<std::size_t>(INT_MAX)) return false;
    const int n = static_cast<int>(count);
    // UTF-8 and UTF-7 take no default character: every character has a form.
    const bool unicode = code_page == CP_UTF8 || code_page == CP_UTF7;
    // For UTF-8 the call fails unless the flags are 0 and the used-default pointer is null.
    // Elsewhere the flag stops a lookalike being substituted unnoticed, which `exact` relies on.
    const DWORD flags = unicode ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    BOOL* used_default = unicode ? nullptr : &defaulted;
    const int need = WideCharToMultiByte(code_page, flags, text, n, nullptr, 0, nullptr, used_default);
    if (need <= 0 || (exact && defaulted)) return false;
    out.resize(static_cast<std::size_t>(need));
    if (WideCharToMultiByte(code_page, flags, text, n, out.data(), need, nullptr, nullptr) != need) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace lqrx::platform::win32
