// Conversions between narrow text and the UTF-16 of the Win32 interface,
// for the Win32 side of the platform layer. Narrow paths and texts of the
// caller are in the ANSI code page (CP_ACP), the library's own texts are
// UTF-8.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace lqrx::platform::win32 {

// `count` bytes of `text` in `code_page` as UTF-16. False (and `out` empty)
// when a byte sequence is not valid in the code page or the text is longer
// than the conversion can take.
bool ToWide(const char* text, std::size_t count, UINT code_page, std::wstring& out);

// A NUL-terminated narrow path of the caller (ANSI code page) as UTF-16.
inline bool WidePath(const char* path, std::wstring& out) {
    if (!path || !*path) return false;
    return ToWide(path, std::char_traits<char>::length(path), CP_ACP, out);
}

// UTF-16 in `code_page`. With `exact`, false when a character has no form
// there (it would become the default character); otherwise such characters
// become the code page's default character ("?"), as a narrow Win32 call
// shows them.
bool ToNarrow(const wchar_t* text, std::size_t count, UINT code_page, bool exact, std::string& out);

}  // namespace lqrx::platform::win32
