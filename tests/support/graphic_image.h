// The graphic that a host-drawn command queued: its records and its PCX
// image decoded to pixels.
#pragma once

#include <optional>
#include <string>

#include "frame/job_state.h"
#include "pictures.h"

namespace lqrxtest {

struct Graphic {
    std::string head;  // delete record and download head
    pictures::Pcx pcx;
    int width() const { return pcx.width; }
    int height() const { return pcx.height; }
    // Pixel (x, y) from the top-left is black.
    bool Black(int x, int y) const {
        const unsigned char byte = static_cast<unsigned char>(pcx.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x / 8)]);
        return ((byte >> (7 - x % 8)) & 1) == 0;
    }
    int BlackCount(int x0, int y0, int x1, int y1) const {  // [x0, x1) x [y0, y1)
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Black(x, y);
        return n;
    }
    int BlackCount() const { return BlackCount(0, 0, width(), height()); }
};

inline std::string JobBytes() {
    const auto& b = lqrx::Job().JobBuffer;
    return b.block ? std::string(reinterpret_cast<const char*>(b.block), b.length) : std::string();
}
inline std::string FieldBytes() {
    const auto& b = lqrx::Job().FieldBuffer;
    return b.block ? std::string(reinterpret_cast<const char*>(b.block), b.length) : std::string();
}

// The one graphic in the job buffer: STX x..CR LF STX I..CR, then the image.
inline std::optional<Graphic> QueuedGraphic() {
    const std::string job = JobBytes();
    const std::size_t download = job.find("\x02I");
    if (download == std::string::npos) return std::nullopt;
    const std::size_t image = job.find('\r', download);
    if (image == std::string::npos) return std::nullopt;
    auto pcx = pictures::DecodePcx(job.substr(image + 1));
    if (!pcx) return std::nullopt;
    return Graphic{job.substr(0, image + 1), *pcx};
}

}  // namespace lqrxtest
