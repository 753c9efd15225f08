// What a soft-font build takes from the text layer: the font of a
// logical-font record at the reference device, its metrics, the measures of
// one character and its drawing in a cell.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lqrx.h"
#include "text/soft_font.h"

namespace lqrx::softfont {

class BuildFace {
public:
    BuildFace();
    ~BuildFace();
    BuildFace(const BuildFace&) = delete;
    BuildFace& operator=(const BuildFace&) = delete;

    // Creates the font described by `used` (escapement 0). False when no
    // font can be made of it.
    [[nodiscard]] bool Open(const KLogFont& used);

    const FontMetrics& metrics() const { return metrics_; }

    // The one-byte string `code` in the font (the byte's character of a
    // single-byte code page, text::SingleByteToUtf16): its advance width and
    // height (the text extent), and the character's A and C widths.
    struct Measures {
        int advance = 0;
        int height = 0;
        int a = 0;
        int c = 0;
    };
    Measures Measure(unsigned char code);

    // Draws `code` in black at (x0, 0) on a white cell of width x height and
    // reads it back at one bit: rows top first, `stride()` bytes each, most
    // significant bit leftmost, 1 for ink, bits past the width 0. The cell
    // stays valid until the next call. False when memory runs out or the
    // cell is larger than a surface may be.
    [[nodiscard]] bool DrawCell(unsigned char code, int x0, int width, int height);
    const unsigned char* cell() const { return cell_; }
    std::size_t stride() const { return stride_; }

private:
    struct Impl;
    Impl* impl_ = nullptr;
    FontMetrics metrics_;
    unsigned char* cell_ = nullptr;
    std::size_t cell_room_ = 0;
    std::size_t stride_ = 0;
};

}  // namespace lqrx::softfont
