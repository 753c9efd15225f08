// BMP files and packed pictures converted to one-bit PCX images: every
// depth, padding, rotation, stretching, the literal conversion, refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "frame/job_state.h"
#include "graphics/bmp.h"
#include "graphics/mono.h"
#include "graphics/one_bit.h"
#include "pictures.h"
#include "platform/raster.h"

using lqrx::Job;
using lqrxtest::Message;
using pictures::MakeBmp;
using pictures::With16;
using pictures::With32;

namespace {

// The two overloads let a std::string stand in for raw image bytes. A const string gives read
// access, a non-const one gives a pointer through which NormalizeMonoBmp can rewrite the string in
// place. The pointer holds until the string is resized or destroyed.
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* U(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// Returns a copy, not a view: the next conversion writes its PCX to the same ScratchBuffer, so a
// result that is compared later has to be taken out first.
std::string Scratch() {
    return {reinterpret_cast<const char*>(Job().ScratchBuffer.block), Job().ScratchBuffer.length};
}

// A picture drawn as text rows: '#' black, anything else white.
pictures::Pattern Drawn(std::vector<std::string> rows) {
    // The rows are captured by value, so the pattern stays usable after the argument is gone.
    // Nothing checks x and y; the drawing must have at least the width and height given to MakeBmp
    // or OneBitRows.
    return [rows](int x, int y) { return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#'; };
}

// The tests here convert either a file written to the test's directory or a picture in memory,
// then decode the PCX left in the scratch buffer and compare rows. Refusals are read from the
// messages collected by the base fixture.
class Bmp : public lqrxtest::LqrxTest {
protected:
    std::string Path(const char* name = "p.bmp") { return dir + "/" + name; }
    // Writes the file and converts it; the decoded PCX.
    pictures::Pcx ReadConverted(const std::string& file, int w = 0, int h = 0, int rotation = 0) {
        // Each call overwrites the same p.bmp, so repeated conversions within one test leave no
        // stale file behind.
        lqrxtest::WriteFile(Path(), file);
        // EXPECT is needed here because the fatal ASSERT macros work only in functions that return
        // void. Width and height 0 keep the size of the source.
        EXPECT_EQ(lqrx::On_ReadBMPFile(Path().c_str(), w, h, rotation), 0);
        auto pcx = pictures::DecodePcx(Scratch());
        EXPECT_TRUE(pcx);
        // If decoding failed, an empty picture goes back, so the caller's size checks fail as well
        // and no empty optional is dereferenced.
        return pcx.value_or(pictures::Pcx{});
    }
};

// The first three depths look colours up in a table, the last three carry the colour in the pixel.
// SameBytesAsTheLiteralConversion picks an entry with random() % 6, so that number must follow the
// length of this list.
const int kDepths[] = {1, 4, 8, 16, 24, 32};

// Width 3 ends inside a byte, 8 fills one byte, 40 fills five bytes and so needs padding to a
// multiple of four, and 64 fills eight bytes with no padding.
TEST_F(Bmp, EveryDepthAndWidth) {
    // The pattern repeats every five columns and shifts from row to row, so a lost or moved row or
    // column shows. Row 0 starts #..#. because 0, 7, 14, 21 and 28 leave 0, 2, 4, 1 and 3; row 1
    // starts .#..# for the same reason.
    auto pattern = [](int x, int y) { return (x * 7 + y * 3) % 5 < 2; };
    for (int bits : kDepths) {
        for (int width : {3, 8, 40, 64}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, width " << width);
            auto pcx = ReadConverted(MakeBmp(bits, width, 5, pattern));
            EXPECT_EQ(pcx.width, width);
            EXPECT_EQ(pcx.height, 5);
            EXPECT_EQ(pcx.bytes_per_line, static_cast<int>(pictures::StrideFor(width)));
            EXPECT_BYTES(pictures::BottomUp(pcx), pictures::OneBitRows(width, 5, pattern));
            // The same picture packed in memory.
            std::string packed = MakeBmp(bits, width, 5, pattern, {.file_header = false});
            // Without the 14-byte file header there is no pixel offset, so the pixels have to be
            // located from the info header and the colour table alone. The outcome must equal that
            // of the file.
            ASSERT_EQ(lqrx::On_ConvertToMonoBmp(U(packed), 0, 0, 0), 0);
            auto again = pictures::DecodePcx(Scratch());
            ASSERT_TRUE(again);
            EXPECT_BYTES(pictures::BottomUp(*again), pictures::OneBitRows(width, 5, pattern));
        }
    }
    // Checked once after the loops: no depth and width, as a file or packed, may have raised a
    // message.
    EXPECT_TRUE(messages.empty());
}

TEST_F(Bmp, PaddingOfWidthThree) {
    // Width 3: one used byte with its low five bits set, then three 0xFF.
    auto pcx = ReadConverted(MakeBmp(24, 3, 1, Drawn({"#.#"})));
    // Black is 0 and white is 1, so #.# gives the bits 010; five padding ones make 01011111, which
    // is 0x5F. The padding has to be white, or black dots would appear to the right of the
    // picture.
    EXPECT_BYTES(pcx.rows[0], "\x5F\xFF\xFF\xFF");
}

// With white as entry 0 the stored bits mean the opposite of the PCX bits. The conversion must
// therefore go through the table; copying the bits would give the negative.
TEST_F(Bmp, TwoColourTableWhiteFirst) {
    auto pattern = Drawn({"##..#.", ".#...#"});
    auto pcx = ReadConverted(MakeBmp(1, 6, 2, pattern, {.white_first = true}));
    EXPECT_BYTES(pictures::BottomUp(pcx), pictures::OneBitRows(6, 2, pattern));
}

TEST_F(Bmp, PixelOffsetAndColoursUsed) {
    auto pattern = Drawn({"#..#", ".##."});
    // Pixels behind a gap at the offset the file header gives.
    std::string gap = MakeBmp(24, 4, 2, pattern, {.pixel_offset = 70});
    EXPECT_BYTES(pictures::BottomUp(ReadConverted(gap)), pictures::OneBitRows(4, 2, pattern));
    // Offset 0: the pixels follow the colour table.
    std::string zero = MakeBmp(8, 4, 2, pattern);
    // Byte 10 of the file header holds the pixel offset. For this 8-bit picture the table takes
    // 256 * 4 bytes, so the pixels are found at 54 + 1024 = 1078.
    pictures::Put32(zero, 10, 0);
    EXPECT_BYTES(pictures::BottomUp(ReadConverted(zero)), pictures::OneBitRows(4, 2, pattern));
    // An 8-bit picture with a short table (colours used 201 holds index 200).
    std::string short_table = MakeBmp(8, 4, 2, pattern, {.colours_used = 201});
    EXPECT_BYTES(pictures::BottomUp(ReadConverted(short_table)), pictures::OneBitRows(4, 2, pattern));
}

TEST_F(Bmp, RotationsOfThreeByTwo) {
    // The picture has no symmetry: its half turn, both quarter turns and its mirror images all
    // differ from it and from one another, so a wrong direction cannot pass.
    const auto source = MakeBmp(24, 3, 2, Drawn({"##.", "..#"}));
    struct Row {
        // Width and height are those after the turn; the quarter turns 1 and 3 swap 3 x 2 into 2 x
        // 3.
        int rotation, width, height;
        // Rotation 1 is clockwise: the left column of the source, read from the bottom up, becomes
        // the top row, here .# from the dot below and the # above. Rotation 3 is the
        // counterclockwise turn.
        std::vector<std::string> expected;
    } rows[] = {
        /* 0 */ {0, 3, 2, {"##.", "..#"}},
        /* 1 */ {1, 2, 3, {".#", ".#", "#."}},
        /* 2 */ {2, 3, 2, {"#..", ".##"}},
        /* 3 */ {3, 2, 3, {".#", "#.", "#."}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rotation);
        auto pcx = ReadConverted(source, 0, 0, r.rotation);
        EXPECT_EQ(pcx.width, r.width);
        EXPECT_EQ(pcx.height, r.height);
        EXPECT_BYTES(pictures::BottomUp(pcx), pictures::OneBitRows(r.width, r.height, Drawn(r.expected)));
    }
}

TEST_F(Bmp, StretchTwice) {
    // Both sides double, so each source pixel must become a block of 2 x 2 equal pixels.
    auto pcx = ReadConverted(MakeBmp(24, 3, 2, Drawn({"##.", "..#"})), 6, 4);
    EXPECT_BYTES(pictures::BottomUp(pcx),
                 pictures::OneBitRows(6, 4, Drawn({"####..", "####..", "....##", "....##"})));
    // Rotated after scaling: 300 x 100 becomes 100 wide, 300 high.
    auto turned = ReadConverted(MakeBmp(24, 30, 10, Drawn(std::vector<std::string>(10, std::string(30, '#')))),
                                300, 100, 1);
    // The requested size applies before the turn. Turning first and then stretching to 300 x 100
    // would leave the result 300 wide.
    EXPECT_EQ(turned.width, 100);
    EXPECT_EQ(turned.height, 300);
}

// The fast conversion gives exactly the bytes of the literal one (stretch
// 32-bit pixels, turn them pixel by pixel, read them back), also for
// colours near the threshold and for shrinking.
TEST_F(Bmp, SameBytesAsTheLiteralConversion) {
    // A fixed seed makes each run produce the same 120 pictures, so a failing round can be
    // repeated. Adding or removing a random() call changes all the rounds after it.
    std::mt19937 random(3);
    for (int round = 0; round < 120; ++round) {
        const int bits = kDepths[random() % 6];
        const int sw = 1 + static_cast<int>(random() % 40), sh = 1 + static_cast<int>(random() % 30);
        // The all-white pattern only serves to get a valid header and the right size; the loop
        // below overwrites everything from byte 40 on, table and pixels, and leaves the 40-byte
        // info header intact. Two bytes in three become 127, 128 or 129, the rest any value.
        std::string packed = MakeBmp(bits, sw, sh, [](int, int) { return false; }, {.file_header = false});
        // Random pixel bytes and table entries around the threshold.
        for (std::size_t i = 40; i < packed.size(); ++i)
            packed[i] = static_cast<char>(random() % 3 ? 128 + static_cast<int>(random() % 3) - 1 : random() % 256);
        // About a third of the rounds pass 0 for the width, and the height is drawn separately, so
        // 0 also occurs on one side alone. Sizes up to 69 x 49 against sources up to 40 x 30 give
        // both stretching and shrinking.
        const int w = random() % 3 ? static_cast<int>(random() % 70) : 0;
        const int h = random() % 3 ? static_cast<int>(random() % 50) : 0;
        const int rotation = static_cast<int>(random() % 4);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << bits << " bits " << sw << "x" << sh << " to "
                                        << w << "x" << h << " rotation " << rotation);
        ASSERT_EQ(lqrx::On_ConvertToMonoBmp(U(packed), w, h, rotation), 0);
        // Kept before ConvertBySurfaces runs, because that call leaves its own result in the same
        // scratch buffer.
        const std::string fast = Scratch();
        lqrx::raster::PackedDib dib;
        ASSERT_TRUE(lqrx::raster::DescribePackedDib(U(packed), &dib));
        // Exactly one source is passed, the described packed picture here and the bitmap further
        // down; the other pointer is null.
        ASSERT_EQ(lqrx::ConvertBySurfaces(&dib, nullptr, w, h, rotation), 0);
        EXPECT_BYTES(fast, Scratch());

        // The same for a KBitmap with a stride larger than its rows.
        std::vector<unsigned char> pixels(static_cast<std::size_t>((sw * 4 + 8) * sh));
        for (auto& p : pixels) p = static_cast<unsigned char>(random() % 2 ? 127 + random() % 3 : random() % 256);
        KBitmap bitmap{sw, sh, sw * 4 + 8, pixels.data()};
        // The bitmap is converted with the same size and rotation as the packed picture, which
        // puts both entry points to the test against one reference.
        ASSERT_EQ(lqrx::On_ConvertHBitmapToMonoBmp(&bitmap, w, h, rotation), 0);
        const std::string fast_bitmap = Scratch();
        ASSERT_EQ(lqrx::ConvertBySurfaces(nullptr, &bitmap, w, h, rotation), 0);
        EXPECT_BYTES(fast_bitmap, Scratch());
    }
}

TEST(Raster, NearestColourAndNearestNeighbour) {
    using lqrx::raster::IsWhite;
    using lqrx::raster::Rgb;
    // White wins when it is the nearer of the two colours, which comes down to a channel sum above
    // 765 / 2 = 382.5. Here 128 + 128 + 127 = 383 is white, and the next line's 382 is black.
    EXPECT_TRUE(IsWhite(Rgb(128, 128, 127)));
    EXPECT_FALSE(IsWhite(Rgb(128, 127, 127)));
    // The sum 383 decides, not the single channels: a blue of 0 still gives white.
    EXPECT_TRUE(IsWhite(Rgb(255, 128, 0)));
    // Each destination pixel takes the source pixel under its centre.
    EXPECT_EQ(lqrx::raster::SourceIndex(0, 6, 3), 0u);
    // The arguments are destination index, destination size and source size. The centre of pixel 1
    // lies at 1.5 * 3 / 6 = 0.75, inside source pixel 0; pixel 2 lies at 1.25 and takes source
    // pixel 1.
    EXPECT_EQ(lqrx::raster::SourceIndex(1, 6, 3), 0u);
    EXPECT_EQ(lqrx::raster::SourceIndex(2, 6, 3), 1u);
    EXPECT_EQ(lqrx::raster::SourceIndex(5, 6, 3), 2u);
    // When shrinking, the centres lie at 0.5 * 6 / 2 = 1.5 and 1.5 * 6 / 2 = 4.5, hence 1 and 4.
    // Taking the left edges would give 0 and 3.
    EXPECT_EQ(lqrx::raster::SourceIndex(0, 2, 6), 1u);
    EXPECT_EQ(lqrx::raster::SourceIndex(1, 2, 6), 4u);
}

// A broken file is refused with its code and message under "On_ReadBMPFile()".
TEST_F(Bmp, RefusedFiles) {
    // This file has 14 + 40 + 1024 + 8 = 1086 bytes. The rows below cut it or overwrite one header
    // field: 14 header size, 18 width, 22 height, 26 planes, 28 depth, 30 compression, 46 colours
    // used.
    const std::string good = MakeBmp(8, 4, 2, Drawn({"#..#", ".##."}));
    const std::string good24 = MakeBmp(24, 4, 2, Drawn({"#..#", ".##."}));
    struct Row {
        std::string file;
        // The code tells how far reading got: 3041 the file header, 3044 the info header, 3047 the
        // colour table, 3049 the pixels. 3042 and 3045 reject fields that were read in full. So
        // rows 17 and 23 differ: the first fails on its size alone, the second because the file is
        // too short for it.
        int code, message;
    } rows[] = {
        /* 0 */ {good.substr(0, 10), 3041, 405},
        /* 1 */ {"BX" + good.substr(2), 3042, 406},
        /* 2 */ {With16(good, 6, 1), 3042, 406},
        /* 3 */ {With16(good, 8, 1), 3042, 406},
        /* 4 */ {good.substr(0, 14), 3044, 405},
        /* 5 */ {good.substr(0, 53), 3044, 405},
        /* 6 */ {With32(good, 14, 12), 3045, 407},
        /* 7 */ {With32(good, 14, 108), 3045, 407},
        /* 8 */ {With32(good, 14, 124), 3045, 407},
        /* 9 */ {With32(good, 30, 1), 3042, 406},           // run-length compressed
        /* 10 */ {With32(good24, 30, 3), 3042, 406},        // bit fields
        /* 11 */ {With32(good, 22, static_cast<uint32_t>(-2)), 3042, 406},  // top-down
        /* 12 */ {With32(good, 18, 0), 3042, 406},
        /* 13 */ {With32(good, 18, 32768), 3042, 406},
        /* 14 */ {With32(good, 22, 32768), 3042, 406},
        /* 15 */ {With16(good, 28, 2), 3042, 406},
        /* 16 */ {With16(good, 26, 2), 3042, 406},           // planes
        /* 17 */ {With32(With32(With16(good24, 28, 32), 18, 32767), 22, 32767), 3042, 406},  // 4 GiB of pixels
        /* 18 */ {With32(good, 46, 257), 3042, 406},        // colours used
        /* 19 */ {good.substr(0, 54 + 500), 3047, 405},      // colour table cut
        /* 20 */ {good.substr(0, good.size() - 1), 3049, 405},
        /* 21 */ {With32(good24, 10, 1000), 3049, 405},     // pixel offset past the end
        /* 22 */ {With32(good24, 10, 0xFFFFFFF0u), 3049, 405},
        /* 23 */ {With32(With32(good24, 18, 9000), 22, 9000), 3049, 405},  // far more pixels than the file
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Cleared for each row, so that the size check below counts the messages of this row
        // alone.
        messages.clear();
        lqrxtest::WriteFile(Path(), rows[i].file);
        EXPECT_EQ(lqrx::On_ReadBMPFile(Path().c_str(), 0, 0, 0), rows[i].code) << i;
        // A fatal check, because the lines after it index messages[0].
        ASSERT_EQ(messages.size(), 1u) << i;
        EXPECT_EQ(messages[0].id, rows[i].message) << i;
        EXPECT_EQ(messages[0].caption, "On_ReadBMPFile()") << i;
        EXPECT_EQ(messages[0].icon, LQRX_ICON_WARNING) << i;
    }
    messages.clear();
    // A file that cannot be opened has its own code and message, apart from the ones for damaged
    // content.
    EXPECT_EQ(lqrx::On_ReadBMPFile((dir + "/missing.bmp").c_str(), 0, 0, 0), 3040);
    EXPECT_EQ(messages, (std::vector<Message>{{404, "On_ReadBMPFile()", "Error opening file.", 2}}));
}

// A file whose length is not known beforehand (a pipe): it cannot seek to
// a pixel offset (3048), a short one is refused when its bytes run out, and
// a whole one converts.
TEST_F(Bmp, FilesOfUnknownLength) {
    const auto pattern = Drawn({"#..#", ".##."});
    // With offset 0 the pixels follow the table directly, so the file can be read front to back
    // without seeking. That is what lets row 1 succeed on a pipe.
    std::string behind_table = MakeBmp(8, 4, 2, pattern);
    pictures::Put32(behind_table, 10, 0);
    // The header promises 9000 * 3 * 9000 = 243,000,000 bytes, but 4 * 3 * 2 = 24 follow. With no
    // length to compare against, the shortage shows only while reading.
    std::string huge = MakeBmp(24, 4, 2, pattern);
    pictures::Put32(huge, 10, 0);
    pictures::Put32(huge, 18, 9000);
    pictures::Put32(huge, 22, 9000);
    struct Row {
        std::string file;
        int code, message;
    } rows[] = {
        /* 0 */ {MakeBmp(24, 4, 2, pattern), 3048, 405},  // pixel offset 54
        /* 1 */ {behind_table, 0, 0},
        /* 2 */ {behind_table.substr(0, behind_table.size() - 1), 3049, 405},
        /* 3 */ {huge, 3049, 405},  // 243 MB promised, 24 bytes there
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        messages.clear();
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // The whole file is written before anyone reads. This works because the longest one, 1086
        // bytes, fits into the pipe's buffer; a much larger file would block here.
        ASSERT_EQ(write(ends[1], rows[i].file.data(), rows[i].file.size()),
                  static_cast<ssize_t>(rows[i].file.size()));
        // The write end must be closed before the conversion, since otherwise a read past the last
        // byte would wait for more data and never see the end of the file.
        close(ends[1]);
        // On Linux this path opens the read end of the pipe by name, which allows a pipe to be
        // passed to a function that takes a file path.
        const std::string path = "/proc/self/fd/" + std::to_string(ends[0]);
        EXPECT_EQ(lqrx::On_ReadBMPFile(path.c_str(), 0, 0, 0), rows[i].code);
        close(ends[0]);
        if (rows[i].code == 0) {
            auto pcx = pictures::DecodePcx(Scratch());
            ASSERT_TRUE(pcx);
            EXPECT_BYTES(pictures::BottomUp(*pcx), pictures::OneBitRows(4, 2, pattern));
            EXPECT_TRUE(messages.empty());
        } else {
            EXPECT_EQ(messages, (std::vector<Message>{{rows[i].message, "On_ReadBMPFile()", "Error reading file.", 2}}));
        }
    }
}

TEST_F(Bmp, NoMemory) {
    lqrxtest::WriteFile(Path(), MakeBmp(24, 4, 2, Drawn({"#..#", ".##."})));
    struct Row {
        // The number of allocations that succeed before the one that fails. The values depend on
        // the order in which the conversion allocates, so a new allocation on that path shifts
        // them.
        int after, code, message;
        // The caption names the function in which memory ran out, which need not be the one the
        // caller used.
        const char* caption;
    } rows[] = {
        /* 0 */ {0, 3043, 102, "On_ReadBMPFile()"},
        /* 1 */ {1, 3046, 102, "On_ReadBMPFile()"},
        /* 2 */ {2, 3065, 408, "On_ConvertToMonoBmp()"},  // the one-bit image
        /* 3 */ {3, 3065, 408, "On_ConvertToMonoBmp()"},  // the decided row
        /* 4 */ {5, 3070, 102, "On_WriteToBuffer()"},     // the PCX work row
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        messages.clear();
        lqrx::testing::FailAllocations(1, rows[i].after);
        EXPECT_EQ(lqrx::On_ReadBMPFile(Path().c_str(), 0, 0, 0), rows[i].code) << i;
        // Disarms the hook, so that no failure is left over for the checks or for the next row.
        lqrx::testing::FailAllocations(0);
        ASSERT_EQ(messages.size(), 1u) << i;
        EXPECT_EQ(messages[0].id, rows[i].message) << i;
        EXPECT_EQ(messages[0].caption, rows[i].caption) << i;
    }
}

TEST_F(Bmp, PackedPictureHeaderIsChecked) {
    const std::string good = MakeBmp(24, 4, 2, Drawn({"#..#", ".##."}), {.file_header = false});
    struct Row {
        // Offsets count from the info header, as there is no file header: 0 its size, 4 width, 8
        // height, 14 depth, 16 compression.
        std::size_t at;
        // Four bytes are written, so at offset 14 a value covers the depth and the low half of the
        // compression. 0x00030018 means 24 bits with compression 3, and 0x00070001 means 1 bit
        // with compression 7.
        uint32_t value;
    } rows[] = {
        /* 0 */ {0, 12}, /* 1 */ {0, 108}, /* 2 */ {4, 0}, /* 3 */ {4, 0x80000000u},
        /* 4 */ {8, static_cast<uint32_t>(-2)}, /* 5 */ {14, 0x00030018}, /* 6 */ {14, 0x00070001},
        /* 7 */ {16, 1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        messages.clear();
        std::string bad = good;
        pictures::Put32(bad, rows[i].at, rows[i].value);
        EXPECT_EQ(lqrx::On_ConvertToMonoBmp(U(bad), 0, 0, 0), 3042) << i;
        EXPECT_EQ(messages, (std::vector<Message>{{406, "On_ConvertToMonoBmp()", "Not a recognised BMP format file.", 2}}))
            << i;
    }
    // A work picture that cannot be made.
    for (auto [w, h] : {std::pair{32768, 1}, {1, 32768}, {9000, 9000}}) {
        messages.clear();
        // The source is good here, so the requested size is what is refused, with 3065 and not
        // 3042. 9000 x 9000 shows that two sides below 32768 are not enough when the area is too
        // large.
        EXPECT_EQ(lqrx::On_ConvertToMonoBmp(U(good), w, h, 0), 3065);
        EXPECT_EQ(messages, (std::vector<Message>{{408, "On_ConvertToMonoBmp()", "The DC object is created failed.", 2}}));
    }
}

TEST_F(Bmp, UnreadableBitmaps) {
    std::vector<unsigned char> pixels(64, 0);
    // The members are width, height, stride and pixels, at four bytes a pixel. Row 2 has a stride
    // one byte short of 4 * 4 = 16; in row 4 the stride matches the width, so the width itself is
    // refused.
    const KBitmap rows[] = {
        /* 0 */ {0, 1, 16, pixels.data()}, /* 1 */ {4, 0, 16, pixels.data()}, /* 2 */ {4, 1, 15, pixels.data()},
        /* 3 */ {4, 1, 16, nullptr}, /* 4 */ {32768, 1, 131072, pixels.data()}, /* 5 */ {4, -1, 16, pixels.data()},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        messages.clear();
        EXPECT_EQ(lqrx::On_ConvertHBitmapToMonoBmp(&rows[i], 0, 0, 0), 3042) << i;
        EXPECT_EQ(messages, (std::vector<Message>{{406, "On_ConvertHBitmapToMonoBmp()",
                                                   "Not a recognised BMP format file.", 2}}))
            << i;
    }
    EXPECT_EQ(lqrx::On_ConvertHBitmapToMonoBmp(nullptr, 0, 0, 0), 3042);
}

TEST(CheckBmpImage, AcceptsWhatCarriesAColourTable) {
    const auto pattern = Drawn({"#..#", ".##."});
    const std::string one = MakeBmp(1, 4, 2, pattern);
    struct Row {
        std::string image;
        // The stated length can differ from the real one: row 5 passes the whole image but gives
        // its length as one byte less, which then disagrees with the size in the file header.
        std::size_t length;  // of the image unless ~0
        // The result is the number of table entries, and 0 where there is no table to use. A
        // 24-bit picture thus gives 0 just like a damaged one. In row 10 the size field is set to
        // the 20 bytes left, so that the missing header is the cause.
        uint32_t colours;
    } rows[] = {
        /* 0 */ {one, ~std::size_t{0}, 2},
        /* 1 */ {MakeBmp(4, 4, 2, pattern), ~std::size_t{0}, 16},
        /* 2 */ {MakeBmp(8, 4, 2, pattern), ~std::size_t{0}, 256},
        /* 3 */ {MakeBmp(8, 4, 2, pattern, {.colours_used = 201}), ~std::size_t{0}, 201},
        /* 4 */ {MakeBmp(24, 4, 2, pattern), ~std::size_t{0}, 0},
        /* 5 */ {one, one.size() - 1, 0},                    // file size one byte off
        /* 6 */ {one + "x", ~std::size_t{0}, 0},
        /* 7 */ {"BX" + one.substr(2), ~std::size_t{0}, 0},
        /* 8 */ {With32(one, 6, 1), ~std::size_t{0}, 0},
        /* 9 */ {With32(one, 14, 12), ~std::size_t{0}, 0},
        /* 10 */ {With32(one.substr(0, 20), 2, 20), ~std::size_t{0}, 0},  // too short for its header
        /* 11 */ {one.substr(0, 13), ~std::size_t{0}, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::size_t n = rows[i].length == ~std::size_t{0} ? rows[i].image.size() : rows[i].length;
        EXPECT_EQ(lqrx::CheckBmpImage(U(rows[i].image), n), rows[i].colours) << i;
    }
    EXPECT_EQ(lqrx::CheckBmpImage(nullptr, 100), 0u);
}

TEST(NormalizeMonoBmp, RewritesAWhiteFirstTable) {
    const auto pattern = Drawn({"#..#.", ".##.#"});
    std::string white_first = MakeBmp(1, 5, 2, pattern, {.white_first = true});
    const std::string before = white_first;
    // Table and bits are changed together: the entries become black, white and the pixel bits are
    // inverted, so the picture looks as before.
    EXPECT_EQ(lqrx::NormalizeMonoBmp(U(white_first), white_first.size()), 1);
    EXPECT_BYTES(white_first.substr(54, 8), std::string("\0\0\0\0\xFF\xFF\xFF\0", 8));
    // The pixels start at 54 + 2 * 4 = 62. The check runs to the end of the image, so padding bits
    // are inverted along with the pixels.
    for (std::size_t i = 62; i < before.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(white_first[i]), static_cast<unsigned char>(~before[i])) << i;
    EXPECT_BYTES(white_first.substr(0, 54), before.substr(0, 54));

    // Entry 0 black: nothing changes, whatever entry 1 holds.
    std::string black_first = MakeBmp(1, 5, 2, pattern);
    // Byte 58 is the first byte of entry 1, which makes that entry something other than pure
    // white.
    black_first[58] = 7;
    const std::string kept = black_first;
    EXPECT_EQ(lqrx::NormalizeMonoBmp(U(black_first), black_first.size()), 1);
    EXPECT_BYTES(black_first, kept);

    // Entry 0 dark but not exactly black, entry 1 light: the table becomes
    // black, white and the bits stay, so that the picture is not turned
    // into its negative.
    std::string near_black = MakeBmp(1, 5, 2, pattern);
    near_black.replace(54, 8, std::string("\x14\x14\x14\0\xF0\xF0\xF0\0", 8));
    std::string near_kept = near_black;
    near_kept.replace(54, 8, std::string("\0\0\0\0\xFF\xFF\xFF\0", 8));
    EXPECT_EQ(lqrx::NormalizeMonoBmp(U(near_black), near_black.size()), 1);
    EXPECT_BYTES(near_black, near_kept);

    // Not two colours, or not one bit per pixel: 0 and unchanged.
    std::string eight = MakeBmp(8, 5, 2, pattern, {.colours_used = 2});
    const std::string eight_kept = eight;
    EXPECT_EQ(lqrx::NormalizeMonoBmp(U(eight), eight.size()), 0);
    EXPECT_BYTES(eight, eight_kept);
}

TEST(NormalizeMonoBmp, NeverInvertsPastTheEnd) {
    const auto pattern = Drawn({"#..#.", ".##.#"});
    struct Row {
        // Offsets in the file: 10 is the pixel offset, 22 the height, 34 the image size.
        std::size_t at;
        uint32_t value;
    } rows[] = {
        /* 0 */ {34, 0xFFFFFFF0u},                 // image size far past the end
        /* 1 */ {10, 0xFFFFFFF0u},                 // pixel offset past the end
        /* 2 */ {34, 0},                           // size from the stride: 8 bytes
        /* 3 */ {22, 0x7FFFFFFF},                  // and a huge height with it
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // The table is white first because otherwise nothing would be inverted and no length would
        // matter.
        std::string image = MakeBmp(1, 5, 2, pattern, {.white_first = true});
        pictures::Put32(image, rows[i].at, rows[i].value);
        // An image size of 0 makes the length come from stride times height. Here that is 4 *
        // 0x7FFFFFFF, which is more than 32 bits hold.
        if (i == 3) pictures::Put32(image, 34, 0);
        // Exactly the image's bytes, so that a sanitizer sees every overrun.
        std::vector<unsigned char> exact(image.begin(), image.end());
        // Even with these fields the call returns 1; the range to invert has to be limited by the
        // length passed in.
        EXPECT_EQ(lqrx::NormalizeMonoBmp(exact.data(), exact.size()), 1) << i;
        // With the size taken from the stride, 4 * 2 = 8 bytes from 62 on must be inverted. For
        // the other rows the return value and the absence of an overrun are what is tested.
        if (i == 2) {
            for (std::size_t k = 62; k < image.size(); ++k)
                EXPECT_EQ(exact[k], static_cast<unsigned char>(~image[k])) << k;
        }
    }
}

}  // namespace
