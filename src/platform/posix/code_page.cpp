// Narrow text in the host's code page, as UTF-16. The code page is the
// character set of the calling thread's locale (as the application set it);
// the plain C locale names none, so its text is taken as UTF-8.
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <string>

#include "platform/text_layer.h"
#include "platform/utf16.h"

namespace lqrx::text {

namespace {

// The converter of the code page last seen, one for each thread: an iconv
// descriptor keeps its shift state and may not be used by two threads at
// once, and each thread may have a locale of its own.
struct Converter {
    std::string codeset;
    iconv_t cd = reinterpret_cast<iconv_t>(-1);

    Converter() = default;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
};
thread_local Converter t_converter;

bool IsUtf8Name(const char* name) {
    return !name || !*name || std::strcmp(name, "ANSI_X3.4-1968") == 0 || std::strcmp(name, "ASCII") == 0 ||
           std::strcmp(name, "US-ASCII") == 0 || strcasecmp(name, "UTF-8") == 0 || strcasecmp(name, "UTF8") == 0;
}

iconv_t ConverterFor(const char* codeset) {
    Converter& converter = t_converter;
    if (converter.cd != reinterpret_cast<iconv_t>(-1) && converter.codeset == codeset) return converter.cd;
    if (converter.cd != reinterpret_cast<iconv_t>(-1)) iconv_close(converter.cd);
    converter.codeset = codeset;
    converter.cd = iconv_open("UTF-16LE", codeset);
    return converter.cd;
}

// UTF-8 as UTF-16; a byte that starts no valid sequence becomes U+FFFD.
void FromUtf8(const unsigned char* p, std::size_t n, std::u16string& out) {
    std::size_t i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            out.push_back(static_cast<char16_t>(c));
            ++i;
            continue;
        }
        int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        if (c >= 0xF5) len = 0;
        char32_t value = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            const unsigned t = p[i + static_cast<std::size_t>(k)];
            if ((t & 0xC0) != 0x80) ok = false;
            value = (value << 6) | (t & 0x3F);
        }
        if (ok && ((len == 3 && value < 0x800) || (len == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
                   (value >= 0xD800 && value <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        char16_t units[2];
        out.append(units, platform::EncodeUtf16(value, units));
        i += static_cast<std::size_t>(len);
    }
}

}  // namespace

void NarrowToUtf16(const char* text, std::size_t count, std::u16string& out) {
    out.clear();
    if (!text || count == 0) return;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const std::size_t ascii = platform::AppendAsciiPrefix(p, count, out);
    if (ascii == count) return;

    const char* codeset = nl_langinfo(CODESET);
    if (IsUtf8Name(codeset)) {
        FromUtf8(p + ascii, count - ascii, out);
        return;
    }
    iconv_t cd = ConverterFor(codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        FromUtf8(p + ascii, count - ascii, out);
        return;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text) + ascii;
    std::size_t in_left = count - ascii;
    char chunk[1024];
    while (in_left > 0) {
        char* o = chunk;
        std::size_t o_left = sizeof chunk;
        const std::size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
        const int err = errno;
        for (char* q = chunk; q + 1 < o; q += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(q[0]) |
                                                (static_cast<unsigned char>(q[1]) << 8)));
        if (rc == static_cast<std::size_t>(-1) && err != E2BIG) {
            // A byte that does not convert (or a sequence cut short at the
            // end) stands for itself as a replacement character.
            out.push_back(u'\uFFFD');
            ++in;
            --in_left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

// Windows-1252 at 0x80..0x9F; the five bytes it leaves undefined stand for
// the C1 controls of the same value, as Windows converts them.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t SingleByteToUtf16(unsigned char code) {
    if (code < 0x80) return code;
    // A single-byte code page of the locale gives the byte its own character.
    const char byte = static_cast<char>(code);
    std::u16string one;
    NarrowToUtf16(&byte, 1, one);
    if (one.size() == 1 && one[0] != u'\uFFFD') return one[0];
    // In a multi-byte one (UTF-8 among them) a lone byte is no character:
    // the byte is read in Windows-1252, whose upper half is Latin-1 from 0xA0.
    return code < 0xA0 ? kWindows1252High[code - 0x80] : static_cast<char16_t>(code);
}

}  // namespace lqrx::text
