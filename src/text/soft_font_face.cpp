// The soft-font build's view of the text layer: one font of a logical-font
// record, measured and drawn one character at a time.
#include "text/soft_font_face.h"

#include <string>

#include "frame/job_state.h"
#include "platform/raster.h"
#include "platform/text_layer.h"

namespace lqrx::softfont {

// Opens one font from a logical-font record and turns single characters of it into one-bit cells.
// Open must have succeeded before Measure or DrawCell runs, since both use the font pointer it
// stores. The caller measures a character first, derives the cell's size and origin from the
// result, then draws. Drawing paints a 32-bit surface and packs it into a buffer that the object
// keeps and reuses for the next character.
struct BuildFace::Impl {
    text::Font* font = nullptr;
    std::u16string character;  // the character of the code being built
};

BuildFace::BuildFace() = default;

BuildFace::~BuildFace() {
    delete impl_;
    Deallocate(cell_);
}

bool BuildFace::Open(const KLogFont& used) {
    impl_ = new Impl;
    text::FontSpec request;
    request.height = used.lfHeight;
    request.width = used.lfWidth;
    // The request may go up to 1000, whereas WeightCode stops at 900 for the header byte; both
    // read 0 and below as 400.
    request.weight = used.lfWeight <= 0 ? 400 : used.lfWeight > 1000 ? 1000 : used.lfWeight;
    request.italic = used.lfItalic != 0;
    request.underline = used.lfUnderline != 0;
    request.strike_out = used.lfStrikeOut != 0;
    request.face = used.lfFaceName[0] ? used.lfFaceName : nullptr;
    impl_->font = text::OpenFont(request);
    if (!impl_->font) return false;
    const text::FontMetrics& m = text::Metrics(*impl_->font);
    metrics_.height = m.height;
    metrics_.descent = m.descent;
    metrics_.average_width = m.average_width;
    metrics_.pitch_and_family = m.pitch_and_family;
    return true;
}

BuildFace::Measures BuildFace::Measure(unsigned char code) {
    impl_->character.assign(1, text::SingleByteToUtf16(code));
    Measures m;
    const text::Extent extent =
        text::MeasureText(*impl_->font, impl_->character.data(), impl_->character.size());
    m.advance = extent.width;
    m.height = extent.height;
    text::AbcWidths abc;
    // When no widths are reported, A and C stay 0 and PlaceCell adds no overhang.
    if (text::CharAbcWidths(*impl_->font, impl_->character[0], &abc)) {
        m.a = abc.a;
        m.c = abc.c;
    }
    return m;
}

bool BuildFace::DrawCell(unsigned char code, int x0, int width, int height) {
    raster::Surface surface;
    if (!surface.Create(width, height)) return false;
    impl_->character.assign(1, text::SingleByteToUtf16(code));
    const text::Canvas canvas{reinterpret_cast<uint32_t*>(surface.data()), surface.width(), surface.height(),
                              static_cast<std::size_t>(surface.width())};
    text::DrawText(*impl_->font, canvas, x0, 0, 0, impl_->character.data(), impl_->character.size(),
                   raster::kBlack);

    // Read back at one bit: ink is 1, rows top first.
    stride_ = (static_cast<std::size_t>(width) + 7) / 8;
    const std::size_t need = stride_ * static_cast<std::size_t>(height);
    // The buffer only grows. Its room drops to 0 before the new allocation, so a failed one leaves
    // a null cell that counts as having no space.
    if (need > cell_room_) {
        Deallocate(cell_);
        cell_room_ = 0;
        cell_ = static_cast<unsigned char*>(Allocate(need));
        if (!cell_) return false;
        cell_room_ = need;
    }
    for (int y = 0; y < height; ++y) {
        const uint32_t* pixels = surface.Row(y);
        unsigned char* row = cell_ + static_cast<std::size_t>(y) * stride_;
        // The buffer may still hold the previous character, and the loop below only sets bits.
        // Column 10 sets bit 0x20 of byte 1.
        for (std::size_t i = 0; i < stride_; ++i) row[i] = 0;
        for (int x = 0; x < width; ++x)
            if (!raster::IsWhite(pixels[x])) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
    return true;
}

}  // namespace lqrx::softfont
