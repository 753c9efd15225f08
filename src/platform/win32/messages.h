// What the Windows message box shows, apart from the box itself, so that it
// can be checked without showing one.
#pragma once

#include <windows.h>

#include <string>

namespace lqrx::platform::win32 {

// UTF-8 text as the box shows it: in UTF-16 through the ANSI code page of
// the calling thread's locale (CP_THREAD_ACP), so that a character that
// code page lacks shows as its default character ("?"), as in the text of a
// narrow message box. Bytes that are no UTF-8 become U+FFFD first.
std::wstring ShownText(const char* utf8);

// The language of the messages for a user-interface language id: 1028 for
// Traditional Chinese (Taiwan, Hong Kong, Macao, zh-Hant), 2052 for
// Simplified Chinese (China, Singapore, zh-Hans), 1033 for every other.
int MessageLanguageOf(LANGID language);

// The MB_ flags of the box for an LQRX_ICON_ value.
UINT BoxStyle(int icon);

}  // namespace lqrx::platform::win32
