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
#include "platform/utf16.h"

namespace lqrx::text {

namespace {

bool IsMark(char32_t c) {
    const hb_unicode_general_category_t cat = hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
    return cat == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           cat == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
           cat == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK || c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
}

// Directional runs of the line, in logical order, and their visual order.
struct Run {
    std::size_t from, to;  // code points [from, to)
    Font* font;
    hb_script_t script;
    FriBidiLevel level;    // odd: right to left
};

// The work vectors of a layout, kept between the layouts of a thread so that
// measuring and drawing do not allocate; jobs on other threads lay out their
// own text meanwhile.
struct Scratch {
    std::vector<Placed> placed;
    std::vector<char32_t> codes;
    std::vector<uint32_t> code_offsets;  // UTF-16 offset of each code point
    std::vector<Run> runs;
    std::vector<std::size_t> visual;
    std::vector<FriBidiCharType> bidi_types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> levels;
    std::vector<hb_script_t> scripts;
};
thread_local Scratch t_scratch;

void Decode(Scratch& t, const char16_t* text, std::size_t count) {
    t.codes.clear();
    t.code_offsets.clear();
    for (std::size_t i = 0; i < count; ++i) {
        char32_t c = text[i];
        t.code_offsets.push_back(static_cast<uint32_t>(i));
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        t.codes.push_back(c);
    }
    t.code_offsets.push_back(static_cast<uint32_t>(count));
}

bool IsNeutralScript(hb_script_t script) {
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// The embedding level of each code point by the Unicode bidirectional
// algorithm, the line's direction taken from its first strong character.
// A line without right-to-left characters or directional controls is all
// level 0 without asking FriBidi.
void ResolveLevels(Scratch& t) {
    const std::size_t n = t.codes.size();
    t.levels.assign(n, 0);
    bool bidi = false;
    for (char32_t c : t.codes) {
        if (c < 0x0590) continue;
        const FriBidiCharType type = fribidi_get_bidi_type(c);
        if (FRIBIDI_IS_RTL(type) || FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type)) {
            bidi = true;
            break;
        }
    }
    if (!bidi) return;
    t.bidi_types.resize(n);
    t.brackets.resize(n);
    const auto* codes = reinterpret_cast<const FriBidiChar*>(t.codes.data());
    const auto len = static_cast<FriBidiStrIndex>(n);
    fribidi_get_bidi_types(codes, len, t.bidi_types.data());
    fribidi_get_bracket_types(codes, len, t.bidi_types.data(), t.brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(t.bidi_types.data(), t.brackets.data(), len, &direction,
                                            t.levels.data()) == 0)
        t.levels.assign(n, 0);
}

// The script of each code point; marks, punctuation and spaces take the
// script of the text around them.
void ResolveScripts(Scratch& t) {
    hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    t.scripts.resize(t.codes.size());
    hb_script_t last = HB_SCRIPT_COMMON;
    for (std::size_t i = 0; i < t.codes.size(); ++i) {
        const hb_script_t script = hb_unicode_script(funcs, t.codes[i]);
        if (!IsNeutralScript(script)) last = script;
        t.scripts[i] = IsNeutralScript(script) ? last : script;
    }
    // A line that starts with neutral characters gives them its first script.
    std::size_t lead = 0;
    while (lead < t.scripts.size() && IsNeutralScript(t.scripts[lead])) ++lead;
    for (std::size_t i = 0; i < lead && lead < t.scripts.size(); ++i) t.scripts[i] = t.scripts[lead];
}

// At every level from the highest down to 1, each stretch of runs at that
// level or above is reversed.
void VisualOrder(Scratch& t) {
    t.visual.resize(t.runs.size());
    FriBidiLevel highest = 0;
    for (std::size_t i = 0; i < t.runs.size(); ++i) {
        t.visual[i] = i;
        highest = std::max(highest, t.runs[i].level);
    }
    for (int level = highest; level > 0; --level) {
        for (std::size_t i = 0; i < t.visual.size();) {
            if (t.runs[t.visual[i]].level < level) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < t.visual.size() && t.runs[t.visual[end]].level >= level) ++end;
            std::reverse(t.visual.begin() + static_cast<std::ptrdiff_t>(i),
                         t.visual.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    }
}

}  // namespace

FT_Pos Layout(Font& primary, const char16_t* text, std::size_t count) {
    Scratch& t = t_scratch;
    t.placed.clear();
    if (count == 0) return 0;
    Decode(t, text, count);
    ResolveLevels(t);
    ResolveScripts(t);

    t.runs.clear();
    for (std::size_t i = 0; i < t.codes.size(); ++i) {
        const char32_t c = t.codes[i];
        Font* font = &primary;
        if (c >= 0x20 && FT_Get_Char_Index(primary.face_, c) == 0) {
            if (IsMark(c) && !t.runs.empty()) {
                font = t.runs.back().font;  // a mark stays with its base
            } else if (Font* other = FallbackFont(primary, c)) {
                font = other;
            }
        }
        Run* last = t.runs.empty() ? nullptr : &t.runs.back();
        if (last && last->font == font && last->script == t.scripts[i] && last->level == t.levels[i]) {
            last->to = i + 1;
        } else {
            t.runs.push_back({i, i + 1, font, t.scripts[i], t.levels[i]});
        }
    }
    VisualOrder(t);

    FT_Pos pen = 0;
    hb_buffer_t* buf = Libraries().buffer;
    for (std::size_t index : t.visual) {
        const Run& run = t.runs[index];
        hb_buffer_clear_contents(buf);
        const uint32_t start = t.code_offsets[run.from];
        const uint32_t end = t.code_offsets[run.to];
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
            t.placed.push_back({run.font, info[i].codepoint, pen + pos[i].x_offset, pos[i].y_offset});
            pen += pos[i].x_advance;
            if (run.font->embolden_ && pos[i].x_advance != 0) pen += run.font->embolden_;
        }
    }
    return pen;
}

const std::vector<Placed>& LaidOutGlyphs() { return t_scratch.placed; }

Extent MeasureText(Font& font, const char16_t* text, std::size_t count) {
    const FT_Pos advance = Layout(font, text, count);
    return {PixelsOf(advance), font.metrics_.height};
}

bool CharAbcWidths(Font& font, char32_t code, AbcWidths* abc) {
    if (!abc) return false;
    char16_t units[2];
    const std::size_t n = platform::EncodeUtf16(code, units);
    const int advance = PixelsOf(Layout(font, units, n));
    int left = INT32_MAX, right = INT32_MIN;
    Glyph scratch;
    for (const Placed& p : LaidOutGlyphs()) {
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
