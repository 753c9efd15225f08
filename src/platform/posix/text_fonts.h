// What the files of the text layer share: the faces chosen through
// fontconfig, the sized fonts made from them with their glyphs, and the
// libraries the layer keeps open. Only the text layer includes this; the
// rest of the library goes through platform/text_layer.h.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text_layer.h"

namespace lqrx::text {

// A glyph's coverage bitmap, kept once rendered.
struct Glyph {
    int left = 0;  // from the pen position to the first column
    int top = 0;   // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;  // width x rows, top row first
};

// The face fontconfig chose for a request (platform/text_face_choice.cpp).
struct FaceChoice {
    std::string file;
    int index = 0;
    std::string family;
    bool embolden = false;
    bool oblique = false;
    FcFontSet* fallbacks = nullptr;  // fontconfig's sorted list, fetched when first needed
    FcPattern* pattern = nullptr;    // the request, for the fallback list

    // The cache belongs to a thread: what it still holds when the thread
    // ends goes back to fontconfig with it (platform/text_face_choice.cpp).
    FaceChoice() = default;
    FaceChoice(const FaceChoice&) = delete;
    FaceChoice& operator=(const FaceChoice&) = delete;
    ~FaceChoice();
};

// A face at one size, with its metrics and the glyphs drawn so far
// (platform/text_sized_faces.cpp).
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

// The libraries and caches of the layer, one for each thread: FreeType's
// library and faces are not safe to use from two threads at once, so jobs on
// different threads each open their own. A thread's caches are released
// when it ends.
struct Library {
    FT_Library ft = nullptr;
    bool fc_ready = false;
    // Requests: "name\x1fweight\x1fitalic" to the face chosen for it.
    std::unordered_map<std::string, std::unique_ptr<FaceChoice>> choices;
    // Sized fonts: by request, size and attributes.
    std::unordered_map<std::string, std::unique_ptr<Font>> fonts;
    hb_buffer_t* buffer = nullptr;

    Library() = default;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { Release(); }
    // Closes every face and FreeType; they open again when next needed.
    void Release();
};
// The calling thread's libraries.
Library& Libraries();

// Decimal text of a number for the cache keys (std::to_string would make
// the library export a symbol of the standard library's).
std::string CacheNumber(long long value);

// FreeType, fontconfig and the shaping buffer, opened when first needed;
// false when one cannot be.
bool EnsureLibraries();
// The face for a family name, weight (1..1000) and slant; asked of
// fontconfig once per request, then cached. Its file is empty when nothing
// matched.
FaceChoice* ChooseFace(const char* name, int weight, bool italic);
// The face of the fallback list that has `code`, at the size of `font`.
Font* FallbackFont(Font& font, char32_t code);
// `lines`: bit 0 underline, bit 1 strike-out.
Font* CachedFont(FaceChoice& choice, double x_ppem, double y_ppem, int cell, int avg, int lines);

// One positioned glyph of a laid-out line.
struct Placed {
    Font* font;
    uint32_t gid;
    FT_Pos x;  // 26.6, from the line start
    FT_Pos y;  // 26.6, upward from the baseline
};

// Lays out one line: the text is split into runs of one face, one script
// and one direction, each shaped by HarfBuzz, and the runs are placed left
// to right in their visual order. Returns the total advance in 26.6; the
// glyphs are in LaidOutGlyphs() until the next layout.
FT_Pos Layout(Font& primary, const char16_t* text, std::size_t count);
const std::vector<Placed>& LaidOutGlyphs();

// Whole pixels of a 26.6 value; a line longer than an int can count (a very
// long text in a large face) saturates instead of wrapping round.
inline int PixelsOf(FT_Pos value) {
    constexpr FT_Pos kLimit = static_cast<FT_Pos>(INT32_MAX) * 64 - 64;
    return static_cast<int>((std::clamp(value, -kLimit, kLimit) + 32) >> 6);
}

}  // namespace lqrx::text
