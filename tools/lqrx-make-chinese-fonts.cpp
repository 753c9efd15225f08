// lqrx-make-chinese-fonts: draws the Big5 characters of an installed CJK face
// into the seven bitmap font files K_Open_ChineseFont reads, the 15-dot font
// (16 x 15 cells) and the 24-dot one (24 x 24 cells).
//
//   lqrx-make-chinese-fonts DIR [FACE]
//
// The files hold one record per glyph index, rows of whole bytes, the
// leftmost pixel in the high bit, 1 for black; a code the face has no glyph
// for keeps a white record.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kDefaultFace = "WenQuanYi Micro Hei";

// The layout the library reads: the files, the glyph index range each holds,
// and the cell of each font.
struct FontFile {
    const char* name;
    int font;  // 0: 15-dot, 1: 24-dot
    uint32_t first;
    uint32_t last;
};
constexpr FontFile kFiles[] = {
    {"STDFONT1.15", 0, 0x8800, 0x8C3A}, {"STDFONTS.15", 0, 0x8C3B, 0xBB25}, {"SPCFONT.15", 0, 0x8400, 0x8597},
    {"SPCFSUPP.15", 0, 0x8001, 0x816D}, {"STDFONT.24", 1, 0x8800, 0xBB25},  {"SPCFONT.24", 1, 0x8400, 0x8597},
    {"SPCFSUPP.24", 1, 0x8001, 0x816D},
};
struct Cell {
    int width, height, row_bytes, record_size;
};
constexpr Cell kCells[] = {{16, 15, 2, 30}, {24, 24, 3, 72}};

// The glyph index of a Big5 code, or -1: rows of 157 positions (trails
// 0x40..0x7E, then 0xA1..0xFE), the symbols from 0x8400, the common
// characters from 0x8800, the less common ones from 0x9D19, and the
// supplementary block (0xC6A1 up, then 0xC7 and 0xC8) from 0x8001.
int32_t GlyphIndex(unsigned lead, unsigned trail) {
    if (lead == 0xC6 && trail >= 0xA1) return static_cast<int32_t>(trail) + 0x7F60;
    int32_t base, row;
    if (lead >= 0xA1 && lead <= 0xA3) base = 0x8400, row = static_cast<int32_t>(lead) - 0xA1;
    else if (lead >= 0xA4 && lead <= 0xC6) base = 0x8800, row = static_cast<int32_t>(lead) - 0xA4;
    else if (lead >= 0xC7 && lead <= 0xC8) base = 0x805F, row = static_cast<int32_t>(lead) - 0xC7;
    else if (lead >= 0xC9 && lead <= 0xF9) base = 0x9D19, row = static_cast<int32_t>(lead) - 0xC9;
    else return -1;
    int32_t position;
    if (trail >= 0x40 && trail <= 0x7E) position = static_cast<int32_t>(trail) - 0x40;
    else if (trail >= 0xA1 && trail <= 0xFE) position = static_cast<int32_t>(trail) - 0x62;
    else return -1;
    return base + row * 157 + position;
}

// Big5 to a Unicode code point through iconv: plain Big5 first, then the
// Hong Kong superset for the codes (kana, Cyrillic) only it maps to
// characters of their own.
class Big5 {
public:
    Big5() : plain_(iconv_open("UTF-32BE", "BIG5")), hk_(iconv_open("UTF-32BE", "BIG5-HKSCS")) {}
    ~Big5() {
        if (plain_ != reinterpret_cast<iconv_t>(-1)) iconv_close(plain_);
        if (hk_ != reinterpret_cast<iconv_t>(-1)) iconv_close(hk_);
    }
    Big5(const Big5&) = delete;
    Big5& operator=(const Big5&) = delete;
    bool ok() const { return plain_ != reinterpret_cast<iconv_t>(-1); }
    std::optional<char32_t> Decode(unsigned lead, unsigned trail) const {
        // Plain Big5 gives the kana and other supplementary codes as private
        // use characters, which no face draws.
        const auto c = Through(plain_, lead, trail);
        if (c && !(*c >= 0xE000 && *c <= 0xF8FF)) return c;
        return Through(hk_, lead, trail);
    }

private:
    static std::optional<char32_t> Through(iconv_t cd, unsigned lead, unsigned trail) {
        if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        unsigned char out[8];
        char* ip = in;
        char* op = reinterpret_cast<char*>(out);
        std::size_t il = 2, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // The Hong Kong converter holds a character back until it knows no
        // combining one follows; the flush lets it go.
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return std::nullopt;
        if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1) || ol != 4) return std::nullopt;
        return static_cast<char32_t>(out[0] << 24 | out[1] << 16 | out[2] << 8 | out[3]);
    }
    iconv_t plain_, hk_;
};

// The face fontconfig chooses for a name: its file, index in the file and
// family.
bool FindFace(const std::string& name, std::string* file, int* index, std::string* family) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (!pattern) return false;
    // Where the named face is missing, a traditional Chinese one stands in
    // rather than the default Latin face.
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-tw"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    FcChar8* fam = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (found) {
        *file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
        if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch) *family = reinterpret_cast<const char*>(fam);
    }
    FcPatternDestroy(match);
    return found;
}

// Draws character c into a record of `cell`, the em square on the cell's
// rows, the advance centred across the cell. False when the face has no glyph for c.
bool DrawGlyph(FT_Face face, const Cell& cell, char32_t c, unsigned char* record) {
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    if (glyph == 0) return false;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return false;
    // The em square fills the cell's rows, its bottom 0.12 em below the
    // baseline as CJK faces design their ideographs (the face's own ascent
    // and descent carry line spacing and would push the ideographs up).
    const long baseline = (cell.height * 88 + 50) / 100;
    const long advance = slot->advance.x >> 6;
    const long left = (cell.width - advance) / 2 + slot->bitmap_left;
    const long top = baseline - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const long y = top + static_cast<long>(row);
        if (y < 0 || y >= cell.height) continue;
        const unsigned char* src = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            if (!(src[col / 8] & (0x80 >> (col % 8)))) continue;
            const long x = left + static_cast<long>(col);
            if (x < 0 || x >= cell.width) continue;
            record[y * cell.row_bytes + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
    }
    return true;
}

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: lqrx-make-chinese-fonts DIR [FACE]\n"
                 "Draws the Big5 characters of FACE (default \"%s\", chosen through fontconfig)\n"
                 "into the seven bitmap font files K_Open_ChineseFont(DIR) reads: STDFONT1.15,\n"
                 "STDFONTS.15, SPCFONT.15, SPCFSUPP.15 (16 x 15 cells) and STDFONT.24, SPCFONT.24,\n"
                 "SPCFSUPP.24 (24 x 24 cells). DIR is made when missing.\n"
                 "  --help     this text\n"
                 "  --version  the version\n"
                 "Exit status: 0 the files are written, 1 a face or file failed, 2 a usage error.\n",
                 kDefaultFace);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            Usage(stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("lqrx-make-chinese-fonts %s\n", LQRX_TOOL_VERSION);
            return 0;
        }
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "lqrx-make-chinese-fonts: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
        args.push_back(a);
    }
    if (args.empty() || args.size() > 2) {
        Usage(stderr);
        return 2;
    }
    const std::string dir = args[0];
    const std::string face_name = args.size() > 1 ? args[1] : kDefaultFace;

    std::string face_file, family;
    int face_index = 0;
    if (!FindFace(face_name, &face_file, &face_index, &family)) {
        std::fprintf(stderr, "lqrx-make-chinese-fonts: fontconfig finds no face for \"%s\"\n", face_name.c_str());
        return 1;
    }
    // FreeType's library and the face, given back on every way out.
    struct FreeType {
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        ~FreeType() {
            if (face) FT_Done_Face(face);
            if (library) FT_Done_FreeType(library);
        }
    } ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        std::fprintf(stderr, "lqrx-make-chinese-fonts: FreeType does not start\n");
        return 1;
    }
    if (FT_New_Face(ft.library, face_file.c_str(), face_index, &ft.face) != 0) {
        std::fprintf(stderr, "lqrx-make-chinese-fonts: cannot read the face %s\n", face_file.c_str());
        return 1;
    }
    FT_Face face = ft.face;
    Big5 big5;
    if (!big5.ok()) {
        std::fprintf(stderr, "lqrx-make-chinese-fonts: iconv has no BIG5: %s\n", std::strerror(errno));
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "lqrx-make-chinese-fonts: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }

    // Each font's records, index by index, drawn at the font's size.
    int drawn = 0, missing = 0;
    std::vector<unsigned char> records[2];
    for (int font = 0; font < 2; ++font) {
        const Cell& cell = kCells[font];
        records[font].assign(static_cast<std::size_t>(0x10000) * static_cast<std::size_t>(cell.record_size), 0);
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(cell.height)) != 0) {
            std::fprintf(stderr, "lqrx-make-chinese-fonts: the face has no %d-dot size\n", cell.height);
            return 1;
        }
        for (unsigned lead = 0xA1; lead <= 0xF9; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                const int32_t index = GlyphIndex(lead, trail);
                if (index < 0) continue;
                const auto c = big5.Decode(lead, trail);
                if (!c) continue;
                unsigned char* record = records[font].data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(cell.record_size);
                if (DrawGlyph(face, cell, *c, record)) ++drawn;
                else ++missing;
            }
    }

    // Each file is written beside its place and then renamed into it, so a
    // file of the folder is either the earlier one or the whole new one.
    for (const FontFile& f : kFiles) {
        const Cell& cell = kCells[f.font];
        const std::string path = dir + "/" + f.name, part = path + ".part";
        std::FILE* out = std::fopen(part.c_str(), "wb");
        const std::size_t bytes = (f.last - f.first + 1) * static_cast<std::size_t>(cell.record_size);
        const unsigned char* from = records[f.font].data() + f.first * static_cast<std::size_t>(cell.record_size);
        const bool written = out && std::fwrite(from, 1, bytes, out) == bytes;
        if (!out || std::fclose(out) != 0 || !written || std::rename(part.c_str(), path.c_str()) != 0) {
            std::fprintf(stderr, "lqrx-make-chinese-fonts: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            std::remove(part.c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "lqrx-make-chinese-fonts: %d characters drawn from %s (%s) into %s; %d codes the face lacks stay white\n",
                 drawn / 2, family.c_str(), face_file.c_str(), dir.c_str(), missing / 2);
    return 0;
}
