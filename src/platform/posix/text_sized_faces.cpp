// Sized faces and their metrics: a face opened at the size a request asks
// for, its design metrics read once, the fonts cached, and the glyphs
// rendered once each.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "platform/posix/text_fonts.h"
#include "platform/text_layer.h"

namespace lqrx::text {

namespace {

// Opens font files at a requested pixel size, works out their cell metrics and renders their
// glyphs on demand. OpenFont chooses a face, turns the requested height and width into pixels per
// em, and passes them to CachedFont, which calls LoadFont only for a key it has not seen.
// RenderGlyph then fills each font's own glyph map. Everything hangs off one Library per thread,
// so a Font must stay on the thread that opened it. Font pointers last until Release, or until an
// OpenFont call finds the cache full and empties it.
thread_local Library t_libraries;

// Glyph bitmaps larger than this are drawn but not kept.
constexpr std::size_t kMaxCachedGlyphBytes = 256 * 256;
// Sized fonts kept before the cache starts afresh.
constexpr std::size_t kMaxFonts = 48;

// A fixed-width face returns before the OS/2 class is looked at. Otherwise the high byte of
// sFamilyClass decides: 0x0805 gives 8, the swiss family. FreeType marks an absent OS/2 table with
// version 0xFFFF.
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
    if (choice.file.empty() || FT_New_Face(Libraries().ft, choice.file.c_str(), choice.index, &face) != 0) return nullptr;
    auto font = std::make_unique<Font>();
    // The font owns the face from here on, so each early return below closes it through ~Font.
    font->face_ = face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;
    // The size is kept in 64ths of a pixel: 13.5 becomes 864. The minimum of 1 matters because
    // FreeType reads a zero size as "same as the other axis".
    font->x_ppem26_ = std::max<FT_F26Dot6>(1, static_cast<FT_F26Dot6>(std::lround(x_ppem * 64)));
    font->y_ppem26_ = std::max<FT_F26Dot6>(1, static_cast<FT_F26Dot6>(std::lround(y_ppem * 64)));
    // At 72 dpi a point is a pixel, so the 26.6 values are pixel sizes.
    if (FT_Set_Char_Size(face, font->x_ppem26_, font->y_ppem26_, 72, 72) != 0) return nullptr;
    // HarfBuzz takes its scale from the face's current size, so this must follow FT_Set_Char_Size.
    // It holds its own reference to the face, which ~Font drops before closing the face.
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
    // With a given cell height the descent is what the ascent leaves, so the sum meets the cell
    // exactly: cell 20 and ascent 16 give 4. Rounding both separately could miss by a pixel. An
    // ascent taller than the cell leaves descent 0, and the height then exceeds the cell.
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
        // Rounded to whole pixels, so that the overhang equals what Layout adds to each non-zero
        // advance. At 40 pixels per em, 2560 / 24 = 106 becomes 128, two pixels; at 16 the minimum
        // of 64 gives one.
        font->embolden_ = (font->embolden_ + 32) & ~FT_Pos{63};
        m.overhang = static_cast<int>(font->embolden_ >> 6);
        m.synthetic_bold = true;
    }
    font->oblique_ = choice.oblique;
    m.synthetic_italic = choice.oblique;

    // Underline: FreeType gives the centre of the stroke; strike-out: the
    // OS/2 top of the stroke above the baseline.
    double under_size = face->underline_thickness > 0 ? face->underline_thickness : upem / 20.0;
    // Without a stroke thickness in the face, the line is a twentieth of the em thick and a tenth
    // below the baseline.
    double under_pos = face->underline_thickness > 0 ? face->underline_position : -upem / 10.0;
    font->underline_size_ = std::max(1, static_cast<int>(std::lround(under_size * yscale)));
    // Positions count upward from the baseline and rows downward from the cell top, hence the
    // subtraction: ascent 16, position -2 and size 1 give row 18.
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

// Keyed by file and index rather than family name, so requests that resolve to the same face, size
// and style share one font. The separators keep neighbouring numbers apart: 1 and 23 must not read
// like 12 and 3.
std::string FontKey(const FaceChoice& choice, long long x26, long long y26, int cell, int avg, int lines) {
    std::string key = choice.file;
    key += '\x1f';
    key += CacheNumber(choice.index);
    key += '\x1f';
    key += CacheNumber(x26);
    key += '\x1f';
    key += CacheNumber(y26);
    key += '\x1f';
    key += CacheNumber(cell);
    key += '\x1f';
    key += CacheNumber(avg);
    key += choice.embolden ? "b" : "-";
    key += choice.oblique ? "i" : "-";
    key += static_cast<char>('0' + lines);
    return key;
}

}  // namespace

Library& Libraries() { return t_libraries; }

// `lines`: bit 0 underline, bit 1 strike-out.
Font* CachedFont(FaceChoice& choice, double x_ppem, double y_ppem, int cell, int avg, int lines) {
    const long long x26 = std::llround(x_ppem * 64);
    const long long y26 = std::llround(y_ppem * 64);
    std::string key = FontKey(choice, x26, y26, cell, avg, lines);
    Library& libraries = Libraries();
    auto found = libraries.fonts.find(key);
    if (found != libraries.fonts.end()) return found->second.get();
    std::unique_ptr<Font> font = LoadFont(choice, x_ppem, y_ppem, cell, avg);
    if (!font) return nullptr;
    // The font keeps this address for its fallback look-ups, so the choice must outlive it.
    font->choice_ = &choice;
    font->underline_ = (lines & 1) != 0;
    font->strike_out_ = (lines & 2) != 0;
    Font* raw = font.get();
    libraries.fonts.emplace(std::move(key), std::move(font));
    return raw;
}

// A glyph that fails to load or render is stored empty and not tried again. Pointers into the map
// stay valid as it grows; one to `scratch` lasts only until the caller reuses it.
const Glyph* Font::RenderGlyph(uint32_t gid, Glyph& scratch) {
    auto found = glyphs_.find(gid);
    if (found != glyphs_.end()) return &found->second;
    Glyph glyph;
    // Embedded bitmaps are refused because the shear and emboldening below work on outlines only.
    if (FT_Load_Glyph(face_, gid, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) == 0) {
        FT_GlyphSlot slot = face_->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (oblique_) {
                // 0x366A / 0x10000 is about 0.21, so a point 10 pixels above the baseline moves
                // about 2 pixels right.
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
            // The slot's bitmap is overwritten by the next load, so it is copied. Its pitch may
            // differ from the width, hence row by row.
            for (int j = 0; j < glyph.rows; ++j)
                std::memcpy(glyph.coverage.data() + static_cast<std::size_t>(j) * glyph.width,
                            bm.buffer + static_cast<std::ptrdiff_t>(j) * bm.pitch, static_cast<std::size_t>(glyph.width));
        }
    }
    // A 256 x 256 glyph is still kept; 300 x 220, at 66000 bytes, goes to `scratch`.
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
    Library& libraries = Libraries();
    // Checked only here, not in CachedFont, because a layout that adds fallback fonts still holds
    // pointers to others. The choices stay, so fontconfig is not asked again.
    if (libraries.fonts.size() >= kMaxFonts) {
        libraries.fonts.clear();  // fallback pointers inside fonts go with them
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
        // Any size will do, since the values read below are in design units.
        for (auto& [key, font] : libraries.fonts)
            if (font->choice_ == choice) {
                any = font.get();
                break;
            }
        FT_Face face = any ? any->face_ : nullptr;
        if (!face) {
            if (FT_New_Face(libraries.ft, choice->file.c_str(), choice->index, &probe) != 0) return nullptr;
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
        // Only a probe is closed; a borrowed face belongs to its font.
        if (probe) FT_Done_Face(probe);
    }
    int cell = 0;
    double y_ppem;
    if (request.height > 0) {
        cell = request.height;
        // A positive height is the whole cell: 20 pixels with 2048 em units and 2288 cell units
        // gives about 17.9 pixels per em. A negative one is the em itself, so -16 gives 16 and
        // `cell` stays 0.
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
        // A width stretches only the horizontal size: average width 8 with 2048 em units and 1024
        // average units gives 16 pixels per em.
        x_ppem = avg * units_em / units_avg;
        if (x_ppem > kMaxFontPixels * 4.0) return nullptr;
    }
    return CachedFont(*choice, x_ppem, y_ppem, cell, avg, (request.underline ? 1 : 0) | (request.strike_out ? 2 : 0));
}

const FontMetrics& Metrics(const Font& font) { return font.metrics_; }

void Library::Release() {
    // Fonts go first: closing FreeType would free their faces, and ~Font would then close them a
    // second time. fc_ready is kept, as fontconfig stays open for the process.
    fonts.clear();
    choices.clear();
    if (buffer) hb_buffer_destroy(buffer);
    buffer = nullptr;
    if (ft) FT_Done_FreeType(ft);
    ft = nullptr;
}

// The calling thread's faces; other threads keep theirs.
void ReleaseFonts() { Libraries().Release(); }

}  // namespace lqrx::text
