// Bidi and shaping: a line ordered by the Unicode bidirectional algorithm
// (FriBidi), split into runs of one face, script and direction, each shaped
// by HarfBuzz; and what is measured on the shaped line.
#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/posix/text_fonts.h"
#include "platform/text_layer.h"

namespace lqrx::text {

namespace {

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

}  // namespace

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
    hb_buffer_t* buf = g_libraries.buffer;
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

const std::vector<Placed>& LaidOutGlyphs() { return g_placed; }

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

}  // namespace lqrx::text
