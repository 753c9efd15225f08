// lqrx-make-chinese-fonts: the seven files it draws from an installed CJK
// face are the ones K_Open_ChineseFont reads, and the README's Chinese
// example, printed with them, arrives at the printer as the dots the tool
// drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator_checks.h"
#include "fixture.h"
#include "library_to_printer.h"
#include "render_tool.h"
#include "text/chinese_font.h"

namespace {

using namespace emutest;
using lqrxemu::Bitmap;
using namespace lqrx::chinese;

int MakeFonts(const std::vector<std::string>& args, const std::string& errors = "/dev/null") {
    lqrxtest::Tool tool(args, errors, LQRX_MAKE_CHINESE_FONTS_PATH);
    tool.CloseInput();
    return tool.Wait();
}

// The font files made once for the suite, in a folder the tool makes.
class ChineseFontTool : public LibraryToPrinter {
protected:
    static void SetUpTestSuite() {
        root_ = new std::string(lqrxtest::TempDir());
        fonts_ = new std::string(*root_ + "/share/lqrx-fonts");
        status_ = MakeFonts({*fonts_});
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(*root_, ignored);
        delete fonts_;
        delete root_;
    }

    // Glyph (lead, trail) of `font` as the tool wrote it into its file.
    static Bitmap ToolGlyph(unsigned char lead, unsigned char trail, unsigned font) {
        const Cell& cell = kCells[font];
        Bitmap b(cell.width, cell.height);
        RecordPlace place;
        if (!FindRecord(GlyphIndex(lead, trail), font, &place)) return b;
        const std::string file = lqrxtest::ReadFile(*fonts_ + "/" + kFontFiles[place.file].name);
        if (file.size() < place.offset + std::size_t(cell.record_size)) return b;
        for (int y = 0; y < cell.height; ++y)
            for (int x = 0; x < cell.width; ++x)
                b.at(x, y) = (uint8_t(file[place.offset + std::size_t(y * cell.row_bytes + x / 8)]) >> (7 - x % 8)) & 1;
        return b;
    }

    static std::string* root_;
    static std::string* fonts_;
    static int status_;
};
std::string* ChineseFontTool::root_ = nullptr;
std::string* ChineseFontTool::fonts_ = nullptr;
int ChineseFontTool::status_ = -1;

TEST_F(ChineseFontTool, WritesEveryRecordOfTheSevenFiles) {
    ASSERT_EQ(status_, 0);
    for (const FontFile& f : kFontFiles) {
        SCOPED_TRACE(f.name);
        const auto records = std::uintmax_t(f.last - f.first + 1);
        EXPECT_EQ(std::filesystem::file_size(*fonts_ + "/" + f.name), records * std::uintmax_t(kCells[f.font].record_size));
    }
    // A character of each file has ink; a code Big5 leaves empty has none.
    const struct {
        unsigned char lead, trail;
        unsigned font;
    } drawn[] = {{0xA4, 0x40, 0}, {0xC9, 0x40, 0}, {0xA1, 0x5D, 0}, {0xC6, 0xE7, 0},
                 {0xF9, 0xD5, 1}, {0xA1, 0x5D, 1}, {0xC6, 0xE7, 1}};
    for (const auto& d : drawn)
        EXPECT_GT(ToolGlyph(d.lead, d.trail, d.font).Ink(), 10) << std::hex << int(d.lead) << int(d.trail) << " font " << d.font;
    EXPECT_EQ(ToolGlyph(0xC8, 0xFE, 0).Ink(), 0);  // no character at C8FE

    // Each record is the character of its code: 一 (A440) is one flat
    // stroke across the cell, 中 (A4A4) has one that runs top to bottom.
    for (unsigned font : {0u, 1u}) {
        SCOPED_TRACE(font);
        const Bitmap one = ToolGlyph(0xA4, 0x40, font), middle = ToolGlyph(0xA4, 0xA4, font);
        int top = one.height, bottom = -1, left = one.width, right = -1, longest_column = 0;
        for (int y = 0; y < one.height; ++y)
            for (int x = 0; x < one.width; ++x)
                if (one.at(x, y)) top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
        for (int x = 0; x < middle.width; ++x) {
            int n = 0;
            for (int y = 0; y < middle.height; ++y) n += middle.at(x, y);
            longest_column = std::max(longest_column, n);
        }
        EXPECT_LE(bottom - top, 3);
        EXPECT_GE(right - left, one.width * 2 / 3);
        EXPECT_GE(longest_column, middle.height * 3 / 4);
    }
}

TEST_F(ChineseFontTool, ReadmeExamplePrintsTheCharactersTheToolDrew) {
    ASSERT_EQ(status_, 0);
    ASSERT_EQ(K_Open_ChineseFont(fonts_->c_str()), 0);
    for (unsigned font : {0u, 1u}) {
        SCOPED_TRACE(font);
        NewJob();
        ASSERT_EQ(K_Open_ChineseFont(fonts_->c_str()), 0);
        ASSERT_EQ(K_Prn_Text_Chinese(50, 50, font, "C1", "\xA4\xA4\xA4\xE5", 1), 0);  // the README's two characters
        const std::string stream = PrintLabel();
        const Received r = Receive(stream);
        EXPECT_EQ(r.notes(), "");
        const int w = kCells[font].width, h = kCells[font].height;
        Bitmap expected(2 * w, h);
        lqrxemu::Blit(expected, ToolGlyph(0xA4, 0xA4, font), 0, 0, lqrxemu::Logic::Or);
        lqrxemu::Blit(expected, ToolGlyph(0xA4, 0xE5, font), w, 0, lqrxemu::Logic::Or);
        EXPECT_GT(ToolGlyph(0xA4, 0xA4, font).Ink(), 2 * h);  // 中 and 文 have strokes
        EXPECT_GT(ToolGlyph(0xA4, 0xE5, font).Ink(), 2 * h);
        EXPECT_EQ(Around(r.image(), 50, 50, 2 * w, h), Framed(expected));
        EXPECT_EQ(r.image().Ink(), expected.Ink());

        // lqrx-render, the program, understands the stream and draws the label.
        const std::string file = *root_ + "/chinese.lqrx", out = *root_ + "/out" + std::to_string(font);
        lqrxtest::WriteFile(file, stream);
        EXPECT_EQ(lqrxtest::ExitStatus({"--out", out, file}), lqrxtest::kRenderDrawn);
        EXPECT_TRUE(std::filesystem::exists(out + "/label-0001.png"));
    }
}

TEST_F(ChineseFontTool, AFaceNotInstalledGivesWayToAChineseOne) {
    const std::string dir = *root_ + "/stand-in", errors = *root_ + "/stand-in.txt";
    ASSERT_EQ(MakeFonts({dir, "No Such Face Anywhere"}, errors), 0);
    EXPECT_NE(lqrxtest::ReadFile(errors).find("characters drawn from"), std::string::npos) << lqrxtest::ReadFile(errors);
    RecordPlace place;
    ASSERT_TRUE(FindRecord(GlyphIndex(0xA4, 0xA4), kFont24, &place));
    const std::string record = lqrxtest::ReadFile(dir + "/" + kFontFiles[place.file].name).substr(place.offset, 72);
    EXPECT_NE(record, std::string(72, '\0'));  // 中 is drawn, as a Latin face would not
}

TEST_F(ChineseFontTool, RefusesWhatItCannotDo) {
    const std::string plain_file = *root_ + "/not-a-folder";
    lqrxtest::WriteFile(plain_file, "x");
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 2},
        {{"a", "b", "c"}, 2},
        {{"--bogus", *root_ + "/x"}, 2},
        {{plain_file}, 1},                       // DIR cannot be made
        {{plain_file + "/fonts"}, 1},            // nor a folder inside a file
    };
    for (const auto& c : cases) {
        const std::string errors = *root_ + "/errors.txt";
        EXPECT_EQ(MakeFonts(c.args, errors), c.status) << ::testing::PrintToString(c.args);
        EXPECT_NE(lqrxtest::ReadFile(errors), "") << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(MakeFonts({"--help"}), 0);
}

}  // namespace
