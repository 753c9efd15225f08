// Narrow text in the host's code page as UTF-16, on Windows: the caller's
// text is in the ANSI code page (CP_ACP), as narrow Win32 calls take it, and
// a byte of a single-byte font in the ANSI code page of the calling thread.
#include <windows.h>

#include <climits>

#include "platform/text_layer.h"
#include "platform/utf16.h"
#include "platform/win32/wide_text.h"

namespace lqrx::text {

namespace {

// The longest character of `code_page` in bytes (1 for a single-byte one).
unsigned LongestCharacter(UINT code_page) {
    CPINFO info{};
    if (!GetCPInfo(code_page, &info) || info.MaxCharSize < 1) return 1;
    return info.MaxCharSize;
}

// One character at `p` (at most `left` bytes): its bytes' count, or 0 when
// no sequence of up to `longest` bytes is one character of the code page.
std::size_t ConvertOne(UINT code_page, const char* p, std::size_t left, unsigned longest, std::u16string& out) {
    wchar_t wide[2];
    for (std::size_t n = 1; n <= longest && n <= left; ++n) {
        const int got = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, p, static_cast<int>(n), wide, 2);
        if (got <= 0) continue;
        for (int i = 0; i < got; ++i) out.push_back(static_cast<char16_t>(wide[i]));
        return n;
    }
    return 0;
}

}  // namespace

void NarrowToUtf16(const char* text, std::size_t count, std::u16string& out) {
    out.clear();
    if (!text || count == 0) return;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const std::size_t ascii = platform::AppendAsciiPrefix(p, count, out);
    if (ascii == count) return;

    // The whole rest at once when it converts; otherwise one character at a
    // time, a byte that starts none standing for itself as U+FFFD.
    std::wstring wide;
    if (lqrx::platform::win32::ToWide(text + ascii, count - ascii, CP_ACP, wide)) {
        for (wchar_t c : wide) out.push_back(static_cast<char16_t>(c));
        return;
    }
    const unsigned longest = LongestCharacter(CP_ACP);
    std::size_t i = ascii;
    while (i < count) {
        const std::size_t used = ConvertOne(CP_ACP, text + i, count - i, longest, out);
        if (used == 0) {
            out.push_back(u'\uFFFD');
            ++i;
        } else {
            i += used;
        }
    }
}

char16_t SingleByteToUtf16(unsigned char code) {
    if (code < 0x80) return code;
    const char byte = static_cast<char>(code);
    wchar_t wide = 0;
    // A single-byte ANSI code page of the thread gives the byte its own
    // character.
    if (LongestCharacter(CP_THREAD_ACP) == 1 &&
        MultiByteToWideChar(CP_THREAD_ACP, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1) == 1 && wide != 0xFFFD)
        return static_cast<char16_t>(wide);
    // In a multi-byte one (UTF-8 among them) a lone byte is no character:
    // the byte is read in Windows-1252, whose five undefined bytes stand for
    // the C1 controls of the same value.
    if (MultiByteToWideChar(1252, 0, &byte, 1, &wide, 1) == 1) return static_cast<char16_t>(wide);
    return static_cast<char16_t>(code);
}

}  // namespace lqrx::text
