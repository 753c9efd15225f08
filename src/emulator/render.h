// Draws the labels the virtual printer completed as one-bit images, and
// describes them in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emulator/bitmap.h"
#include "emulator/printer.h"

namespace lqrxemu {

struct RenderOptions {
    int dpi = 203;           // 203 or 300
    int width = 0;           // label width in dots; 0: four inches
    std::string mono_font;   // monospace face for the resident fonts; "" finds DejaVu Sans Mono
    // The field images of one label hold at most about this many pixels
    // (a byte each); the fields beyond are left out, and said so.
    std::size_t max_label_pixels = std::size_t(1) << 28;
};

struct RenderedLabel {
    Bitmap image;
    // What the picture shows only approximately, or could not show.
    std::vector<std::string> notes;
};

// Resident fonts 0 to 8: the character cell the preview gives each at 203 dpi
// (width, height in dots, spacing included); scaled for 300 dpi.
struct Cell {
    int width;
    int height;
};
Cell ResidentCell(char font, int dpi);

class Renderer {
public:
    explicit Renderer(RenderOptions options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Copy 0 is the first label of the format.
    RenderedLabel Render(const LabelFormat& label, int copy);
    const RenderOptions& options() const;
    bool has_mono_font() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A plain-text description: settings, fields with their positions and data,
// what the printer holds, what it did not understand.
std::string Summary(const LabelFormat& label, int copy, const RenderedLabel& rendered, const Printer& printer,
                    const RenderOptions& options);

// PNG of a one-bit image (black 1 becomes a black pixel), with its
// resolution; each note becomes a "Comment" text of the file, so that the
// picture itself says what it shows only approximately.
std::vector<uint8_t> EncodePng(const Bitmap& image, int dpi, const std::vector<std::string>& notes = {});
bool WritePng(const Bitmap& image, int dpi, const std::string& path, const std::vector<std::string>& notes = {});

}  // namespace lqrxemu
