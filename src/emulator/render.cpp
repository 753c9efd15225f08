// The renderer: a label format drawn field by field onto a label of the
// media's size.
#include "emulator/render.h"

#include <algorithm>
#include <filesystem>

#include "emulator/reading.h"
#include "emulator/renderer_impl.h"

namespace lqrxemu {

// Draws a label in two passes. The first turns each field into its own image and tracks the lowest
// dot reached, because a label without a set length takes its height from that. The second
// combines the images onto a canvas in format order, each with its own logic, and only then
// enlarges the result for the size record. Lines and boxes wait for the second pass, since they
// are drawn straight onto the canvas. The constructor settles the options and opens the font face,
// and both stay in Impl for later calls of Render.
Cell ResidentCell(char font, int dpi) {
    static const Cell cells[9] = {{6, 8}, {8, 15}, {12, 20}, {16, 28}, {20, 36}, {30, 52}, {34, 64}, {17, 27}, {17, 28}};
    // Any other character gets the cell of font 2: 12 x 20, which becomes 18 x 30 at 300 dpi.
    const int i = (font >= '0' && font <= '8') ? font - '0' : 2;
    return {Scaled(cells[i].width, dpi), Scaled(cells[i].height, dpi)};
}

Renderer::Impl::Impl(RenderOptions o) : options(std::move(o)) {
    // The resolution is settled first because the default width is derived from it: 812 dots at
    // 203 dpi, 1200 at 300.
    if (options.dpi != 300) options.dpi = 203;
    if (options.width <= 0) options.width = 4 * options.dpi;
    options.width = std::min(options.width, kMaxSide);
    std::string path = options.mono_font;
    if (path.empty()) {
        for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                                      "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
                                      "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"}) {
            std::error_code ec;
            // With an error code, a path that cannot be examined counts as absent instead of
            // throwing.
            if (std::filesystem::exists(candidate, ec)) {
                path = candidate;
                break;
            }
        }
    }
    // Without a usable face the renderer still works: face stays null, Glyph gives empty images,
    // and has_mono_font reports it.
    if (!path.empty() && FT_Init_FreeType(&ft) == 0) {
        if (FT_New_Face(ft, path.c_str(), 0, &face) != 0) face = nullptr;
    }
}

Renderer::Impl::~Impl() {
    // The face goes before the library, which would otherwise free it first and leave this call a
    // dangling handle.
    if (face) FT_Done_Face(face);
    if (ft) FT_Done_FreeType(ft);
}

Renderer::Renderer(RenderOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Renderer::~Renderer() = default;
const RenderOptions& Renderer::options() const { return impl_->options; }
bool Renderer::has_mono_font() const { return impl_->face != nullptr; }

RenderedLabel Renderer::Render(const LabelFormat& label, int copy) {
    Impl& m = *impl_;
    RenderedLabel out;
    const Settings& s = label.settings;
    const Unit unit = s.unit;
    const int dpi = m.options.dpi;
    // The field pointer reaches into the label passed to Render, so a Placed must not outlive that
    // call.
    struct Placed {
        const Field* field;
        Bitmap image;
        int x, y;
    };
    std::vector<Placed> placed;
    int bottom = 0;
    const int margin = m.Conv(s.margin, unit);
    std::size_t work = 0;  // pixels of the field images so far
    for (std::size_t i = 0; i < label.fields.size(); ++i) {
        // Tested before a field is drawn, so the field that crosses the limit is still shown and
        // only those after it are left out.
        if (work > m.options.max_label_pixels) {
            out.notes.push_back("fields " + std::to_string(i + 1) + " to " + std::to_string(label.fields.size()) +
                                " not drawn: the label holds more than the preview draws");
            break;
        }
        const Field& f = label.fields[i];
        std::vector<std::string> notes;
        const int x = m.Conv(f.column, unit) + margin, y = m.Conv(f.row, unit);
        Bitmap image;
        const std::string data = CountedData(f, copy, label.amount);
        if (f.type == "X") {
            placed.push_back({&f, Bitmap(), x, y});
            const std::string& d = f.data;
            // Only the extent is read here. In inch units at 203 dpi, l01000050 is 203 wide and
            // 102 high, and a quarter turn makes the width count downwards.
            if (d.size() >= 9 && AllDigits(d.substr(1, 8))) {
                const int w = m.Conv(Number(d.substr(1, 4)), unit), h = m.Conv(Number(d.substr(5, 4)), unit);
                bottom = std::max(bottom, y + ((f.rotation == 2 || f.rotation == 4) ? w : h));
                // A shape keeps no image but still costs drawing time, so its area is charged up
                // to the field limit.
                work += std::min(std::size_t(w) * std::size_t(h), kMaxFieldPixels);
            }
        } else {
            if (f.type == "Y") {
                image = m.Graphic(f, label, notes);
            } else if (IsText(f)) {
                image = m.Text(f, label, data, notes);
            } else if (f.type.size() == 3 || f.type == "z" || f.type == "u") {
                image = m.Symbol(f, data, unit, notes);
            } else {
                image = m.Barcode(f, data, unit, notes);
            }
            // Mirroring comes before turning, so it flips the field along its own reading
            // direction, whatever its rotation.
            if (f.mirrored) image = Mirror(image);
            image = Rotate(image, f.rotation);
            bottom = std::max(bottom, y + image.height);
            work += image.px.size();
            placed.push_back({&f, std::move(image), x, y});
        }
        for (auto& n : notes) {
            if (std::find(out.notes.begin(), out.notes.end(), n) == out.notes.end()) out.notes.push_back(n);
        }
    }
    // The size record makes every dot of the format dot_width by dot_height
    // dots of the label: the format is drawn at its own dots and enlarged
    // onto the label, whose size stays what the media gives.
    const int dw = std::clamp(s.dot_width, 1, 9), dh = std::clamp(s.dot_height, 1, 9);
    int height;
    if (s.label_length > 0) {
        height = s.label_length * dpi / 100;
    } else if (s.sensor == 'c' && s.continuous_length > 0) {
        height = s.continuous_length * dpi / 100;
    } else {
        // The lowest dot is in format dots, hence the factor: 500 with dh 2 gives 1000 + 25 = 1025
        // at 203 dpi. A nearly empty label is still one inch high.
        height = std::max(dpi, bottom * dh + dpi / 8);  // fitted to what the label holds
    }
    height = std::clamp(height, 1, kMaxLabelInches * dpi);
    const int width = m.options.width;
    // Rounded up so that the enlarged canvas covers the label: 812 dots at dw 3 need 271 columns.
    Bitmap canvas((width + dw - 1) / dw, (height + dh - 1) / dh);
    for (Placed& p : placed) {
        if (p.field->type == "X") {
            std::vector<std::string> notes;
            m.Shape(canvas, *p.field, p.x, p.y, unit, notes);
            for (auto& n : notes) out.notes.push_back(n);
        } else {
            Blit(canvas, p.image, p.x, p.y, p.field->logic);
        }
    }
    if (dw > 1 || dh > 1) {
        Bitmap big(width, height);
        const std::size_t w = std::size_t(big.width);
        for (int yy = 0; yy < big.height; ++yy) {
            uint8_t* row = &big.px[std::size_t(yy) * w];
            // Only the first row of each group of dh is expanded, the others copy the row above.
            // Row 0 is expanded, so there is a row to copy from.
            if (yy % dh != 0) {
                std::copy_n(row - w, w, row);
                continue;
            }
            const uint8_t* src = &canvas.px[std::size_t(yy / dh) * std::size_t(canvas.width)];
            for (std::size_t xx = 0; xx < w; ++xx) row[xx] = src[xx / std::size_t(dw)];
        }
        canvas = std::move(big);
    }
    out.image = std::move(canvas);
    return out;
}

}  // namespace lqrxemu
