// Lines, boxes and stored graphics on a label.
#include "emulator/renderer_impl.h"

#include <algorithm>

#include "emulator/reading.h"

namespace lqrxemu {

Bitmap Renderer::Impl::Graphic(const Field& f, const LabelFormat& label, std::vector<std::string>& notes) {
    auto it = label.graphics.find(f.data);
    if (it == label.graphics.end()) {
        notes.push_back("graphic " + f.data + " is not in the printer's memory");
        return Bitmap();
    }
    return Magnified(it->second->image, f.hfactor, f.vfactor, "graphic " + f.data, notes);
}

// Lines and boxes go straight onto the label, turned about their corner.
void Renderer::Impl::Shape(Bitmap& canvas, const Field& f, int x, int y, Unit unit, std::vector<std::string>& notes) {
    const std::string& d = f.data;
    auto value = [&](std::size_t at) { return Conv(Number(d.substr(at, 4)), unit); };
    auto rect = [&](int rx, int ry, int rw, int rh, int w, int h) {
        // (rx, ry, rw, rh) inside a w by h shape, turned like a field image.
        int ox = rx, oy = ry, ow = rw, oh = rh;
        switch (f.rotation) {
        case 2: ox = ry; oy = w - rx - rw; ow = rh; oh = rw; break;
        case 3: ox = w - rx - rw; oy = h - ry - rh; break;
        case 4: ox = h - ry - rh; oy = rx; ow = rh; oh = rw; break;
        default: break;
        }
        Bitmap block(std::min(ow, canvas.width + 1), std::min(oh, canvas.height + 1));
        if (block.empty()) return;
        std::fill(block.px.begin(), block.px.end(), uint8_t(1));
        Blit(canvas, block, x + ox, y + oy, f.logic);
    };
    if (d.size() == 9 && d[0] == 'l' && AllDigits(d.substr(1))) {
        const int w = value(1), h = value(5);
        rect(0, 0, w, h, w, h);
    } else if (d.size() == 17 && d[0] == 'b' && AllDigits(d.substr(1))) {
        // Four bands that do not overlap, so that an inverting box
        // inverts each dot once; edges thicker than half the box fill it.
        const int w = value(1), h = value(5);
        const int top = std::min(value(9), h), side = std::min(value(13), w);
        const int bottom = std::max(top, h - top), right = std::max(side, w - side);
        rect(0, 0, w, top, w, h);
        rect(0, bottom, w, h - bottom, w, h);
        rect(0, top, side, bottom - top, w, h);
        rect(right, top, w - right, bottom - top, w, h);
    } else {
        notes.push_back("line or box geometry not understood: " + d.substr(0, 24));
    }
}

}  // namespace lqrxemu
