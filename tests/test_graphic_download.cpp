// Graphic download: files sent unchanged, converted pictures, the records
// of a graphic, BMP saving, and every refusal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "frame/job_state.h"
#include "graphics/one_bit.h"
#include "odd_files.h"
#include "pictures.h"

using lqrx::Job;
using lqrxtest::Message;
using pictures::MakeBmp;
using pictures::With16;
using pictures::With32;

namespace {

// Turns rows of text into a picture: "#" is black, y picks the string and x the character. The
// rows are captured by value because the pattern outlives the argument. Nothing checks the range,
// so the strings must cover the size the picture is made with.
pictures::Pattern Drawn(std::vector<std::string> rows) {
    return [rows](int x, int y) { return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#'; };
}

// Three wide and two high, with black at (0, 0), (1, 0) and (2, 1). No turn or mirroring leaves it
// unchanged, so a wrong row or column order shows.
const auto kSmall = Drawn({"##.", "..#"});

// The label that K_Print_Out(1, 1, 1, 1) closes around `fields`.
std::string Label(const std::string& fields) { return "\x02L\r\nD11\r\n" + fields + "^01\r\nQ0001\r\nE\r\n"; }

// The delete record comes first, so that a graphic of the same name is replaced. The download
// record ends its name with a CR alone and the image follows at once, with no length and no line
// end behind it.
std::string Records(char memory, char format, const std::string& name, const std::string& image) {
    return std::string("\x02x") + memory + "G" + name + "\r\n\x02I" + memory + format + name + "\r" + image;
}

// The eight digits are y and then x, the reverse of the order in the calls: x 10 and y 20 give
// "00200010".
std::string Placement(const std::string& yx, const std::string& name) { return "1Y11000" + yx + name + "\r\n"; }

// The PCX image the library makes of a picture given as its one-bit rows.
std::string PcxOf(int width, int height, const pictures::Pattern& black) {
    // The expected image comes from the library's own encoder, so a match proves the pixels and
    // the records around them, not the PCX coding itself.
    lqrx::OneBitImage image;
    EXPECT_TRUE(image.Create(width, height));
    const std::string rows = pictures::OneBitRows(width, height, black);
    std::copy(rows.begin(), rows.end(), image.data());
    EXPECT_EQ(lqrx::EncodePcxImage(image), 0);
    // The encoder leaves its result in the job's scratch buffer. The bytes are copied out before
    // the length is set back to 0, because several tests check that the buffer is empty.
    std::string pcx(reinterpret_cast<const char*>(Job().ScratchBuffer.block), Job().ScratchBuffer.length);
    Job().ScratchBuffer.length = 0;
    return pcx;
}

class GraphicDownload : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }
    // The file name matters as well as the content: exports without a name argument take the name
    // of the graphic from it.
    std::string Put(const std::string& name, const std::string& bytes) {
        const std::string path = dir + "/" + name;
        lqrxtest::WriteFile(path, bytes);
        return path;
    }
    // A refused call shows one message and appends nothing.
    void ExpectRefused(int rc, int code, const char* caption, int message = 101, int icon = 2) {
        EXPECT_EQ(rc, code);
        EXPECT_EQ(messages.size(), 1u);
        // EXPECT_EQ does not stop the function, so this check keeps messages[0] from being read
        // when no message was shown.
        if (!messages.empty()) {
            EXPECT_EQ(messages[0].id, message);
            EXPECT_EQ(messages[0].caption, caption);
            EXPECT_EQ(messages[0].icon, icon);
        }
        messages.clear();
        // Both buffers must already be empty before the refused call, so a test that has added a
        // graphic has to print its label first.
        EXPECT_EQ(Job().JobBuffer.length, 0u);
        EXPECT_EQ(Job().FieldBuffer.length, 0u);
    }
};

TEST_F(GraphicDownload, FileSentUnchanged) {
    // The length of 16 is given because the content holds a zero byte, at which a plain string
    // literal would end.
    const std::string logo = std::string("\x0A\x05\x01\x01 any bytes\0\xFF", 16);
    const std::string path = Put("logo.pcx", logo);
    EXPECT_EQ(K_Get_Graphic(10, 20, 1, 'P', path.c_str()), 0);
    EXPECT_BYTES(PrintLabel(), Records('A', 'P', "logo", logo) + Label(Placement("00200010", "logo")));
    // mem_mode 2: "B" in the delete and the download record.
    EXPECT_EQ(K_Get_Graphic(0, 0, 2, 'i', path.c_str()), 0);
    // The format letter goes into the record as the caller wrote it, here in lower case.
    EXPECT_BYTES(PrintLabel(), Records('B', 'i', "logo", logo) + Label(Placement("00000000", "logo")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(GraphicDownload, BmpFilesAreChecked) {
    // A two-colour BMP whose first colour is white goes out normalised.
    const std::string white_first = MakeBmp(1, 3, 2, kSmall, {.white_first = true});
    std::string normalised = white_first;
    // The colour table starts at 54, behind the headers of 14 and 40 bytes, and holds two entries
    // of 4 bytes. It becomes black first and white second.
    normalised.replace(54, 8, std::string("\0\0\0\0\xFF\xFF\xFF\0", 8));
    // Pixels start at 62. Swapping the two colours alone would turn the picture into its negative,
    // so every pixel byte is inverted too, padding included.
    for (std::size_t i = 62; i < normalised.size(); ++i) normalised[i] = static_cast<char>(~normalised[i]);
    EXPECT_EQ(K_Get_Graphic(1, 2, 1, 'b', Put("mono.bmp", white_first).c_str()), 0);
    EXPECT_BYTES(PrintLabel(), Records('A', 'b', "mono", normalised) + Label(Placement("00020001", "mono")));
    // An 8-bit one is sent as it is.
    const std::string eight = MakeBmp(8, 3, 2, kSmall);
    EXPECT_EQ(K_Get_Graphic(1, 2, 1, 'B', Put("eight.bmp", eight).c_str()), 0);
    EXPECT_BYTES(PrintLabel(), Records('A', 'B', "eight", eight) + Label(Placement("00020001", "eight")));

    // No colour table, or a file-size field that is not the length: 2163
    // with the error icon. Unchecked as an IMG or PCX file.
    std::string wrong_size = eight;
    // The size field at offset 2 is one more than the real length. All else in the file is good,
    // so the refusal can only come from this field.
    pictures::Put32(wrong_size, 2, static_cast<uint32_t>(eight.size() + 1));
    for (const std::string& file : {MakeBmp(24, 3, 2, kSmall), wrong_size}) {
        ExpectRefused(K_Get_Graphic(1, 2, 1, 'b', Put("bad.bmp", file).c_str()), 2163, "K_Get_Graphic()", 101, 3);
    }
    EXPECT_EQ(K_Get_Graphic(1, 2, 1, 'I', Put("bad.bmp", wrong_size).c_str()), 0);
    EXPECT_BYTES(PrintLabel(), Records('A', 'I', "bad", wrong_size) + Label(Placement("00020001", "bad")));
}

// A BMP goes to the printer only when its headers tell the truth about the
// file: what the converting exports refuse as a lie (3041..3049) is 2163
// here. A top-down picture, which the printer reads, is sent.
TEST_F(GraphicDownload, BmpHeadersMustMatchTheFile) {
    const std::string one = MakeBmp(1, 3, 2, kSmall);
    const std::string eight = MakeBmp(8, 3, 2, kSmall);
    const std::string rows[] = {
        /* 0 */ With32(With32(one, 18, 32767), 22, 32767),  // 128 MiB of pixels promised, 8 there
        /* 1 */ With32(eight, 46, 0xFFFFFFFFu),              // colours used
        /* 2 */ With32(eight, 46, 257),
        /* 3 */ With32(eight, 30, 1),                        // run-length compressed
        /* 4 */ With32(one, 10, static_cast<uint32_t>(one.size() + 8)),  // pixel offset past the end
        /* 5 */ With32(one, 46, 200),                        // colour table past the end
        /* 6 */ With32(one, 18, 0),                          // no width
        /* 7 */ With16(one, 26, 2),                          // planes
        /* 8 */ With32(one, 22, 0x80000000u),                // the most negative height
    };
    // Each row changes a good file in one respect, so each check is reached by itself. Row 5
    // claims 200 colours, 800 bytes of table, in a file of 70 bytes. The height in row 8 has no
    // positive counterpart in 32 bits, so it cannot be turned into a row count by changing its
    // sign.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        ExpectRefused(K_Get_Graphic(1, 2, 1, 'B', Put("lie.bmp", rows[i]).c_str()), 2163, "K_Get_Graphic()", 101, 3);
    }
    // A negative height means the rows are stored from the top down; -2 is the same two rows. The
    // bytes go out unaltered, with the height still negative.
    const std::string top_down = With32(one, 22, static_cast<uint32_t>(-2));
    EXPECT_EQ(K_Get_Graphic(1, 2, 1, 'B', Put("top.bmp", top_down).c_str()), 0);
    EXPECT_BYTES(PrintLabel(), Records('A', 'B', "top", top_down) + Label(Placement("00020001", "top")));
    EXPECT_TRUE(messages.empty());
}

// Only a regular file of at most LQRX_MAX_GRAPHIC_FILE bytes is sent: a FIFO
// does not make the call wait for a writer, a device is not read, a larger
// file is refused before anything is read. The converting exports read what
// a FIFO or a device holds at once and never wait for more.
TEST_F(GraphicDownload, OnlyRegularFilesAreReadWhole) {
    lqrxtest::OddFiles pcx(dir, ".pcx");
    ASSERT_TRUE(pcx.ok());
    // One byte over the limit, so the row that uses it tests the exact edge.
    const std::string past_limit = pcx.Sparse("past_limit", LQRX_MAX_GRAPHIC_FILE + 1LL);
    lqrxtest::OddFiles bmp(dir, ".bmp");
    ASSERT_TRUE(bmp.ok());
    // The inner lambda refers to the caller's string and makes no copy, so the string must live
    // until the row has run. The members of the two OddFiles objects and past_limit do; a
    // temporary would not.
    auto get = [](const std::string& file) { return [&file] { return K_Get_Graphic(0, 0, 1, 'P', file.c_str()); }; };
    auto colour = [](const std::string& file) {
        return [&file] { return K_Get_Graphic_ColorBMP(0, 0, 1, 'B', file.c_str()); };
    };
    auto colour_ex = [](const std::string& file) {
        return [&file] { return K_Get_Graphic_ColorBMPEx(0, 0, 0, 0, 0, 1, 'B', "G", file.c_str()); };
    };
    struct Row {
        std::function<int()> call;
        const std::string& file;
        lqrxtest::SilentWriter* writer;
        int code, message;
        const char* caption;
    } rows[] = {
        /* 0 */ {get(pcx.fifo), pcx.fifo, nullptr, 2162, 103, "K_Get_Graphic()"},
        /* 1 */ {get(pcx.silent_fifo), pcx.silent_fifo, pcx.silent(), 2162, 103, "K_Get_Graphic()"},
        /* 2 */ {get(pcx.zero), pcx.zero, nullptr, 2162, 103, "K_Get_Graphic()"},
        /* 3 */ {get(pcx.huge), pcx.huge, nullptr, 2164, 102, "K_Get_Graphic()"},
        /* 4 */ {get(past_limit), past_limit, nullptr, 2164, 102, "K_Get_Graphic()"},
        /* 5 */ {colour(bmp.fifo), bmp.fifo, nullptr, 3041, 405, "On_ReadBMPFile()"},
        /* 6 */ {colour(bmp.silent_fifo), bmp.silent_fifo, bmp.silent(), 3041, 405, "On_ReadBMPFile()"},
        /* 7 */ {colour_ex(bmp.fifo), bmp.fifo, nullptr, 3041, 405, "On_ReadBMPFile()"},
        /* 8 */ {colour_ex(bmp.silent_fifo), bmp.silent_fifo, bmp.silent(), 3041, 405, "On_ReadBMPFile()"},
        /* 9 */ {colour(bmp.zero), bmp.zero, nullptr, 3042, 406, "On_ReadBMPFile()"},
        /* 10 */ {colour_ex(bmp.huge), bmp.huge, nullptr, 3042, 406, "On_ReadBMPFile()"},
    };
    // K_Get_Graphic answers 2162 for what is not a regular file and 2164 for one that is too
    // large. The converting exports answer 3041 when too few bytes are there, as in a FIFO, and
    // 3042 when the bytes are there but are no BMP header, as from the zero device.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // Starts at a value that no row expects, so a call that never returned cannot pass.
        int rc = -1;
        EXPECT_TRUE(lqrxtest::ReturnsWithoutWaiting(rows[i].file, rows[i].call, &rc, rows[i].writer));
        ExpectRefused(rc, rows[i].code, rows[i].caption, rows[i].message);
    }
}

// The files for the name checks do exist, so rows 6 to 9 are refused for the name and not for a
// missing file. Row 5 is over the four digits a position has in the record. Row 12 asks for a BMP
// but the file holds three letters, which gives the format code 2163.
TEST_F(GraphicDownload, GetGraphicRefusals) {
    const std::string path = Put("logo.pcx", "pcx");
    const std::string long_name = Put("abcdefghijklmnopqrst.pcx", "pcx");   // 20 before the "."
    const std::string long_file = Put("abcdefghijklmnopq.pcxxxx", "pcx");   // 24 characters
    const std::string no_dot = Put("logo", "pcx");
    const std::string empty_name = Put(".pcx", "pcx");
    struct Row {
        int x, y, mem_mode;
        char format;
        const char* filename;
        int code, message, icon;
    } rows[] = {
        /* 0 */ {-1, 0, 1, 'P', path.c_str(), 2161, 101, 2},
        /* 1 */ {0, -1, 1, 'P', path.c_str(), 2161, 101, 2},
        /* 2 */ {0, 0, 1, 'P', nullptr, 2161, 101, 2},
        /* 3 */ {0, 0, 0, 'P', path.c_str(), 2161, 101, 2},
        /* 4 */ {0, 0, 3, 'P', path.c_str(), 2161, 101, 2},
        /* 5 */ {10000, 0, 1, 'P', path.c_str(), 2161, 101, 2},
        /* 6 */ {0, 0, 1, 'P', long_name.c_str(), 2161, 101, 2},
        /* 7 */ {0, 0, 1, 'P', long_file.c_str(), 2161, 101, 2},
        /* 8 */ {0, 0, 1, 'P', no_dot.c_str(), 2161, 101, 2},
        /* 9 */ {0, 0, 1, 'P', empty_name.c_str(), 2161, 101, 2},
        /* 10 */ {0, 0, 1, 'P', "/nonexistent-dir/logo.pcx", 2162, 103, 2},
        /* 11 */ {0, 0, 1, 'X', path.c_str(), 2163, 101, 3},
        /* 12 */ {0, 0, 1, 'b', path.c_str(), 2163, 101, 3},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const Row& r = rows[i];
        ExpectRefused(K_Get_Graphic(r.x, r.y, r.mem_mode, r.format, r.filename), r.code, "K_Get_Graphic()", r.message,
                      r.icon);
    }
    // 19 characters before the "." and 23 in all are taken.
    EXPECT_EQ(K_Get_Graphic(0, 0, 1, 'P', Put("abcdefghijklmnopqrs.pcx", "x").c_str()), 0);
    // The name of 19, the dot and the extension of 3 make 23, so both limits are met at once; one
    // more on either side is refused above.
    EXPECT_BYTES(PrintLabel(), Records('A', 'P', "abcdefghijklmnopqrs", "x") +
                                   Label(Placement("00000000", "abcdefghijklmnopqrs")));
    // With the file already known to be good, the failed allocation is the only reason left for
    // the refusal.
    lqrx::testing::FailAllocations(1);
    ExpectRefused(K_Get_Graphic(0, 0, 1, 'P', path.c_str()), 2164, "K_Get_Graphic()", 102);
}

TEST_F(GraphicDownload, ColorBmpNamesAndRecords) {
    const std::string file = MakeBmp(24, 3, 2, kSmall);
    // The calls ask for "B", but the picture is converted, so the records carry "P" and a PCX
    // image.
    const std::string pcx = PcxOf(3, 2, kSmall);
    // The path has a directory, so the name runs up to the last dot: "Photo.2.bmp" becomes
    // "Photo.2".
    EXPECT_EQ(K_Get_Graphic_ColorBMP(0, 0, 1, 'B', Put("Photo.2.bmp", file).c_str()), 0);
    EXPECT_BYTES(PrintLabel(), Records('A', 'P', "Photo.2", pcx) + Label(Placement("00000000", "Photo.2")));
    // Without a directory the name ends at the first ".".
    char cwd[4096];
    // The rule for a bare file name can only be tried from inside the directory. The old one is
    // noted here and restored right after the call, so later tests do not depend on it.
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(K_Get_Graphic_ColorBMP(5, 6, 2, 'b', "Photo.2.bmp"), 0);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_BYTES(PrintLabel(), Records('B', 'P', "Photo", pcx) + Label(Placement("00060005", "Photo")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(GraphicDownload, ColorBmpRefusals) {
    const std::string path = Put("pic.bmp", MakeBmp(24, 3, 2, kSmall));
    const std::string dir_dot = Put("x.y", "");
    // The only dot of the last part of the path belongs to "x.y", so "pic" has no extension. The
    // call is refused for its name, before the path is opened.
    const std::string in_dir_dot = dir + "/x.y/pic";  // the last "." before the last separator
    struct Row {
        int x, y, mem_mode;
        char format;
        const char* filename;
        int code, message, icon;
        const char* caption;
    } rows[] = {
        /* 0 */ {-1, 0, 1, 'B', path.c_str(), 2181, 101, 2, "K_Get_Graphic_ColorBMP()"},
        /* 1 */ {0, -1, 1, 'B', path.c_str(), 2181, 101, 2, "K_Get_Graphic_ColorBMP()"},
        /* 2 */ {0, 0, 1, 'B', nullptr, 2181, 101, 2, "K_Get_Graphic_ColorBMP()"},
        /* 3 */ {0, 0, 3, 'B', path.c_str(), 2181, 101, 2, "K_Get_Graphic_ColorBMP()"},
        /* 4 */ {0, 0, 1, 'B', in_dir_dot.c_str(), 2181, 101, 2, "K_Get_Graphic_ColorBMP()"},
        /* 5 */ {0, 0, 1, 'B', "nodot", 2181, 101, 2, "K_Get_Graphic_ColorBMP()"},
        /* 6 */ {0, 0, 1, 'B', "/a/abcdefghijklmnopqrst.bmp", 2181, 101, 2, "K_Get_Graphic_ColorBMP()"},
        /* 7 */ {0, 0, 1, 'P', path.c_str(), 2182, 101, 3, "K_Get_Graphic_ColorBMP()"},
        /* 8 */ {0, 0, 1, 'P', "/nonexistent-dir/pic.bmp", 3040, 404, 2, "On_ReadBMPFile()"},
    };
    // The order of the checks shows in the last two rows: the format "P" is wrong in both, but row
    // 8 also names a missing file and gets 3040. The file is therefore read before the format is
    // judged, while position, module and name are judged before the file.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const Row& r = rows[i];
        ExpectRefused(K_Get_Graphic_ColorBMP(r.x, r.y, r.mem_mode, r.format, r.filename), r.code, r.caption, r.message,
                      r.icon);
    }
    // Looks at the output as well as the buffer lengths: after all the refusals the label has
    // neither a record nor a placement.
    EXPECT_BYTES(PrintLabel(), lqrxtest::kEmptyLabel);
}

TEST_F(GraphicDownload, ColorBmpExScalesAndTurns) {
    const std::string path = Put("pic.bmp", MakeBmp(24, 3, 2, kSmall));
    // The 3 x 2 picture is first scaled to 6 x 4, each pixel becoming 2 x 2, and then turned. The
    // size passed is thus the one before the turn. The name is the "big" of the call and not "pic"
    // from the file.
    EXPECT_EQ(K_Get_Graphic_ColorBMPEx(7, 8, 6, 4, 1, 1, 'B', "big", path.c_str()), 0);
    // 6 x 4 turned clockwise: 4 wide, 6 high.
    const auto turned = Drawn({"..##", "..##", "..##", "..##", "##..", "##.."});
    EXPECT_BYTES(PrintLabel(), Records('A', 'P', "big", PcxOf(4, 6, turned)) + Label(Placement("00080007", "big")));
    // 0 x 0: the picture's own size.
    EXPECT_EQ(K_Get_Graphic_ColorBMPEx(0, 0, 0, 0, 0, 2, 'b', "own", path.c_str()), 0);
    EXPECT_BYTES(PrintLabel(), Records('B', 'P', "own", PcxOf(3, 2, kSmall)) + Label(Placement("00000000", "own")));

    const std::string long_id(2100, 'n');
    struct Row {
        int w, h, rotate, mem_mode;
        const char *id, *file;
    } rows[] = {
        /* 0 */ {0, 0, 4, 1, "g", path.c_str()},
        /* 1 */ {0, 0, -1, 1, "g", path.c_str()},
        /* 2 */ {0, 0, 0, 1, "", path.c_str()},
        /* 3 */ {0, 0, 0, 1, nullptr, path.c_str()},
        /* 4 */ {-1, 0, 0, 1, "g", path.c_str()},
        /* 5 */ {0, -1, 0, 1, "g", path.c_str()},
        /* 6 */ {0, 0, 0, 0, "g", path.c_str()},
        /* 7 */ {0, 0, 0, 1, "g", nullptr},
        /* 8 */ {0, 0, 0, 1, long_id.c_str(), path.c_str()},  // the records would not fit a line
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const Row& r = rows[i];
        // Cleared before each row, so that a length other than 0 afterwards can only come from the
        // refused call.
        Job().ScratchBuffer.length = 0;
        ExpectRefused(K_Get_Graphic_ColorBMPEx(0, 0, r.w, r.h, r.rotate, r.mem_mode, 'B', r.id, r.file), 2181,
                      "K_Get_Graphic_ColorBMPEx()");
        EXPECT_EQ(Job().ScratchBuffer.length, 0u);  // nothing converted
    }
    ExpectRefused(K_Get_Graphic_ColorBMPEx(0, 0, 0, 0, 0, 1, 'p', "g", path.c_str()), 2182,
                  "K_Get_Graphic_ColorBMPEx()", 101, 3);
}

// Every depth through every export that takes it: converted from a file and
// from memory; sent unchanged by K_Get_Graphic when it has a colour table.
TEST_F(GraphicDownload, EveryDepth) {
    const auto pattern = Drawn({"#..#.", ".##.#", "....#"});
    // The rows of the pattern in reverse order, each read backwards: the last row "....#" becomes
    // the first, "#....". This is what rotate 2 must give.
    const auto half_turn = Drawn({"#....", "#.##.", ".#..#"});
    const std::string pcx = PcxOf(5, 3, pattern);
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        const std::string file = MakeBmp(bits, 5, 3, pattern);
        const std::string path = Put("pic.bmp", file);
        // The export that reads from memory takes the picture without the file header, starting at
        // the info header.
        const std::string packed = MakeBmp(bits, 5, 3, pattern, {.file_header = false});
        EXPECT_EQ(K_Get_Graphic_ColorBMP(1, 2, 1, 'B', path.c_str()), 0);
        EXPECT_EQ(K_Get_Graphic_ColorBMPEx(3, 4, 0, 0, 2, 1, 'B', "turned", path.c_str()), 0);
        EXPECT_EQ(K_Get_Graphic_ColorBMP_Mem(5, 6, 0, 0, 2, 'b', "mem",
                                             reinterpret_cast<const unsigned char*>(packed.data())),
                  0);
        // Three calls share one label. The download records stand in the job in the order of the
        // calls, and all the placements follow inside the label.
        EXPECT_BYTES(PrintLabel(), Records('A', 'P', "pic", pcx) + Records('A', 'P', "turned", PcxOf(5, 3, half_turn)) +
                                       Records('B', 'P', "mem", pcx) +
                                       Label(Placement("00020001", "pic") + Placement("00040003", "turned") +
                                             Placement("00060005", "mem")));
        // Up to 8 bits a BMP has a colour table and is sent as the file itself, with "B" and not
        // as PCX. The deeper ones are refused, and the job is empty by then because the label was
        // printed just before.
        if (bits <= 8) {
            EXPECT_EQ(K_Get_Graphic(0, 0, 1, 'B', path.c_str()), 0);
            EXPECT_BYTES(PrintLabel(), Records('A', 'B', "pic", file) + Label(Placement("00000000", "pic")));
        } else {
            ExpectRefused(K_Get_Graphic(0, 0, 1, 'B', path.c_str()), 2163, "K_Get_Graphic()", 101, 3);
        }
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(GraphicDownload, Rotated300x100IsAHundredWide) {
    const std::string path = Put("wide.bmp", MakeBmp(24, 300, 100, [](int x, int) { return x < 10; }));
    EXPECT_EQ(K_Get_Graphic_ColorBMPEx(0, 0, 0, 0, 1, 1, 'B', "wide", path.c_str()), 0);
    // The length is passed because the image can hold zero bytes.
    const std::string job(reinterpret_cast<const char*>(Job().JobBuffer.block), Job().JobBuffer.length);
    // The name stands in two records. In the delete record it starts at offset 4, so a search from
    // 8 skips it and finds the one in the download record; adding 5 steps over "wide" and its CR
    // to the image.
    const std::size_t at = job.find("wide\r", 8) + 5;
    auto pcx = pictures::DecodePcx(job.substr(at));
    ASSERT_TRUE(pcx);
    EXPECT_EQ(pcx->width, 100);
    EXPECT_EQ(pcx->height, 300);
    // 100 pixels need 13 bytes, and the line is filled up to a multiple of 4, which is 16.
    EXPECT_EQ(pcx->bytes_per_line, 16);
}

TEST_F(GraphicDownload, FromMemory) {
    const std::string packed = MakeBmp(8, 3, 2, kSmall, {.file_header = false});
    const auto* data = reinterpret_cast<const unsigned char*>(packed.data());
    EXPECT_EQ(K_Get_Graphic_ColorBMP_Mem(3, 4, 0, 0, 1, 'B', "mem", data), 0);
    // Two rows of three pixels at 4 bytes each, 24 bytes in all, and all white to begin with.
    std::vector<unsigned char> pixels(3 * 4 * 2, 0xFF);
    pixels[0] = pixels[1] = pixels[2] = 0;                          // (0, 0) black
    KBitmap bitmap{3, 2, 12, pixels.data()};
    // The half turn takes the black pixel from (0, 0) to (2, 1), the last place of the second row,
    // where the expected picture has it.
    EXPECT_EQ(K_Get_Graphic_ColorBMP_HBitmap(5, 6, 0, 0, 2, 2, 'b', "hb", &bitmap), 0);
    EXPECT_BYTES(PrintLabel(), Records('A', 'P', "mem", PcxOf(3, 2, kSmall)) +
                                   Records('B', 'P', "hb", PcxOf(3, 2, Drawn({"...", "..#"}))) +
                                   Label(Placement("00040003", "mem") + Placement("00060005", "hb")));

    // Refusals of this export have codes of their own, 2201 for arguments and 2202 for the format,
    // while the bitmap export below shares 2181 and 2182 with the exports that read files.
    ExpectRefused(K_Get_Graphic_ColorBMP_Mem(0, 0, 0, 0, 1, 'B', "m", nullptr), 2201, "K_Get_Graphic_ColorBMP_Mem()");
    ExpectRefused(K_Get_Graphic_ColorBMP_Mem(0, 0, -1, 0, 1, 'B', "m", data), 2201, "K_Get_Graphic_ColorBMP_Mem()");
    ExpectRefused(K_Get_Graphic_ColorBMP_Mem(0, 0, 0, 0, 1, 'B', "", data), 2201, "K_Get_Graphic_ColorBMP_Mem()");
    ExpectRefused(K_Get_Graphic_ColorBMP_Mem(0, 0, 0, 0, 3, 'B', "m", data), 2201, "K_Get_Graphic_ColorBMP_Mem()");
    ExpectRefused(K_Get_Graphic_ColorBMP_Mem(0, 0, 0, 0, 1, 'P', "m", data), 2202, "K_Get_Graphic_ColorBMP_Mem()",
                  101, 3);
    std::string os2 = packed;
    // The first field is the size of the info header. With 12 in place of 40 the layout behind it
    // would be another one, so the conversion refuses it.
    pictures::Put32(os2, 0, 12);
    ExpectRefused(K_Get_Graphic_ColorBMP_Mem(0, 0, 0, 0, 1, 'B', "m",
                                             reinterpret_cast<const unsigned char*>(os2.data())),
                  3042, "On_ConvertToMonoBmp()", 406);
    ExpectRefused(K_Get_Graphic_ColorBMP_HBitmap(0, 0, 0, 0, 0, 1, 'B', "h", nullptr), 2181,
                  "K_Get_Graphic_ColorBMP_HBitmap()");
    ExpectRefused(K_Get_Graphic_ColorBMP_HBitmap(0, 0, 0, 0, 4, 1, 'B', "h", &bitmap), 2181,
                  "K_Get_Graphic_ColorBMP_HBitmap()");
    // Three pixels of 4 bytes need 12 bytes a row. A row length of 11 would make the rows overlap,
    // and it is the conversion that refuses it, not the argument check.
    KBitmap narrow{3, 2, 11, pixels.data()};
    ExpectRefused(K_Get_Graphic_ColorBMP_HBitmap(0, 0, 0, 0, 0, 1, 'B', "h", &narrow), 3042,
                  "On_ConvertHBitmapToMonoBmp()", 406);
    ExpectRefused(K_Get_Graphic_ColorBMP_HBitmap(0, 0, 0, 0, 0, 1, 'X', "h", &bitmap), 2182,
                  "K_Get_Graphic_ColorBMP_HBitmap()", 101, 3);
}

// No memory for the PCX image: the call fails with 3070 and sends no
// half-written picture.
TEST_F(GraphicDownload, NoMemoryForThePcxImage) {
    const std::string path = Put("pic.bmp", MakeBmp(24, 3, 2, kSmall));
    lqrx::testing::FailAllocations(1, 5);  // header, pixels, one-bit image, row, map, then the PCX row
    ExpectRefused(K_Get_Graphic_ColorBMP(0, 0, 1, 'B', path.c_str()), 3070, "On_WriteToBuffer()", 102);
    // Lifts the failure so that the label printed below can get its memory.
    lqrx::testing::FailAllocations(0);
    EXPECT_EQ(Job().ScratchBuffer.length, 0u);
    EXPECT_BYTES(PrintLabel(), lqrxtest::kEmptyLabel);
}

TEST_F(GraphicDownload, NeedAnOpenJob) {
    const std::string path = Put("pic.bmp", MakeBmp(24, 3, 2, kSmall));
    K_ClosePrn();
    // A closed job gives the argument code of each export, although the arguments themselves are
    // good. The length check at the end shows that no picture was converted for nothing.
    EXPECT_EQ(K_Get_Graphic(0, 0, 1, 'B', path.c_str()), 2161);
    EXPECT_EQ(K_Get_Graphic_ColorBMP(0, 0, 1, 'B', path.c_str()), 2181);
    EXPECT_EQ(K_Get_Graphic_ColorBMPEx(0, 0, 0, 0, 0, 1, 'B', "g", path.c_str()), 2181);
    EXPECT_EQ(Job().ScratchBuffer.length, 0u);
}

TEST_F(GraphicDownload, SaveFile) {
    const std::string save = dir + "/out.bmp";
    ExpectRefused(K_Set_BMPSave(0, ""), 2687, "K_Set_BMPSave()");
    ExpectRefused(K_Set_BMPSave(2, save.c_str()), 2687, "K_Set_BMPSave()");
    ExpectRefused(K_Set_BMPSave(1, nullptr), 2687, "K_Set_BMPSave()");
    // The three refused calls changed neither the switch nor the name, so a bad call cannot turn
    // saving on halfway.
    EXPECT_EQ(Job().BmpSaveSwitch, 0);
    EXPECT_EQ(Job().BmpSaveName, nullptr);
    EXPECT_EQ(K_Set_BMPSave(1, save.c_str()), 0);

    EXPECT_EQ(K_Get_Graphic_ColorBMP(0, 0, 1, 'B', Put("first.bmp", MakeBmp(24, 40, 9, [](int, int) { return true; })).c_str()), 0);
    // What is saved is the one-bit picture and not the 24-bit source: 62 bytes of headers and
    // colours, then 9 rows. 40 pixels are 5 bytes, filled up to 8.
    EXPECT_EQ(lqrxtest::ReadFile(save).size(), 62u + 8 * 9);
    // The second picture is smaller on purpose. If the file were not emptied first, the end of the
    // larger one would remain behind its 70 bytes.
    EXPECT_EQ(K_Get_Graphic_ColorBMP(0, 0, 1, 'B', Put("pic.bmp", MakeBmp(24, 3, 2, kSmall)).c_str()), 0);
    // Only the second picture, byte for byte.
    const std::string expected = std::string(
        "BM\x46\0\0\0" "\0\0\0\0" "\x3E\0\0\0"
        "\x28\0\0\0" "\x03\0\0\0" "\x02\0\0\0" "\x01\0" "\x01\0" "\0\0\0\0" "\x08\0\0\0"
        "\x78\0\0\0" "\x78\0\0\0" "\x02\0\0\0" "\x02\0\0\0"
        "\0\0\0\0" "\xFF\xFF\xFF\0"
        "\xDF\xFF\xFF\xFF"   // bottom row ..#
        "\x3F\xFF\xFF\xFF",  // top row ##.
        70);
    // Black is a 0 bit and the unused bits are 1. The top row "##." is 0011 1111, or 3F, and the
    // bottom row "..#" is 1101 1111, or DF; the bottom row is stored first.
    EXPECT_BYTES(lqrxtest::ReadFile(save), expected);
    // Opening a job switches saving off.
    OpenJob();
    EXPECT_EQ(Job().BmpSaveSwitch, 0);
}

TEST_F(GraphicDownload, TraceRecords) {
    EnableCommandLog();
    const std::string path = Put("pic.bmp", MakeBmp(24, 3, 2, kSmall));
    K_Get_Graphic_ColorBMPEx(1, 2, 3, 4, 1, 1, 'B', "g", path.c_str());
    std::vector<unsigned char> pixels(24, 0xFF);
    KBitmap bitmap{3, 2, 12, pixels.data()};
    K_Get_Graphic_ColorBMP_HBitmap(1, 2, 0, 0, 0, 2, 'b', "h", &bitmap);
    const std::string packed = MakeBmp(8, 3, 2, kSmall, {.file_header = false});
    // This call leaves no record: the expected log goes straight from the bitmap export to
    // K_Get_Graphic.
    K_Get_Graphic_ColorBMP_Mem(0, 0, 0, 0, 1, 'B', "m", reinterpret_cast<const unsigned char*>(packed.data()));
    K_Get_Graphic(0, 0, 1, 'P', nullptr);
    // Refused for its x of -1, yet recorded with the values as passed, just like the null file
    // name before it.
    K_Get_Graphic_ColorBMP(-1, 3, 2, 'b', "c.bmp");
    K_Set_BMPSave(0, "x.bmp");
    EXPECT_BYTES(CommandLog(), "K_Get_Graphic_ColorBMPEx()\r\n\tx: 1\r\n\ty: 2\r\n\tnWidth: 3\r\n\tnHeight: 4\r\n"
                               "\trotate: 1\r\n\tmem_mode: 1\r\n\tformat: B\r\n\tid_name: g\r\n\tfilename: " +
                                   path +
                                   "\r\n"
                                   "K_Get_Graphic_ColorBMP_HBitmap()\r\n\tx: 1\r\n\ty: 2\r\n\tnWidth: 0\r\n\tnHeight: 0\r\n"
                                   "\trotate: 0\r\n\tmem_mode: 2\r\n\tformat: b\r\n\tid_name: h\r\n"
                                   "K_Get_Graphic()\r\n\tx: 0\r\n\ty: 0\r\n\tmem_mode: 1\r\n\tformat: P\r\n"
                                   "\tfilename: (NULL)\r\n"
                                   "K_Get_Graphic_ColorBMP()\r\n\tx: -1\r\n\ty: 3\r\n\tmem_mode: 2\r\n"
                                   "\tformat: b\r\n\tfilename: c.bmp\r\n"
                                   "K_Set_BMPSave()\r\n\tnSave: 0\r\n\tpstrBMPFName: x.bmp\r\n");
}

}  // namespace
