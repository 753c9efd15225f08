// Fonts through GDI: a logical-font record made from the request and
// created with CreateFontIndirectW, its metrics read with GetTextMetricsW,
// texts measured with GetTextExtentPoint32W and characters with
// GetCharABCWidthsW. Glyphs are drawn without smoothing
// (NONANTIALIASED_QUALITY): every picture of the library ends as one bit
// per dot, and the plain GDI glyphs are what a Windows user knows of these
// fonts at label sizes.
#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/text_layer.h"
#include "platform/utf16.h"
#include "platform/thread_own.h"
#include "platform/win32/text_fonts.h"
#include "platform/win32/wide_text.h"

namespace lqrx::text {

using gdi::Selection;

namespace {

// Fonts kept before the cache starts afresh.
constexpr std::size_t kMaxFonts = 48;
// The family names GDI takes (LF_FACESIZE with its terminating zero).
constexpr std::size_t kMaxFaceUnits = LF_FACESIZE - 1;

// The fonts and the measuring DC of a thread. GDI's fonts belong to the
// process, but a DC is to be used by one thread at a time, and a font
// selected into one DC is not selected into another; so each thread that
// composes (a job of its own) measures in a DC of its own with fonts of
// its own, and releases them when it ends.
struct Library {
    HDC dc = nullptr;
    std::unordered_map<std::u16string, std::unique_ptr<Font>> fonts;

    Library() = default;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { Release(); }
    void Release() {
        fonts.clear();
        if (dc) DeleteDC(dc);
        dc = nullptr;
    }
};
Library& ThreadLibrary() { return platform::ThreadOwn<Library, Library>(); }
std::atomic<long> g_lookups{0};  // fonts asked of GDI, by all threads


void AppendNumber(std::u16string& key, int value) {
    const auto bits = static_cast<unsigned>(value);
    key += static_cast<char16_t>(bits & 0xFFFF);
    key += static_cast<char16_t>(bits >> 16);
}

// Weight class and selection bits of the face GDI chose, from its OS/2
// table; false for a face without one.
bool FaceStyle(HDC dc, int* weight, unsigned* selection) {
    constexpr DWORD kOs2 = 'O' | ('S' << 8) | ('/' << 16) | (static_cast<DWORD>('2') << 24);
    unsigned char table[64];
    if (GetFontData(dc, kOs2, 0, table, sizeof table) != sizeof table) return false;
    *weight = (table[4] << 8) | table[5];
    *selection = (static_cast<unsigned>(table[62]) << 8) | table[63];
    return true;
}

bool ReadMetrics(Font& font, int weight_asked) {
    HDC dc = MeasuringDC();
    if (!dc) return false;
    Selection selected(dc, font.face);
    if (!selected.ok()) return false;
    TEXTMETRICW tm;
    if (!GetTextMetricsW(dc, &tm)) return false;
    FontMetrics& m = font.metrics;
    m.height = tm.tmHeight;
    m.ascent = tm.tmAscent;
    m.descent = tm.tmDescent;
    m.average_width = tm.tmAveCharWidth;
    m.max_width = tm.tmMaxCharWidth;
    // An em height asked for is the em; otherwise the cell less its
    // internal leading.
    m.em = font.logfont.lfHeight < 0 ? -font.logfont.lfHeight : tm.tmHeight - tm.tmInternalLeading;
    m.weight = weight_asked;
    m.overhang = tm.tmOverhang;
    m.pitch_and_family = tm.tmPitchAndFamily;
    wchar_t family[LF_FACESIZE + 1] = {};
    if (GetTextFaceW(dc, LF_FACESIZE, family) > 0)
        platform::win32::ToNarrow(family, std::char_traits<wchar_t>::length(family), CP_UTF8, false, m.family);
    // GDI does not name the file it drew the face from.
    m.file.clear();
    int face_weight = 400;
    unsigned selection = 0;
    if (FaceStyle(dc, &face_weight, &selection)) {
        m.synthetic_bold = weight_asked - face_weight >= 200;
        m.synthetic_italic = font.logfont.lfItalic && (selection & 0x0201) == 0;  // neither italic nor oblique
    }
    return true;
}

}  // namespace

Font::~Font() {
    if (face) DeleteObject(face);
}

HDC MeasuringDC() {
    Library& library = ThreadLibrary();
    if (!library.dc) library.dc = CreateCompatibleDC(nullptr);
    return library.dc;
}

std::size_t PieceLength(const char16_t* text, std::size_t count) {
    if (count <= kMaxPiece) return count;
    std::size_t n = kMaxPiece;
    if (text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;  // keep the pair together
    return n;
}

int PieceAdvance(Font& font, const char16_t* text, std::size_t count) {
    if (count == 0) return 0;
    HDC dc = MeasuringDC();
    if (!dc) return -1;
    Selection selected(dc, font.face);
    SIZE size{};
    if (!selected.ok() ||
        !GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text), static_cast<int>(count), &size))
        return -1;
    return size.cx;
}

Font* OpenFont(const FontSpec& request) {
    if (request.height > kMaxFontPixels || request.height < -kMaxFontPixels || request.width > kMaxFontPixels ||
        request.width < -kMaxFontPixels)
        return nullptr;
    const char* name = request.face && *request.face ? request.face : kDefaultFace;
    std::u16string face;
    NarrowToUtf16(name, std::char_traits<char>::length(name), face);
    if (face.size() > kMaxFaceUnits) return nullptr;  // GDI would match a shortened name
    const int weight = request.weight == 0 ? 400 : std::clamp(request.weight, 1, 1000);

    LOGFONTW logfont{};
    logfont.lfHeight = request.height == 0 ? kDefaultCellHeight : request.height;
    logfont.lfWidth = request.width < 0 ? -request.width : request.width;
    logfont.lfWeight = weight;
    logfont.lfItalic = request.italic;
    logfont.lfUnderline = request.underline;
    logfont.lfStrikeOut = request.strike_out;
    logfont.lfCharSet = DEFAULT_CHARSET;
    logfont.lfOutPrecision = OUT_TT_PRECIS;
    logfont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logfont.lfQuality = NONANTIALIASED_QUALITY;
    logfont.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    std::copy(face.begin(), face.end(), logfont.lfFaceName);

    std::u16string key = face;
    key += u'\0';
    AppendNumber(key, logfont.lfHeight);
    AppendNumber(key, logfont.lfWidth);
    AppendNumber(key, weight);
    AppendNumber(key, (request.italic ? 1 : 0) | (request.underline ? 2 : 0) | (request.strike_out ? 4 : 0));
    Library& library = ThreadLibrary();
    auto found = library.fonts.find(key);
    if (found != library.fonts.end()) return found->second.get();
    if (library.fonts.size() >= kMaxFonts) library.fonts.clear();

    auto font = std::make_unique<Font>();
    font->logfont = logfont;
    g_lookups.fetch_add(1, std::memory_order_relaxed);
    font->face = CreateFontIndirectW(&logfont);
    if (!font->face || !ReadMetrics(*font, weight)) return nullptr;
    Font* raw = font.get();
    library.fonts.emplace(std::move(key), std::move(font));
    return raw;
}

const FontMetrics& Metrics(const Font& font) { return font.metrics; }

Extent MeasureText(Font& font, const char16_t* text, std::size_t count) {
    long long width = 0;
    while (count > 0) {
        const std::size_t n = PieceLength(text, count);
        const int advance = PieceAdvance(font, text, n);
        if (advance > 0) width = std::min<long long>(width + advance, INT_MAX);
        text += n;
        count -= n;
    }
    return {static_cast<int>(width), font.metrics.height};
}

bool CharAbcWidths(Font& font, char32_t code, AbcWidths* abc) {
    if (!abc || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
    if (code < 0x10000) {
        HDC dc = MeasuringDC();
        if (!dc) return false;
        Selection selected(dc, font.face);
        ABC widths;
        if (selected.ok() && GetCharABCWidthsW(dc, code, code, &widths)) {
            *abc = {widths.abcA, static_cast<int>(widths.abcB), widths.abcC};
            return true;
        }
    }
    // Beyond the basic plane, or a face without ABC widths: the ink drawn.
    char16_t units[2];
    const std::size_t n = platform::EncodeUtf16(code, units);
    return InkAbcWidths(font, units, n, abc);
}

void ReleaseFonts() { ThreadLibrary().Release(); }

namespace testing {
long FontconfigLookups() { return g_lookups.load(std::memory_order_relaxed); }
}  // namespace testing

}  // namespace lqrx::text
