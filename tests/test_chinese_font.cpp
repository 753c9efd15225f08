// Chinese bitmap-font text: the glyph index of a double-byte code, the font
// files, the drawing downloaded as a graphic.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "chinese_font_files.h"
#include "fixture.h"
#include "frame/job_state.h"
#include "pictures.h"
#include "text/chinese_font.h"

using lqrx::Job;
using lqrx::chinese::FindRecord;
using lqrx::chinese::GlyphIndex;
using lqrx::chinese::kFontFiles;
using lqrx::chinese::kNoGlyph;
using lqrx::chinese::RecordPlace;
using lqrxtest::Message;
using namespace chinesetest;

namespace {

// Counts the slots that hold an open file. Files are opened in slot order, so after a failure the
// count equals the slot that failed.
int OpenCount() {
    int n = 0;
    for (std::FILE* f : Job().ChineseFonts) n += f != nullptr;
    return n;
}

TEST(ChineseGlyphIndex, LeadAndTrailBytes) {
    struct Row {
        // A lead byte has 157 trail positions: 0x40 to 0x7E give 0 to 62, and 0xA1 to 0xFE give 63
        // to 156. So 0xA4 0xA1 is 0x8800 + 63 = 0x883F, and 0xA5 0x40 is 0x8800 + 157 = 0x889D.
        unsigned char lead, trail;
        // Lead 0xC6 is split: up to trail 0x7E it belongs to the range from 0x8800, which 0xC9
        // 0x40 continues at 0x9D19; from 0xA1 on it starts a range at 0x8001. There even trail
        // 0xFF gives an index, 0x8001 + 94 = 0x805F, the same as 0xC7 0x40.
        int32_t index;
    } rows[] = {
        /* 0 */ {0xA4, 0x40, 0x8800},
        /* 1 */ {0xA4, 0xA1, 0x883F},
        /* 2 */ {0xA5, 0x40, 0x889D},
        /* 3 */ {0xC9, 0x40, 0x9D19},
        /* 4 */ {0xC6, 0xA1, 0x8001},
        /* 5 */ {0xC6, 0x7E, 0x9D18},
        /* 6 */ {0xA1, 0x40, 0x8400},
        /* 7 */ {0xA3, 0xFE, 0x8400 + 2 * 157 + 156},
        /* 8 */ {0xC7, 0x40, 0x805F},
        /* 9 */ {0xC8, 0xFE, 0x805F + 157 + 156},
        /* 10 */ {0xF9, 0xFE, 0xBB25},
        /* 11 */ {0xC6, 0xFF, 0x805F},
        /* 12 */ {0x41, 0x40, kNoGlyph},
        /* 13 */ {0xA4, 0x80, kNoGlyph},
        /* 14 */ {0xA4, 0x3F, kNoGlyph},
        /* 15 */ {0xA4, 0x7F, kNoGlyph},
        /* 16 */ {0xA4, 0xA0, kNoGlyph},
        /* 17 */ {0xA4, 0xFF, kNoGlyph},
        /* 18 */ {0xA0, 0x40, kNoGlyph},
        /* 19 */ {0xFA, 0x40, kNoGlyph},
        /* 20 */ {0xC6, 0x00, kNoGlyph},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(GlyphIndex(rows[i].lead, rows[i].trail), rows[i].index) << i;
}

TEST(ChineseGlyphIndex, RecordPlaces) {
    struct Row {
        int32_t index;
        // Font 0 is the 15-dot font with records of 30 bytes, 15 rows of two bytes. Font 1 is the
        // 24-dot font with 72 bytes, 24 rows of three bytes.
        unsigned font;
        // Slots 0 to 3 belong to font 0 and 4 to 6 to font 1. Font 0 splits the range from 0x8800
        // over two files at 0x8C3B; font 1 keeps it in one.
        int file;  // -1: no file of the font holds it
        // The offset counts from the first index of the file: 0x816D in slot 3 is record 0x816D -
        // 0x8001 = 0x16C, at 364 * 30 = 10920. That is the last record of the range, so an index
        // such as 0x8198, which GlyphIndex gives for 0xC8 0xFE, has no record.
        uint32_t offset;
    } rows[] = {
        /* 0 */ {0x8800, 0, 0, 0},
        /* 1 */ {0x8800, 1, 4, 0},
        /* 2 */ {0x9D19, 0, 1, (0x9D19 - 0x8C3B) * 30},
        /* 3 */ {0x9D19, 1, 4, (0x9D19 - 0x8800) * 72},
        /* 4 */ {0x8001, 0, 3, 0},
        /* 5 */ {0x8001, 1, 6, 0},
        /* 6 */ {0x8400, 0, 2, 0},
        /* 7 */ {0x8400, 1, 5, 0},
        /* 8 */ {0x8C3A, 0, 0, (0x8C3A - 0x8800) * 30},
        /* 9 */ {0x8C3B, 0, 1, 0},
        /* 10 */ {0xBB25, 1, 4, (0xBB25 - 0x8800) * 72},
        /* 11 */ {0x816D, 0, 3, 0x16C * 30},
        /* 12 */ {0x816E, 0, -1, 0},
        /* 13 */ {0x8598, 1, -1, 0},
        /* 14 */ {0xBB26, 0, -1, 0},
        /* 15 */ {0x8000, 1, -1, 0},
        /* 16 */ {kNoGlyph, 0, -1, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        RecordPlace place{-1, 0};
        const bool found = FindRecord(rows[i].index, rows[i].font, &place);
        EXPECT_EQ(found, rows[i].file >= 0) << i;
        // The place is meaningful only when a record was found.
        if (!found) continue;
        EXPECT_EQ(place.file, rows[i].file) << i;
        EXPECT_EQ(place.offset, rows[i].offset) << i;
    }
}

// A font directory shared by the tests of the drawing (the full set is 1.5 MB).
class ChineseText : public lqrxtest::LqrxTest {
protected:
    // Runs once for the suite, so the large files are written a single time. The tests only read
    // this directory; those that need other files make their own under dir.
    static void SetUpTestSuite() {
        fonts_ = new std::string(lqrxtest::TempDir());
        WriteFontFiles(*fonts_);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        // The overload with an error code does not throw, so a directory that cannot be removed
        // does not end the test program.
        std::filesystem::remove_all(*fonts_, ignored);
        delete fonts_;
    }
    // The base set-up comes first, then a job is opened. A newly opened job has no font files, so
    // each test that draws must call K_Open_ChineseFont itself.
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }

    // The graphic that the last call downloaded: the records before the image
    // and the decoded image.
    struct Download {
        std::string head;
        pictures::Pcx image;
    };
    // Expects the download at the very start of the job buffer and hands everything after the head
    // to the PCX decoder. A test that draws more than once must therefore set JobBuffer.length to
    // 0 in between. The memory letter is A for mem_mode 1 and B for 2.
    std::optional<Download> LastDownload(const std::string& name, char memory = 'A') {
        const std::string job(reinterpret_cast<const char*>(Job().JobBuffer.block), Job().JobBuffer.length);
        const std::string head = std::string("\x02x") + memory + "G" + name + "\r\n\x02I" + memory + "P" + name + "\r";
        // A job shorter than the head also compares unequal, so the substr below never starts past
        // the end.
        if (job.compare(0, head.size(), head) != 0) return std::nullopt;
        auto pcx = pictures::DecodePcx(job.substr(head.size()));
        if (!pcx) return std::nullopt;
        return Download{head, *pcx};
    }

    // A clear bit is black and the leftmost pixel is the highest bit. Pixel x = 10 is in byte 1,
    // shifted right by 7 - 2 = 5.
    static bool Black(const pictures::Pcx& pcx, int x, int y) {
        return !((static_cast<unsigned char>(pcx.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x / 8)]) >>
                  (7 - x % 8)) & 1);
    }

    // Compares the image with the cells that the glyphs (kNoGlyph: white)
    // must give; returns the first pixel that differs as text.
    static std::string CompareCells(const pictures::Pcx& pcx, unsigned font, const std::vector<int32_t>& glyphs) {
        for (int y = 0; y < pcx.height; ++y)
            for (int x = 0; x < pcx.width; ++x) {
                // The cell follows from the column: in the 16-pixel cells of font 0, x = 20 is
                // column 4 of cell 1.
                const std::size_t k = static_cast<std::size_t>(x / kCellWidth[font]);
                // Pixels stay expected white for a missing glyph and for cells beyond the list, so
                // stray ink there is reported too.
                bool expected = false;
                if (k < glyphs.size() && glyphs[k] != kNoGlyph)
                    expected = RecordPixel(GlyphRecord(static_cast<uint32_t>(glyphs[k]), font), font,
                                           x % kCellWidth[font], y);
                if (Black(pcx, x, y) != expected)
                    return "cell " + std::to_string(k) + " pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                           ")";
            }
        // Empty means that all pixels matched. The callers compare with "" so that a failure
        // prints the cell and pixel.
        return "";
    }

    static std::string* fonts_;
};
std::string* ChineseText::fonts_ = nullptr;

TEST_F(ChineseText, CellsShowTheRecordsOfTheirGlyphsInBothFonts) {
    ASSERT_EQ(K_Open_ChineseFont(fonts_->c_str()), 0);
    // The examples, and two pairs without a glyph (lead "A", trail 0x80).
    const std::string text = "\xA4\x40\xA4\xA1\xA5\x40\xC9\x40\xC6\xA1\xC6\x7E\xA1\x40" "AB" "\xA4\x80";
    const std::vector<int32_t> glyphs = {0x8800, 0x883F, 0x889D, 0x9D19, 0x8001, 0x9D18, 0x8400, kNoGlyph, kNoGlyph};
    for (unsigned font : {0u, 1u}) {
        SCOPED_TRACE(font);
        // Empties the job buffer so that LastDownload finds the second picture at its start. The
        // field records are left and add up.
        Job().JobBuffer.length = 0;
        ASSERT_EQ(K_Prn_Text_Chinese(10, 20, font, "C1", text.c_str(), 1), 0);
        auto download = LastDownload("C1");
        ASSERT_TRUE(download);
        // The 18 bytes of text make 9 pairs. Font 0 counts 8 pixels a byte, 144 in all; font 1
        // counts 24 a pair, 216 in all.
        EXPECT_EQ(download->image.width, font == 0 ? 18 * 8 : 9 * 24);
        EXPECT_EQ(download->image.height, kCellHeight[font]);
        EXPECT_EQ(CompareCells(download->image, font, glyphs), "");
    }
    EXPECT_TRUE(messages.empty());
    K_Print_Out(1, 1, 1, 1);
    const std::string label = LastWrite();
    // Both calls left a field record, hence the line appears twice. It holds y before x, each with
    // four digits: 0020 for 20, then 0010 for 10.
    EXPECT_NE(label.find("D11\r\n1Y1100000200010C1\r\n1Y1100000200010C1\r\n^01\r\n"), std::string::npos);
}

TEST_F(ChineseText, SurfaceSizesAndCellPositions) {
    ASSERT_EQ(K_Open_ChineseFont(fonts_->c_str()), 0);
    struct Row {
        unsigned font;
        std::string text;
        // In font 0 the width is 8 times the number of bytes, so three bytes give 24 pixels: one
        // full cell and half of the next. In font 1 an odd last byte adds nothing, so three bytes
        // stay at 24.
        int width, height;
        std::vector<int32_t> glyphs;
    } rows[] = {
        /* 0 */ {0, "\xA4\x40\xA5\x40", 32, 15, {0x8800, 0x889D}},
        /* 1 */ {1, "\xA4\x40\xA5\x40", 48, 24, {0x8800, 0x889D}},
        // Three bytes: the last pairs with the terminating zero (no glyph).
        // In the 24-dot font the second cell lies wholly outside.
        /* 2 */ {1, "\xA4\x40\xA5", 24, 24, {0x8800}},
        /* 3 */ {0, "\xA4\x40\xA5", 24, 15, {0x8800, kNoGlyph}},
        // In the 15-dot font the second cell is cut after 8 columns.
        /* 4 */ {0, "\xA4\x40\xA1\x40\xA5", 40, 15, {0x8800, 0x8400, kNoGlyph}},
        /* 5 */ {0, "\xA4\x40\xC9", 24, 15, {0x8800, kNoGlyph}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // LastDownload reads from the start of the buffer, so the previous row's picture has to
        // go.
        Job().JobBuffer.length = 0;
        ASSERT_EQ(K_Prn_Text_Chinese(0, 0, rows[i].font, "G", rows[i].text.c_str(), 2), 0) << i;
        auto download = LastDownload("G", 'B');
        ASSERT_TRUE(download) << i;
        EXPECT_EQ(download->image.width, rows[i].width) << i;
        EXPECT_EQ(download->image.height, rows[i].height) << i;
        EXPECT_EQ(CompareCells(download->image, rows[i].font, rows[i].glyphs), "") << i;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(ChineseText, RecordsAndTrace) {
    ASSERT_EQ(K_Open_ChineseFont(fonts_->c_str()), 0);
    // Switched on after the fonts are opened; otherwise the trace of K_Open_ChineseFont would
    // precede the expected text.
    EnableCommandLog();
    ASSERT_EQ(K_Prn_Text_Chinese(50, 120, 0, "T1", "\xA4\x40", 1), 0);
    auto download = LastDownload("T1");
    ASSERT_TRUE(download);
    EXPECT_BYTES(download->head, "\x02xAGT1\r\n\x02IAPT1\r");
    // The field record refers to the downloaded graphic by name, with 0120 for y ahead of 0050 for
    // x.
    EXPECT_BYTES(std::string(reinterpret_cast<const char*>(Job().FieldBuffer.block), Job().FieldBuffer.length),
                 "1Y1100001200050T1\r\n");
    EXPECT_BYTES(CommandLog(), "K_Prn_Text_Chinese()\r\n\tx: 50\r\n\ty: 120\r\n\tfonttype: 0\r\n\tid_name: T1\r\n"
                               "\tdata: \xA4\x40\r\n\tmem_mode: 1\r\n");
}

TEST_F(ChineseText, RefusedArgumentsAppendNothing) {
    ASSERT_EQ(K_Open_ChineseFont(fonts_->c_str()), 0);
    struct Row {
        // 10000 is refused for either coordinate because the field record has four digits for
        // each.
        int x, y;
        unsigned fonttype;
        const char* id_name;
        const char* data;
        int mem_mode;
    } rows[] = {
        /* 0 */ {-1, 0, 0, "G", "\xA4\x40", 1},
        /* 1 */ {0, -1, 0, "G", "\xA4\x40", 1},
        /* 2 */ {0, 0, 2, "G", "\xA4\x40", 1},
        /* 3 */ {0, 0, 0, "G", "\xA4\x40", 0},
        /* 4 */ {0, 0, 0, "G", "\xA4\x40", 3},
        /* 5 */ {0, 0, 0, nullptr, "\xA4\x40", 1},
        /* 6 */ {0, 0, 0, "G", nullptr, 1},
        /* 7 */ {10000, 0, 0, "G", "\xA4\x40", 1},
        /* 8 */ {0, 10000, 0, "G", "\xA4\x40", 1},
        // No pixel to draw: no text, or one byte in the 24-dot font.
        /* 9 */ {0, 0, 0, "G", "", 1},
        /* 10 */ {0, 0, 1, "G", "\xA4", 1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        messages.clear();
        const Row& r = rows[i];
        // All the refused arguments share one code and one message.
        EXPECT_EQ(K_Prn_Text_Chinese(r.x, r.y, r.fonttype, r.id_name, r.data, r.mem_mode), 2401) << i;
        EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Prn_Text_Chinese()", "The argument is error.", 2}})) << i;
    }
    // Checked after the whole table: a refusal must come before anything is appended, or the label
    // would keep half a graphic.
    EXPECT_EQ(Job().JobBuffer.length, 0u);
    EXPECT_EQ(Job().FieldBuffer.length, 0u);
    // The widest picture a surface holds, and one byte more.
    EXPECT_EQ(K_Prn_Text_Chinese(0, 0, 0, "G", std::string(4095, 'A').c_str(), 1), 0);
    // The accepted call has filled both buffers; they are emptied so that the next check shows
    // what the refused call adds.
    Job().JobBuffer.length = 0;
    Job().FieldBuffer.length = 0;
    EXPECT_EQ(K_Prn_Text_Chinese(0, 0, 0, "G", std::string(4096, 'A').c_str(), 1), 2401);
    EXPECT_EQ(Job().JobBuffer.length, 0u);
    // Without a job.
    K_ClosePrn();
    // Valid arguments without an open job give the same code as wrong ones.
    EXPECT_EQ(K_Prn_Text_Chinese(0, 0, 0, "G", "\xA4\x40", 1), 2401);
}

TEST_F(ChineseText, TextNeedsAllSevenFiles) {
    // Before K_Open_ChineseFont.
    EXPECT_EQ(K_Prn_Text_Chinese(0, 0, 0, "G", "\xA4\x40", 1), 3010);
    EXPECT_EQ(messages, (std::vector<Message>{{401, "On_DrawEtFont()", "The font file is error.", 2}}));
    EXPECT_EQ(Job().JobBuffer.length, 0u);
    EXPECT_EQ(Job().FieldBuffer.length, 0u);
}

TEST_F(ChineseText, NoReferenceDevice) {
    ASSERT_EQ(K_Open_ChineseFont(fonts_->c_str()), 0);
    // Armed after the fonts are open, so the failure meets the drawing call, whose reference
    // device is then not created.
    lqrx::testing::FailAllocations(1);
    EXPECT_EQ(K_Prn_Text_Chinese(0, 0, 0, "G", "\xA4\x40", 1), 3000);
    EXPECT_EQ(messages,
              (std::vector<Message>{{400, "On_CreatePrinterDC()", "The default printer DC is created failed.", 2}}));
    // The drawing comes before the output, so a failure leaves neither a graphic nor a field
    // record that names a missing one.
    EXPECT_EQ(Job().JobBuffer.length, 0u);
    EXPECT_EQ(Job().FieldBuffer.length, 0u);
}

TEST_F(ChineseText, EachMissingFileHasItsCode) {
    for (int missing = 0; missing < 7; ++missing) {
        SCOPED_TRACE(kFontFiles[missing].name);
        const std::string partial = dir + "/set" + std::to_string(missing);
        std::filesystem::create_directory(partial);
        // The files that exist are empty: opening does not depend on their content.
        for (int slot = 0; slot < 7; ++slot)
            if (slot != missing) lqrxtest::WriteFile(partial + "/" + kFontFiles[slot].name, "");
        OpenJob();
        // The code is 2262 plus the slot of the first file that does not open, so a missing slot 3
        // gives 2265.
        EXPECT_EQ(K_Open_ChineseFont(partial.c_str()), 2262 + missing);
        EXPECT_EQ(messages, (std::vector<Message>{{103, "K_Open_ChineseFont()", "File open failed.", 2}}));
        // The files before the missing one stay open.
        for (int slot = 0; slot < 7; ++slot) EXPECT_EQ(Job().ChineseFonts[slot] != nullptr, slot < missing) << slot;
        messages.clear();
        // Some files being open is not enough: text is refused until the whole set has been
        // opened.
        EXPECT_EQ(K_Prn_Text_Chinese(0, 0, 1, "G", "\xA4\x40", 1), 3010);
    }
}

TEST_F(ChineseText, OnlyRegularFilesAreFontFiles) {
    // A directory or a FIFO in a font file's place does not open (and the
    // FIFO does not block the call); nor does anything open when memory for
    // the file names runs out. (Windows has no FIFO in a folder: a directory
    // stands in its place there.)
    struct Row {
        int slot;
        // Opening a FIFO for reading normally waits for a writer, so a plain open would hang the
        // test at slot 4.
        bool fifo;
    } rows[] = {/* 0 */ {0, false}, /* 1 */ {4, true}, /* 2 */ {6, false}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::string set = dir + "/odd" + std::to_string(i);
        std::filesystem::create_directory(set);
        for (int slot = 0; slot < 7; ++slot) {
            const std::string path = set + "/" + kFontFiles[slot].name;
            if (slot != rows[i].slot)
                lqrxtest::WriteFile(path, "");
#if !defined(_WIN32)
            else if (rows[i].fifo)
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << i;
#endif
            else
                std::filesystem::create_directory(path);
        }
        OpenJob();
        messages.clear();
        EXPECT_EQ(K_Open_ChineseFont(set.c_str()), 2262 + rows[i].slot) << i;
        EXPECT_EQ(messages, (std::vector<Message>{{103, "K_Open_ChineseFont()", "File open failed.", 2}})) << i;
        // The slots before the odd one are open, and opening stops there.
        EXPECT_EQ(OpenCount(), rows[i].slot) << i;
    }
    OpenJob();
    messages.clear();
    // Armed after OpenJob, so that the failure falls into K_Open_ChineseFont.
    lqrx::testing::FailAllocations(1);
    // Running out of memory gives the code of the first file, the same as if that file were
    // missing. Only the message tells them apart, 102 in place of 103.
    EXPECT_EQ(K_Open_ChineseFont(fonts_->c_str()), 2262);
    EXPECT_EQ(MessageIds(), (std::vector<int>{102}));
    EXPECT_EQ(OpenCount(), 0);
}

TEST_F(ChineseText, ShortFilesShowWhiteWhereBytesAreMissing) {
    // STDFONT1.15 ends in the middle of the record of 0x8801 (after 7 of its
    // rows and 1 byte); the other files are empty.
    const std::string short_set = dir + "/short";
    std::filesystem::create_directory(short_set);
    for (int slot = 0; slot < 7; ++slot) lqrxtest::WriteFile(short_set + "/" + kFontFiles[slot].name, "");
    const std::string whole = GlyphRecord(0x8800, 0), part = GlyphRecord(0x8801, 0);
    // The file has 30 + 15 = 45 bytes, so the second record lacks its last 15.
    lqrxtest::WriteFile(short_set + "/STDFONT1.15", whole + part.substr(0, 15));
    ASSERT_EQ(K_Open_ChineseFont(short_set.c_str()), 0);
    // The codes stand for 0x8800, 0x8801, 0x8802 and 0x8800 again: whole, cut, absent, and whole
    // once more.
    ASSERT_EQ(K_Prn_Text_Chinese(0, 0, 0, "G", "\xA4\x40\xA4\x41\xA4\x42\xA4\x40", 1), 0);
    auto download = LastDownload("G");
    ASSERT_TRUE(download);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 16; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            EXPECT_EQ(Black(download->image, x, y), RecordPixel(whole, 0, x, y));
            // A pixel lies in byte y * 2 + x / 8 of its record, and bytes 0 to 14 exist. In row 7
            // the left eight pixels are therefore still drawn, and the right eight are white.
            EXPECT_EQ(Black(download->image, 16 + x, y), y * 2 + x / 8 < 15 && RecordPixel(part, 0, x, y));
            EXPECT_FALSE(Black(download->image, 32 + x, y));  // 0x8802: past the end
            EXPECT_EQ(Black(download->image, 48 + x, y), RecordPixel(whole, 0, x, y));  // read again after the end
        }
}

TEST_F(ChineseText, OpeningAgainClosesTheEarlierFiles) {
    ASSERT_EQ(K_Open_ChineseFont(fonts_->c_str()), 0);
    std::FILE* first = Job().ChineseFonts[0];
    ASSERT_NE(first, nullptr);
    // A second set whose files are empty: its glyphs are white.
    const std::string empty_set = dir + "/empty";
    std::filesystem::create_directory(empty_set);
    for (int slot = 0; slot < 7; ++slot) lqrxtest::WriteFile(empty_set + "/" + kFontFiles[slot].name, "");
    ASSERT_EQ(K_Open_ChineseFont(empty_set.c_str()), 0);
    EXPECT_EQ(OpenCount(), 7);
    // The code has a glyph in the first set, so a white picture proves that the second set is in
    // use.
    ASSERT_EQ(K_Prn_Text_Chinese(0, 0, 0, "G", "\xA4\x40", 1), 0);
    auto download = LastDownload("G");
    ASSERT_TRUE(download);
    EXPECT_EQ(CompareCells(download->image, 0, {kNoGlyph}), "");
    // A refused call keeps the files open; closing the job closes them, and
    // opening a job starts without them.
    EXPECT_EQ(K_Open_ChineseFont(""), 2261);
    EXPECT_EQ(K_Open_ChineseFont(nullptr), 2261);
    EXPECT_EQ(OpenCount(), 7);
    K_ClosePrn();
    EXPECT_EQ(OpenCount(), 0);
    // Opening fonts does not need a job, but the job opened next starts without them.
    ASSERT_EQ(K_Open_ChineseFont(fonts_->c_str()), 0);
    OpenJob();
    EXPECT_EQ(OpenCount(), 0);
}

TEST_F(ChineseText, DirectoriesOfAnyLength) {
    std::string deep = dir;
    // Each turn adds 61 characters, so the path grows well past the 260 that a customary fixed
    // path buffer would hold.
    while (deep.size() < 600) {
        deep += "/" + std::string(60, 'd');
        std::filesystem::create_directory(deep);
    }
    WriteFontFiles(deep, {1, 4});  // the two large files are not needed below
    // Slots 1 and 4 were left out, and the lower one decides the code: 2262 + 1.
    EXPECT_EQ(K_Open_ChineseFont(deep.c_str()), 2263);
    // Empty files are enough to complete the set, because the text below takes its glyphs from
    // slots 5 and 6.
    for (int slot : {1, 4}) lqrxtest::WriteFile(deep + "/" + kFontFiles[slot].name, "");
    ASSERT_EQ(K_Open_ChineseFont(deep.c_str()), 0);
    ASSERT_EQ(K_Prn_Text_Chinese(0, 0, 1, "G", "\xA1\x40\xC6\xA1", 1), 0);
    auto download = LastDownload("G");
    ASSERT_TRUE(download);
    EXPECT_EQ(CompareCells(download->image, 1, {0x8400, 0x8001}), "");
}

TEST_F(ChineseText, OpenIsTraced) {
    EnableCommandLog();
    // The call is traced although its argument is refused, and a null path appears as (NULL) in
    // the trace.
    K_Open_ChineseFont(nullptr);
    K_Open_ChineseFont("/nonexistent");
    EXPECT_BYTES(CommandLog(), "K_Open_ChineseFont()\r\n\tpath: (NULL)\r\nK_Open_ChineseFont()\r\n\tpath: /nonexistent\r\n");
    // A null path is reported as a wrong argument, a directory that does not exist as a file that
    // did not open.
    EXPECT_EQ(MessageIds(), (std::vector<int>{101, 103}));
}

}  // namespace
