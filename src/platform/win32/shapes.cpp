// Shapes drawn by GDI: the surface is copied into a DIB section, drawn on
// there and copied back. Ellipses are filled elliptic regions, lines are
// drawn with a black pen from MoveToEx to LineTo.
#include "platform/shapes.h"

#include "platform/win32/gdi_surface.h"

namespace lqrx::shapes {

namespace {

bool Load(gdi::DibSurface& dib, const raster::Surface& surface) {
    if (surface.empty() || !dib.Create(surface.width(), surface.height())) return false;
    dib.CopyIn(reinterpret_cast<const uint32_t*>(surface.data()), static_cast<std::size_t>(surface.width()),
               surface.width(), surface.height(), 0, 0);
    return true;
}

void Store(gdi::DibSurface& dib, raster::Surface& surface) {
    dib.CopyOut(reinterpret_cast<uint32_t*>(surface.data()), static_cast<std::size_t>(surface.width()),
                surface.width(), surface.height(), 0, 0);
}

// The elliptic region inscribed in the pixels [left, right) x [top, bottom).
// GDI implementations place the excluded right and bottom edges of an
// elliptic region a pixel apart; the region whose box is the one asked for
// is taken.
HGDIOBJ EllipseRegion(int left, int top, int right, int bottom) {
    HRGN region = CreateEllipticRgn(left, top, right + 1, bottom + 1);
    RECT box;
    if (region && GetRgnBox(region, &box) != ERROR && box.right <= right && box.bottom <= bottom) return region;
    if (region) DeleteObject(region);
    return CreateEllipticRgn(left, top, right, bottom);
}

}  // namespace

Result Ellipse(raster::Surface& surface, int width, int height, int pen, bool fill) {
    gdi::DibSurface dib;
    if (!Load(dib, surface)) return Result::NoFill;
    gdi::Owned black(CreateSolidBrush(RGB(0, 0, 0)));
    if (!black) return Result::NoFill;
    // The shape as a region: GDI's elliptic regions are symmetric about
    // both axes, its wide pens along a curve are not.
    gdi::Owned shape(EllipseRegion(0, 0, width, height));
    if (!shape) return Result::NoFill;
    // Inside frame: the outline is the ring between the shape and the shape
    // shrunk by the pen on every side; a pen of half the shape or more
    // fills it.
    if (!fill && 2LL * pen < width && 2LL * pen < height) {
        gdi::Owned inner(EllipseRegion(pen, pen, width - pen, height - pen));
        if (!inner || CombineRgn(static_cast<HRGN>(shape.get()), static_cast<HRGN>(shape.get()),
                                 static_cast<HRGN>(inner.get()), RGN_DIFF) == ERROR)
            return Result::NoPen;
    }
    if (!FillRgn(dib.dc(), static_cast<HRGN>(shape.get()), static_cast<HBRUSH>(black.get()))) return Result::NoFill;
    Store(dib, surface);
    return Result::Ok;
}

Result Line(raster::Surface& surface, int width, int height, int x0, int y0, int x1, int y1, int pen) {
    gdi::DibSurface dib;
    if (!Load(dib, surface)) return Result::NoPen;
    gdi::Owned outline(CreatePen(PS_INSIDEFRAME, pen, RGB(0, 0, 0)));
    if (!outline) return Result::NoPen;
    // The pen's round ends stay in the box; the columns that the surface
    // adds to whole bytes stay white.
    const int saved = SaveDC(dib.dc());
    if (!saved) return Result::NoPen;
    bool drawn = false;
    {
        gdi::Selection with_pen(dib.dc(), outline.get());
        drawn = with_pen.ok() && IntersectClipRect(dib.dc(), 0, 0, width, height) != ERROR &&
                MoveToEx(dib.dc(), x0, y0, nullptr) && LineTo(dib.dc(), x1, y1);
    }
    RestoreDC(dib.dc(), saved);
    if (!drawn) return Result::NoPen;
    Store(dib, surface);
    return Result::Ok;
}

}  // namespace lqrx::shapes
