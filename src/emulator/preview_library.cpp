// liblqrx-preview.so: a stream read by the virtual printer and drawn as PNG
// pictures, behind a C interface (lqrx_preview.h).
#include "emulator/lqrx_preview.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emulator/printer.h"
#include "emulator/render.h"

// Runs a whole stream through a virtual printer and keeps the resulting PNG files, notes and exit
// status in one object for C callers. LqrxPreviewRender checks its arguments and lets a Reading
// feed the printer, draw the labels after each piece and settle the status at the end. The other
// functions only look into the finished object, so the pointers they return live as long as it
// does. The caller owns the object and gives it back to LqrxPreviewFree.
struct LqrxPreview {
    std::vector<std::vector<uint8_t>> pictures;
    std::string notes;
    int status = 0;
};

namespace {

// lqrx-render's exit statuses (its --help and manual page give them).
enum Status { kDrawn = 0, kFailed = 1, kNotUnderstood = 3, kEndedInside = 4, kNotDrawn = 5 };

// The stream is fed in pieces of this size, and the labels it completed are
// drawn after each piece, so that labels waiting to be drawn never hold much
// of the stream's memory budget.
constexpr std::size_t kPiece = 64 * 1024;

class Reading {
public:
    Reading(LqrxPreview& out, lqrxemu::RenderOptions options, long max_pictures)
        : out_(out), renderer_(std::move(options)), max_pictures_(max_pictures) {}

    void Read(std::string_view stream) {
        // A printer that has refused the stream reads no more, so feeding stops; its notes and the
        // labels completed before are still used.
        for (std::size_t at = 0; at < stream.size() && !printer_.refused(); at += kPiece) {
            printer_.Feed(stream.substr(at, kPiece));
            Draw();
        }
        printer_.Finish();
        Draw();
        for (const lqrxemu::Note& n : printer_.notes())
            out_.notes += "offset " + std::to_string(n.offset) + ": " + n.text + "\n";
        if (printer_.notes_dropped()) out_.notes += "and " + std::to_string(printer_.notes_dropped()) + " more notes\n";
        if (skipped_)
            out_.notes += std::to_string(skipped_) + " pictures beyond the " + std::to_string(max_pictures_) +
                          " of the stream not drawn\n";
        // A stream that breaks off makes a note of its own. It is taken out of the count, so that
        // a stream whose one note is this gets status 4 and not 3.
        const std::size_t other_notes = printer_.notes_made() - (printer_.ended_inside() ? 1 : 0);
        // The first condition that holds wins, so a picture that failed outranks bytes not
        // understood, and those outrank a cut-off end.
        if (failed_) out_.status = kFailed;
        else if (printer_.refused() || other_notes > 0) out_.status = kNotUnderstood;
        else if (printer_.ended_inside()) out_.status = kEndedInside;
        else if (out_.pictures.empty() || skipped_ > 0) out_.status = kNotDrawn;
        else out_.status = kDrawn;
    }

private:
    void Draw() {
        for (const auto& label : printer_.TakeLabels()) {
            for (int copy = 0; copy < label->quantity; ++copy) {
                // Counts the copies left of this label at once: with a limit of 10, 8 pictures
                // made and 5 copies wanted, two are drawn and 3 skipped. Later labels are still
                // taken from the printer and counted.
                if (long(out_.pictures.size()) >= max_pictures_) {
                    skipped_ += label->quantity - copy;
                    break;
                }
                const lqrxemu::RenderedLabel r = renderer_.Render(*label, copy);
                std::vector<uint8_t> png = lqrxemu::EncodePng(r.image, renderer_.options().dpi, r.notes);
                if (png.empty()) {
                    out_.notes += "label at offset " + std::to_string(label->offset) + ": no PNG could be made\n";
                    failed_ = true;
                    // A failed picture is not stored, so it takes no place under the limit.
                    continue;
                }
                out_.pictures.push_back(std::move(png));
            }
        }
    }

    LqrxPreview& out_;
    // Made with its own memory, so fonts, graphics and forms of one preview never reach another.
    lqrxemu::Printer printer_;
    lqrxemu::Renderer renderer_;
    long max_pictures_;
    long skipped_ = 0;
    bool failed_ = false;
};

}  // namespace

extern "C" {

LqrxPreview* LqrxPreviewRender(const unsigned char* bytes, size_t length, int dpi, int width, int max_pictures) {
    if ((bytes == nullptr && length > 0) || (dpi != 203 && dpi != 300) || width < 0 ||
        width > LQRX_PREVIEW_MAX_WIDTH || max_pictures < 1 || max_pictures > LQRX_PREVIEW_MAX_PICTURES)
        return nullptr;
    // Running out of memory becomes a null result here, as C callers cannot catch it; the
    // unique_ptr frees the half-made preview.
    try {
        auto preview = std::make_unique<LqrxPreview>();
        lqrxemu::RenderOptions options;
        options.dpi = dpi;
        options.width = width;
        Reading reading(*preview, options, max_pictures);
        reading.Read(length ? std::string_view(reinterpret_cast<const char*>(bytes), length) : std::string_view());
        return preview.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int LqrxPreviewCount(const LqrxPreview* preview) { return preview ? int(preview->pictures.size()) : 0; }

const unsigned char* LqrxPreviewPng(const LqrxPreview* preview, int index, size_t* length) {
    if (!preview || index < 0 || std::size_t(index) >= preview->pictures.size()) return nullptr;
    const std::vector<uint8_t>& png = preview->pictures[std::size_t(index)];
    // Left untouched when null is returned.
    if (length) *length = png.size();
    return png.data();
}

const char* LqrxPreviewNotes(const LqrxPreview* preview) { return preview ? preview->notes.c_str() : ""; }

int LqrxPreviewStatus(const LqrxPreview* preview) { return preview ? preview->status : kFailed; }

void LqrxPreviewFree(LqrxPreview* preview) { delete preview; }

}  // extern "C"
