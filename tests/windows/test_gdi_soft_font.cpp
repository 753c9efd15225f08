// Soft-font characters built from GDI faces: the cell holds the whole
// glyph where its A and C widths put it, on the font's baseline, and the
// character command around it is well formed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/text_layer.h"
#include "text/soft_font.h"
#include "text/soft_font_face.h"

namespace sf = lqrx::softfont;
namespace text = lqrx::text;

namespace {

// Builds soft-font characters from GDI faces and checks each stage against the one before. Measure
// gives a character's advance and its A and C widths, PlaceCell turns them into a cell width and a
// start position x0, DrawCell renders the glyph, and FindInk finds the box of its dots.
// DescribeCell, PutCharacterHead and PackInk then turn that box into the printer command, which
// the test takes apart byte by byte. The cell is read only after DrawCell has succeeded for that
// character.
KLogFont Face(const char* name, int height, int weight, bool italic) {
    // The zero fill also ends the face name, since strncpy below may copy up to the last byte but
    // one without writing a terminator.
    KLogFont f{};
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfItalic = italic;
    f.lfCharSet = 1;
    std::strncpy(f.lfFaceName, name, sizeof f.lfFaceName - 1);
    return f;
}

// Rows are stride bytes apart and the leftmost dot is the highest bit: x 10 is bit 0x20 of byte 1.
std::string CellDrawing(const sf::BuildFace& face, int width, int height) {
    std::string s;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            s += face.cell()[static_cast<std::size_t>(y) * face.stride() + x / 8] & (0x80 >> (x % 8)) ? '#' : '.';
        s += '\n';
    }
    return s;
}

// Releases the fonts after each test, so no test depends on faces opened by an earlier one.
class GdiSoftFont : public ::testing::Test {
protected:
    void TearDown() override { text::ReleaseFonts(); }
};

TEST_F(GdiSoftFont, CellsHoldTheWholeGlyphOnTheBaseline) {
    struct Row {
        const char* face;
        int height, weight;
        bool italic;
    } rows[] = {
        /* 0 */ {"Liberation Serif", -40, 400, false}, /* 1 */ {"Liberation Serif", -33, 400, true},
        /* 2 */ {"Liberation Sans", 50, 700, false},   /* 3 */ {"Liberation Sans", -14, 400, true},
    };
    const char* codes = "HIgjfW%";
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        sf::BuildFace face;
        ASSERT_TRUE(face.Open(Face(r.face, r.height, r.weight, r.italic))) << i;
        const sf::FontMetrics& m = face.metrics();
        ASSERT_GT(m.height, 0) << i;
        ASSERT_GT(m.descent, 0) << i;
        for (const char* p = codes; *p; ++p) {
            const auto code = static_cast<unsigned char>(*p);
            const std::string what = std::to_string(i) + " '" + *p + "'";
            const sf::BuildFace::Measures measures = face.Measure(code);
            EXPECT_EQ(measures.height, m.height) << what;
            // A glyph can start left of its pen position (a negative A width, common for an italic
            // j). x0 is the pen position within the cell and has to make up for that.
            const sf::CellPlacement place = sf::PlaceCell(code, measures.advance, measures.a, measures.c);
            const int width = static_cast<int>(place.width);
            ASSERT_TRUE(face.DrawCell(code, place.x0, width, m.height)) << what;
            const sf::InkBox box = sf::FindInk(face.cell(), face.stride(), width, m.height);
            ASSERT_TRUE(box.ink) << what;
            // The ink lies in the black box of the A, B and C widths (the
            // outline's box, rounded outwards), which lies in the cell.
            const int b = measures.advance - measures.a - measures.c;
            // The advance is A + B + C, so an advance of 20 with A 2 and C 1 leaves a B of 17.
            EXPECT_GE(place.x0 + measures.a, 0) << what;
            EXPECT_LE(place.x0 + measures.a + b, width) << what;
            EXPECT_GE(box.left, place.x0 + measures.a) << what << "\n" << CellDrawing(face, width, m.height);
            // box.right is the last inked column, hence the - 1.
            EXPECT_LE(box.right, place.x0 + measures.a + b - 1) << what << "\n" << CellDrawing(face, width, m.height);
            // B is rounded outwards, so the dots may fall short of it, here by up to 4.
            EXPECT_GE(box.width(), b - 4) << what << "\n" << CellDrawing(face, width, m.height);
            // The baseline lies between rows: baseline() - 1 is the last row above it.
            if (*p == 'g' || *p == 'j') {
                EXPECT_GT(box.bottom, m.baseline() - 1) << what;  // a descender
            } else if (*p != 'f' && *p != '%') {
                EXPECT_EQ(box.bottom, m.baseline() - 1) << what << "\n" << CellDrawing(face, width, m.height);
            }

            // The character command: the head, the descriptor and the rows.
            const sf::Descriptor d = sf::DescribeCell(box, m.baseline(), measures.advance);
            EXPECT_EQ(d.width, box.width()) << what;
            EXPECT_EQ(d.left, box.left) << what;
            // The top is counted upwards from the baseline: with a baseline of 30 and first ink in
            // row 8 it is 22.
            EXPECT_EQ(d.top, m.baseline() - box.top) << what;
            // The length of the head varies with the digits in it, so the buffer allows for the
            // longest; it is cut to size once PutCharacterHead has returned the real length.
            std::vector<unsigned char> record(sf::kCharacterHeadMax + box.bytes());
            const std::size_t head = sf::PutCharacterHead(record.data(), code, box.bytes(), d);
            sf::PackInk(face.cell(), face.stride(), box, record.data() + head);
            record.resize(head + box.bytes());
            // The count before W covers the descriptor and the bitmap together, and the number
            // before E is the character code, 72 for H.
            const std::string start = "\x1b*c" + std::to_string(code) + "E\x1b(s" +
                                      std::to_string(box.bytes() + sf::kDescriptorSize) + "W";
            // Must hold before going on, because the descriptor is located by the length of this
            // start.
            ASSERT_EQ(std::string(record.begin(), record.begin() + static_cast<long>(start.size())), start) << what;
            const unsigned char* desc = record.data() + start.size();
            EXPECT_EQ(record.size(), start.size() + sf::kDescriptorSize + box.bytes()) << what;
            // Two-byte fields have the high byte first: 0x01 0x2C reads as 300.
            auto field = [&](int at) { return (desc[at] << 8) | desc[at + 1]; };
            EXPECT_EQ(desc[0], 4) << what;
            EXPECT_EQ(field(10), box.width()) << what;
            EXPECT_EQ(field(12), box.height()) << what;
            // The advance is stored in quarter dots: 25 dots give 100.
            EXPECT_EQ(field(14), measures.advance * 4) << what;
            // Every bitmap row has ink at the box's edges somewhere.
            const std::size_t row_bytes = (static_cast<std::size_t>(box.width()) + 7) / 8;
            const unsigned char* bits = record.data() + head;
            bool first_column = false, last_column = false;
            // Proves that the box is tight and the rows are packed from its left edge. For a width
            // of 10 the last column is bit 0x40 of byte 1 in each row.
            for (int y = 0; y < box.height(); ++y) {
                first_column |= (bits[y * row_bytes] & 0x80) != 0;
                const int last = box.width() - 1;
                last_column |= (bits[y * row_bytes + last / 8] & (0x80 >> (last % 8))) != 0;
            }
            EXPECT_TRUE(first_column && last_column) << what;
        }
    }
}

// A blank glyph must still measure and draw successfully; only FindInk tells that there is nothing
// to send.
TEST_F(GdiSoftFont, ASpaceHasAnAdvanceAndNoInk) {
    sf::BuildFace face;
    ASSERT_TRUE(face.Open(Face("Liberation Sans", -30, 400, false)));
    const sf::BuildFace::Measures m = face.Measure(' ');
    EXPECT_GT(m.advance, 0);
    const sf::CellPlacement place = sf::PlaceCell(' ', m.advance, m.a, m.c);
    ASSERT_TRUE(face.DrawCell(' ', place.x0, static_cast<int>(place.width), face.metrics().height));
    EXPECT_FALSE(sf::FindInk(face.cell(), face.stride(), static_cast<int>(place.width), face.metrics().height).ink);
}

}  // namespace
