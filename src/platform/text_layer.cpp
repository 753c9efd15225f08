#include "platform/text_layer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace lqrx::text {

namespace {

long g_fontconfig_lookups = 0;

// A glyph's coverage bitmap, kept once rendered.
struct Glyph {
    int left = 0;  // from the pen position to the first column
    int top = 0;   // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;  // width x rows, top row first
};

// Glyph bitmaps larger than this are drawn but not kept.
constexpr std::size_t kMaxCachedGlyphBytes = 256 * 256;
// Sized fonts kept before the cache starts afresh.
constexpr std::size_t kMaxFonts = 48;

struct FaceChoice {
    std::string file;
    int index = 0;
    std::string family;
    bool embolden = false;
    bool oblique = false;
    FcFontSet* fallbacks = nullptr;  // fontconfig's sorted list, fetched when first needed
    FcPattern* pattern = nullptr;    // the request, for the fallback list

    // The cache is a static object: what it still holds when the process
    // ends goes back to fontconfig with it.
    FaceChoice() = default;
    FaceChoice(const FaceChoice&) = delete;
    FaceChoice& operator=(const FaceChoice&) = delete;
    ~FaceChoice() {
        if (fallbacks) FcFontSetDestroy(fallbacks);
        if (pattern) FcPatternDestroy(pattern);
    }
};

}  // namespace

class Font {
public:
    ~Font() {
        if (hb_) hb_font_destroy(hb_);
        if (face_) FT_Done_Face(face_);
    }

    FT_Face face_ = nullptr;
    hb_font_t* hb_ = nullptr;
    FontMetrics metrics_;
    FaceChoice* choice_ = nullptr;  // the request this font serves (fallbacks: none)
    FT_F26Dot6 x_ppem26_ = 0;       // the size in 26.6 pixels per em
    FT_F26Dot6 y_ppem26_ = 0;
    FT_Pos embolden_ = 0;           // 26.6 strength of synthetic bold, 0 for none
    bool oblique_ = false;
    bool underline_ = false;
    bool strike_out_ = false;
    int underline_top_ = 0;         // rows from the cell top
    int underline_size_ = 1;
    int strike_top_ = 0;
    int strike_size_ = 1;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::unordered_map<char32_t, Font*> fallback_for_;
    const Glyph* RenderGlyph(uint32_t gid, Glyph& scratch);
};

namespace {

struct Library {
    FT_Library ft = nullptr;
    bool fc_ready = false;
    // Requests: "name\x1fweight\x1fitalic" to the face chosen for it.
    std::unordered_map<std::string, std::unique_ptr<FaceChoice>> choices;
    // Sized fonts: by request, size and attributes.
    std::unordered_map<std::string, std::unique_ptr<Font>> fonts;
    hb_buffer_t* buffer = nullptr;
} g;

// Decimal text of a number for the cache keys (std::to_string would make
// the library export a symbol of the standard library's).
std::string Number(long long value) {
    char digits[24];
    int n = 0;
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    std::string out = value < 0 ? "-" : "";
    while (n) out.push_back(digits[--n]);
    return out;
}

bool EnsureLibraries() {
    if (!g.ft && FT_Init_FreeType(&g.ft) != 0) {
        g.ft = nullptr;
        return false;
    }
    if (!g.fc_ready) g.fc_ready = FcInit() == FcTrue;
    if (!g.buffer) g.buffer = hb_buffer_create();
    return g.fc_ready;
}

std::string PatternString(FcPattern* p, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, 0, &value) == FcResultMatch && value)
        return reinterpret_cast<const char*>(value);
    return {};
}

FaceChoice* ChooseFace(const char* name, int weight, bool italic) {
    std::string key = name;
    key += '\x1f';
    key += Number(weight);
    key += italic ? "\x1fi" : "\x1fr";
    auto found = g.choices.find(key);
    if (found != g.choices.end()) return found->second.get();

    ++g_fontconfig_lookups;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);

    auto choice = std::make_unique<FaceChoice>();
    choice->pattern = pattern;
    if (match) {
        choice->file = PatternString(match, FC_FILE);
        choice->family = PatternString(match, FC_FAMILY);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) choice->index = index;
        double found_weight = FC_WEIGHT_REGULAR;
        FcPatternGetDouble(match, FC_WEIGHT, 0, &found_weight);
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // A family without a face of the weight or slant asked for gets
        // them synthetically, as the reference platform does.
        // fontconfig's own rules say so in the match (embolden, a shear
        // matrix), and report the weight and slant asked for then.
        FcBool embolden = FcFalse;
        FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
        FcMatrix* shear = nullptr;
        const bool sheared = FcPatternGetMatrix(match, FC_MATRIX, 0, &shear) == FcResultMatch && shear &&
                             shear->xy != 0;
        choice->embolden = embolden == FcTrue || weight - FcWeightToOpenTypeDouble(found_weight) >= 200;
        choice->oblique = italic && (slant == FC_SLANT_ROMAN || sheared);
        FcPatternDestroy(match);
    }
    FaceChoice* raw = choice.get();
    g.choices.emplace(std::move(key), std::move(choice));
    return raw;
}

unsigned char PitchAndFamily(FT_Face face, const TT_OS2* os2) {
    unsigned char bits = kPitchVector;
    if (FT_IS_SFNT(face)) bits |= kPitchTrueType;
    if (FT_IS_FIXED_WIDTH(face)) return bits | kFamilyModern;
    bits |= kPitchVariable;
    if (os2 && os2->version != 0xFFFF) {
        switch (os2->sFamilyClass >> 8) {
        case 1: case 2: case 3: case 4: case 5: case 7: return bits | kFamilyRoman;
        case 8: return bits | kFamilySwiss;
        case 10: return bits | kFamilyScript;
        case 12: return bits | kFamilyDecorative;
        default: break;
        }
    }
    return bits;
}

// Opens `file` at the given size; the metrics follow the cell rules of the
// request (`cell_height` > 0: that cell height).
std::unique_ptr<Font> LoadFont(const FaceChoice& choice, double x_ppem, double y_ppem, int cell_height,
                               int average_width) {
    FT_Face face = nullptr;
    if (choice.file.empty() || FT_New_Face(g.ft, choice.file.c_str(), choice.index, &face) != 0) return nullptr;
    auto font = std::make_unique<Font>();
    font->face_ = face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;
    font->x_ppem26_ = std::max<FT_F26Dot6>(1, static_cast<FT_F26Dot6>(std::lround(x_ppem * 64)));
    font->y_ppem26_ = std::max<FT_F26Dot6>(1, static_cast<FT_F26Dot6>(std::lround(y_ppem * 64)));
    if (FT_Set_Char_Size(face, font->x_ppem26_, font->y_ppem26_, 72, 72) != 0) return nullptr;
    font->hb_ = hb_ft_font_create_referenced(face);
    if (!font->hb_) return nullptr;

    const double upem = face->units_per_EM;
    const double yscale = static_cast<double>(font->y_ppem26_) / 64.0 / upem;
    const double xscale = static_cast<double>(font->x_ppem26_) / 64.0 / upem;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    double asc_units = face->ascender;
    double desc_units = -face->descender;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        asc_units = os2->usWinAscent;
        desc_units = os2->usWinDescent;
    }
    FontMetrics& m = font->metrics_;
    m.ascent = static_cast<int>(std::lround(asc_units * yscale));
    m.descent = cell_height > 0 ? cell_height - m.ascent : static_cast<int>(std::lround(desc_units * yscale));
    if (m.descent < 0) m.descent = 0;
    m.height = m.ascent + m.descent;
    m.em = static_cast<int>(std::lround(static_cast<double>(font->y_ppem26_) / 64.0));
    double avg_units = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth
                                                                                : face->max_advance_width / 2.0;
    m.average_width = average_width > 0 ? average_width : static_cast<int>(std::lround(avg_units * xscale));
    m.max_width = static_cast<int>(std::lround(face->max_advance_width * xscale));
    m.pitch_and_family = PitchAndFamily(face, os2);
    m.family = choice.family;
    m.file = choice.file;

    if (choice.embolden) {
        // About a 24th of the em, at least a pixel: the stem grows by it and
        // every advance with it.
        font->embolden_ = std::max<FT_Pos>(64, font->y_ppem26_ / 24);
        font->embolden_ = (font->embolden_ + 32) & ~FT_Pos{63};
        m.overhang = static_cast<int>(font->embolden_ >> 6);
        m.synthetic_bold = true;
    }
    font->oblique_ = choice.oblique;
    m.synthetic_italic = choice.oblique;

    // Underline: FreeType gives the centre of the stroke; strike-out: the
    // OS/2 top of the stroke above the baseline.
    double under_size = face->underline_thickness > 0 ? face->underline_thickness : upem / 20.0;
    double under_pos = face->underline_thickness > 0 ? face->underline_position : -upem / 10.0;
    font->underline_size_ = std::max(1, static_cast<int>(std::lround(under_size * yscale)));
    font->underline_top_ =
        m.ascent - static_cast<int>(std::lround(under_pos * yscale)) - font->underline_size_ / 2;
    double strike_size = under_size;
    double strike_pos = upem * 0.26;
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        strike_size = os2->yStrikeoutSize;
        strike_pos = os2->yStrikeoutPosition;
    }
    font->strike_size_ = std::max(1, static_cast<int>(std::lround(strike_size * yscale)));
    font->strike_top_ = m.ascent - static_cast<int>(std::lround(strike_pos * yscale));
    return font;
}

std::string FontKey(const FaceChoice& choice, long long x26, long long y26, int cell, int avg, int lines) {
    std::string key = choice.file;
    key += '\x1f';
    key += Number(choice.index);
    key += '\x1f';
    key += Number(x26);
    key += '\x1f';
    key += Number(y26);
    key += '\x1f';
    key += Number(cell);
    key += '\x1f';
    key += Number(avg);
    key += choice.embolden ? "b" : "-";
    key += choice.oblique ? "i" : "-";
    key += static_cast<char>('0' + lines);
    return key;
}

// `lines`: bit 0 underline, bit 1 strike-out.
Font* CachedFont(FaceChoice& choice, double x_ppem, double y_ppem, int cell, int avg, int lines) {
    const long long x26 = std::llround(x_ppem * 64);
    const long long y26 = std::llround(y_ppem * 64);
    std::string key = FontKey(choice, x26, y26, cell, avg, lines);
    auto found = g.fonts.find(key);
    if (found != g.fonts.end()) return found->second.get();
    std::unique_ptr<Font> font = LoadFont(choice, x_ppem, y_ppem, cell, avg);
    if (!font) return nullptr;
    font->choice_ = &choice;
    font->underline_ = (lines & 1) != 0;
    font->strike_out_ = (lines & 2) != 0;
    Font* raw = font.get();
    g.fonts.emplace(std::move(key), std::move(font));
    return raw;
}

// The face of the fallback list that has `code`, at the size of `font`.
Font* FallbackFont(Font& font, char32_t code) {
    auto known = font.fallback_for_.find(code);
    if (known != font.fallback_for_.end()) return known->second;
    Font* chosen = nullptr;
    FaceChoice* request = font.choice_;
    if (request && request->pattern) {
        if (!request->fallbacks) {
            ++g_fontconfig_lookups;
            FcResult result = FcResultNoMatch;
            request->fallbacks = FcFontSort(nullptr, request->pattern, FcTrue, nullptr, &result);
        }
        FcFontSet* set = request->fallbacks;
        for (int i = 0; set && i < set->nfont && !chosen; ++i) {
            FcCharSet* chars = nullptr;
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch ||
                !FcCharSetHasChar(chars, code))
                continue;
            std::string file = PatternString(set->fonts[i], FC_FILE);
            int index = 0;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            if (file.empty() || (file == request->file && index == request->index)) continue;
            // A pseudo request for the fallback face, kept with the others.
            std::string key = "\x1e" + file + '\x1f' + Number(index) + (request->embolden ? "b" : "-") +
                              (request->oblique ? "i" : "-");
            auto& slot = g.choices[key];
            if (!slot) {
                slot = std::make_unique<FaceChoice>();
                slot->file = file;
                slot->index = index;
                slot->family = PatternString(set->fonts[i], FC_FAMILY);
                slot->embolden = request->embolden;
                slot->oblique = request->oblique;
            }
            chosen = CachedFont(*slot, static_cast<double>(font.x_ppem26_) / 64.0,
                                static_cast<double>(font.y_ppem26_) / 64.0, 0, 0, 0);
            if (chosen && FT_Get_Char_Index(chosen->face_, code) == 0) chosen = nullptr;
        }
    }
    font.fallback_for_.emplace(code, chosen);
    return chosen;
}

// One positioned glyph of a laid-out line.
struct Placed {
    Font* font;
    uint32_t gid;
    FT_Pos x;  // 26.6, from the line start
    FT_Pos y;  // 26.6, upward from the baseline
};

std::vector<Placed> g_placed;
std::vector<char32_t> g_codes;
std::vector<uint32_t> g_code_offsets;  // UTF-16 offset of each code point

bool IsMark(char32_t c) {
    const hb_unicode_general_category_t cat = hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
    return cat == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           cat == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
           cat == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK || c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
}

void Decode(const char16_t* text, std::size_t count) {
    g_codes.clear();
    g_code_offsets.clear();
    for (std::size_t i = 0; i < count; ++i) {
        char32_t c = text[i];
        g_code_offsets.push_back(static_cast<uint32_t>(i));
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        g_codes.push_back(c);
    }
    g_code_offsets.push_back(static_cast<uint32_t>(count));
}

// Directional runs of the line, in logical order, and their visual order.
struct Run {
    std::size_t from, to;  // code points [from, to)
    Font* font;
    hb_script_t script;
    FriBidiLevel level;    // odd: right to left
};
std::vector<Run> g_runs;
std::vector<std::size_t> g_visual;
std::vector<FriBidiCharType> g_bidi_types;
std::vector<FriBidiBracketType> g_brackets;
std::vector<FriBidiLevel> g_levels;
std::vector<hb_script_t> g_scripts;

bool IsNeutralScript(hb_script_t script) {
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// The embedding level of each code point by the Unicode bidirectional
// algorithm, the line's direction taken from its first strong character.
// A line without right-to-left characters or directional controls is all
// level 0 without asking FriBidi.
void ResolveLevels() {
    const std::size_t n = g_codes.size();
    g_levels.assign(n, 0);
    bool bidi = false;
    for (char32_t c : g_codes) {
        if (c < 0x0590) continue;
        const FriBidiCharType type = fribidi_get_bidi_type(c);
        if (FRIBIDI_IS_RTL(type) || FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type)) {
            bidi = true;
            break;
        }
    }
    if (!bidi) return;
    g_bidi_types.resize(n);
    g_brackets.resize(n);
    const auto* codes = reinterpret_cast<const FriBidiChar*>(g_codes.data());
    const auto len = static_cast<FriBidiStrIndex>(n);
    fribidi_get_bidi_types(codes, len, g_bidi_types.data());
    fribidi_get_bracket_types(codes, len, g_bidi_types.data(), g_brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(g_bidi_types.data(), g_brackets.data(), len, &direction,
                                            g_levels.data()) == 0)
        g_levels.assign(n, 0);
}

// The script of each code point; marks, punctuation and spaces take the
// script of the text around them.
void ResolveScripts() {
    hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    g_scripts.resize(g_codes.size());
    hb_script_t last = HB_SCRIPT_COMMON;
    for (std::size_t i = 0; i < g_codes.size(); ++i) {
        const hb_script_t script = hb_unicode_script(funcs, g_codes[i]);
        if (!IsNeutralScript(script)) last = script;
        g_scripts[i] = IsNeutralScript(script) ? last : script;
    }
    // A line that starts with neutral characters gives them its first script.
    std::size_t lead = 0;
    while (lead < g_scripts.size() && IsNeutralScript(g_scripts[lead])) ++lead;
    for (std::size_t i = 0; i < lead && lead < g_scripts.size(); ++i) g_scripts[i] = g_scripts[lead];
}

// At every level from the highest down to 1, each stretch of runs at that
// level or above is reversed.
void VisualOrder() {
    g_visual.resize(g_runs.size());
    FriBidiLevel highest = 0;
    for (std::size_t i = 0; i < g_runs.size(); ++i) {
        g_visual[i] = i;
        highest = std::max(highest, g_runs[i].level);
    }
    for (int level = highest; level > 0; --level) {
        for (std::size_t i = 0; i < g_visual.size();) {
            if (g_runs[g_visual[i]].level < level) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < g_visual.size() && g_runs[g_visual[end]].level >= level) ++end;
            std::reverse(g_visual.begin() + static_cast<std::ptrdiff_t>(i),
                         g_visual.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    }
}

// Lays out one line: the text is split into runs of one face, one script
// and one direction, each shaped by HarfBuzz, and the runs are placed left
// to right in their visual order. Returns the total advance in 26.6.
FT_Pos Layout(Font& primary, const char16_t* text, std::size_t count) {
    g_placed.clear();
    if (count == 0) return 0;
    Decode(text, count);
    ResolveLevels();
    ResolveScripts();

    g_runs.clear();
    for (std::size_t i = 0; i < g_codes.size(); ++i) {
        const char32_t c = g_codes[i];
        Font* font = &primary;
        if (c >= 0x20 && FT_Get_Char_Index(primary.face_, c) == 0) {
            if (IsMark(c) && !g_runs.empty()) {
                font = g_runs.back().font;  // a mark stays with its base
            } else if (Font* other = FallbackFont(primary, c)) {
                font = other;
            }
        }
        Run* last = g_runs.empty() ? nullptr : &g_runs.back();
        if (last && last->font == font && last->script == g_scripts[i] && last->level == g_levels[i]) {
            last->to = i + 1;
        } else {
            g_runs.push_back({i, i + 1, font, g_scripts[i], g_levels[i]});
        }
    }
    VisualOrder();

    FT_Pos pen = 0;
    hb_buffer_t* buf = g.buffer;
    for (std::size_t index : g_visual) {
        const Run& run = g_runs[index];
        hb_buffer_clear_contents(buf);
        const uint32_t start = g_code_offsets[run.from];
        const uint32_t end = g_code_offsets[run.to];
        hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text), static_cast<int>(count), start,
                            static_cast<int>(end - start));
        hb_buffer_set_direction(buf, run.level & 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buf, run.script);
        hb_buffer_guess_segment_properties(buf);
        hb_shape(run.font->hb_, buf, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
        for (unsigned i = 0; i < n; ++i) {
            g_placed.push_back({run.font, info[i].codepoint, pen + pos[i].x_offset, pos[i].y_offset});
            pen += pos[i].x_advance;
            if (run.font->embolden_ && pos[i].x_advance != 0) pen += run.font->embolden_;
        }
    }
    return pen;
}

// Whole pixels of a 26.6 value; a line longer than an int can count (a very
// long text in a large face) saturates instead of wrapping round.
int PixelsOf(FT_Pos value) {
    constexpr FT_Pos kLimit = static_cast<FT_Pos>(INT32_MAX) * 64 - 64;
    return static_cast<int>((std::clamp(value, -kLimit, kLimit) + 32) >> 6);
}

// Maps a pixel of the unturned line (u along the text, v down from the cell
// top) to the canvas, for the four escapements.
struct Turn {
    int x, y;
    int ux, uy;  // canvas step for u + 1
    int vx, vy;  // canvas step for v + 1
    void At(int u, int v, int* cx, int* cy) const {
        *cx = x + u * ux + v * vx;
        *cy = y + u * uy + v * vy;
    }
};

Turn MakeTurn(int escapement, int x, int y) {
    switch (escapement) {
    case 900: return {x, y - 1, 0, -1, 1, 0};
    case 1800: return {x - 1, y - 1, -1, 0, 0, -1};
    case 2700: return {x - 1, y, 0, 1, -1, 0};
    default: return {x, y, 1, 0, 0, 1};
    }
}

inline uint32_t Blend(uint32_t under, uint32_t colour, unsigned a) {
    if (a == 255) return colour;
    const unsigned inv = 255 - a;
    auto mix = [&](int shift) {
        const unsigned u = (under >> shift) & 0xFF, c = (colour >> shift) & 0xFF;
        return ((u * inv + c * a + 127) / 255) << shift;
    };
    return mix(16) | mix(8) | mix(0);
}

// Paints the rectangle [u0, u1) x [v0, v1) of the unturned line.
void PaintRect(const Canvas& canvas, const Turn& t, int u0, int u1, int v0, int v1, uint32_t colour) {
    for (int v = v0; v < v1; ++v)
        for (int u = u0; u < u1; ++u) {
            int cx, cy;
            t.At(u, v, &cx, &cy);
            if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height) continue;
            canvas.pixels[static_cast<std::size_t>(cy) * canvas.stride + static_cast<std::size_t>(cx)] = colour;
        }
}

void DrawGlyph(const Canvas& canvas, const Turn& t, const Glyph& glyph, int u0, int v0, uint32_t colour) {
    // Rows and columns of the glyph are walked in canvas order for the
    // unturned case, which is the common one.
    for (int j = 0; j < glyph.rows; ++j) {
        const uint8_t* src = glyph.coverage.data() + static_cast<std::size_t>(j) * glyph.width;
        const int v = v0 + j;
        if (t.ux == 1) {
            const int cy = t.y + v;
            if (cy < 0 || cy >= canvas.height) continue;
            uint32_t* row = canvas.pixels + static_cast<std::size_t>(cy) * canvas.stride;
            for (int i = 0; i < glyph.width; ++i) {
                const unsigned a = src[i];
                const int cx = t.x + u0 + i;
                if (!a || cx < 0 || cx >= canvas.width) continue;
                row[cx] = Blend(row[cx], colour, a);
            }
            continue;
        }
        for (int i = 0; i < glyph.width; ++i) {
            const unsigned a = src[i];
            if (!a) continue;
            int cx, cy;
            t.At(u0 + i, v, &cx, &cy);
            if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height) continue;
            uint32_t& px = canvas.pixels[static_cast<std::size_t>(cy) * canvas.stride + static_cast<std::size_t>(cx)];
            px = Blend(px, colour, a);
        }
    }
}

}  // namespace

const Glyph* Font::RenderGlyph(uint32_t gid, Glyph& scratch) {
    auto found = glyphs_.find(gid);
    if (found != glyphs_.end()) return &found->second;
    Glyph glyph;
    if (FT_Load_Glyph(face_, gid, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) == 0) {
        FT_GlyphSlot slot = face_->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (oblique_) {
                FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
                FT_Outline_Transform(&slot->outline, &shear);
            }
            if (embolden_) FT_Outline_EmboldenXY(&slot->outline, embolden_, 0);
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const FT_Bitmap& bm = slot->bitmap;
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            glyph.width = static_cast<int>(bm.width);
            glyph.rows = static_cast<int>(bm.rows);
            glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
            for (int j = 0; j < glyph.rows; ++j)
                std::memcpy(glyph.coverage.data() + static_cast<std::size_t>(j) * glyph.width,
                            bm.buffer + static_cast<std::ptrdiff_t>(j) * bm.pitch, static_cast<std::size_t>(glyph.width));
        }
    }
    if (glyph.coverage.size() > kMaxCachedGlyphBytes) {
        scratch = std::move(glyph);
        return &scratch;
    }
    return &glyphs_.emplace(gid, std::move(glyph)).first->second;
}

Font* OpenFont(const FontSpec& request) {
    if (request.height > kMaxFontPixels || request.height < -kMaxFontPixels || request.width > kMaxFontPixels ||
        request.width < -kMaxFontPixels)
        return nullptr;
    if (!EnsureLibraries()) return nullptr;
    if (g.fonts.size() >= kMaxFonts) {
        g.fonts.clear();  // fallback pointers inside fonts go with them
    }
    const char* name = request.face && *request.face ? request.face : kDefaultFace;
    int weight = request.weight == 0 ? 400 : std::clamp(request.weight, 1, 1000);
    FaceChoice* choice = ChooseFace(name, weight, request.italic);
    if (!choice || choice->file.empty()) return nullptr;

    // The size asked for, in pixels per em, from the face's design units.
    FT_Face probe = nullptr;
    double units_em = 2048, units_cell = 2048, units_avg = 1024;
    {
        // The design metrics of the face, read once per choice through a
        // font of any size already open for it, or a probe.
        Font* any = nullptr;
        for (auto& [key, font] : g.fonts)
            if (font->choice_ == choice) {
                any = font.get();
                break;
            }
        FT_Face face = any ? any->face_ : nullptr;
        if (!face) {
            if (FT_New_Face(g.ft, choice->file.c_str(), choice->index, &probe) != 0) return nullptr;
            face = probe;
        }
        units_em = face->units_per_EM ? face->units_per_EM : 2048;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
            units_cell = os2->usWinAscent + os2->usWinDescent;
        else
            units_cell = face->ascender - face->descender;
        if (units_cell <= 0) units_cell = units_em;
        units_avg = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth
                                                                              : face->max_advance_width / 2.0;
        if (units_avg <= 0) units_avg = units_em / 2;
        if (probe) FT_Done_Face(probe);
    }
    int cell = 0;
    double y_ppem;
    if (request.height > 0) {
        cell = request.height;
        y_ppem = request.height * units_em / units_cell;
    } else if (request.height < 0) {
        y_ppem = -request.height;
    } else {
        cell = kDefaultCellHeight;
        y_ppem = kDefaultCellHeight * units_em / units_cell;
    }
    int avg = 0;
    double x_ppem = y_ppem;
    if (request.width != 0) {
        avg = request.width < 0 ? -request.width : request.width;
        x_ppem = avg * units_em / units_avg;
        if (x_ppem > kMaxFontPixels * 4.0) return nullptr;
    }
    return CachedFont(*choice, x_ppem, y_ppem, cell, avg, (request.underline ? 1 : 0) | (request.strike_out ? 2 : 0));
}

const FontMetrics& Metrics(const Font& font) { return font.metrics_; }

Extent MeasureText(Font& font, const char16_t* text, std::size_t count) {
    const FT_Pos advance = Layout(font, text, count);
    return {PixelsOf(advance), font.metrics_.height};
}

bool CharAbcWidths(Font& font, char32_t code, AbcWidths* abc) {
    if (!abc) return false;
    char16_t units[2];
    std::size_t n = 1;
    if (code >= 0x10000) {
        units[0] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        n = 2;
    } else {
        units[0] = static_cast<char16_t>(code);
    }
    const int advance = PixelsOf(Layout(font, units, n));
    int left = INT32_MAX, right = INT32_MIN;
    Glyph scratch;
    for (const Placed& p : g_placed) {
        const Glyph* glyph = p.font->RenderGlyph(p.gid, scratch);
        if (!glyph || glyph->width == 0 || glyph->rows == 0) continue;
        const int u = PixelsOf(p.x) + glyph->left;
        left = std::min(left, u);
        right = std::max(right, u + glyph->width);
    }
    if (left > right) {  // no ink
        *abc = {0, 0, advance};
        return true;
    }
    abc->a = left;
    abc->b = right - left;
    abc->c = advance - right;
    return true;
}

void DrawText(Font& font, const Canvas& canvas, int x, int y, int escapement, const char16_t* text,
              std::size_t count, uint32_t colour, const uint32_t* background) {
    if (!canvas.pixels) return;
    colour &= 0xFFFFFF;
    const FT_Pos advance = Layout(font, text, count);
    const int width = PixelsOf(advance);
    const Turn turn = MakeTurn(escapement, x, y);
    const FontMetrics& m = font.metrics_;
    if (background) PaintRect(canvas, turn, 0, width, 0, m.height, *background & 0xFFFFFF);
    Glyph scratch;
    for (const Placed& p : g_placed) {
        const Glyph* glyph = p.font->RenderGlyph(p.gid, scratch);
        if (!glyph || glyph->coverage.empty()) continue;
        const int u0 = PixelsOf(p.x) + glyph->left;
        const int v0 = m.ascent - glyph->top - PixelsOf(p.y);
        DrawGlyph(canvas, turn, *glyph, u0, v0, colour);
    }
    if (font.underline_)
        PaintRect(canvas, turn, 0, width, font.underline_top_, font.underline_top_ + font.underline_size_, colour);
    if (font.strike_out_)
        PaintRect(canvas, turn, 0, width, font.strike_top_, font.strike_top_ + font.strike_size_, colour);
}

void ReleaseFonts() {
    g.fonts.clear();
    g.choices.clear();
    if (g.buffer) hb_buffer_destroy(g.buffer);
    g.buffer = nullptr;
    if (g.ft) FT_Done_FreeType(g.ft);
    g.ft = nullptr;
}

namespace testing {
long FontconfigLookups() { return g_fontconfig_lookups; }
}  // namespace testing

}  // namespace lqrx::text
