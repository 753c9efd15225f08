#include "platform/shapes.h"

#include <cairo.h>

namespace lqrx::shapes {

namespace {

// A Cairo context drawing straight into the surface's pixels (RGB24 is the
// surface's own layout: 32 bits, the top byte unused).
struct Drawing {
    cairo_surface_t* target = nullptr;
    cairo_t* cr = nullptr;

    explicit Drawing(raster::Surface& surface) {
        target = cairo_image_surface_create_for_data(surface.data(), CAIRO_FORMAT_RGB24, surface.width(),
                                                     surface.height(), static_cast<int>(surface.stride()));
        if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) return;
        cr = cairo_create(target);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(cr, 0, 0, 0);
    }
    ~Drawing() {
        if (cr) cairo_destroy(cr);
        if (target) {
            cairo_surface_flush(target);
            cairo_surface_destroy(target);
        }
    }
    bool ok() const { return cr && cairo_status(cr) == CAIRO_STATUS_SUCCESS; }
};

void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
    cairo_close_path(cr);
    cairo_restore(cr);
}

}  // namespace

Result Ellipse(raster::Surface& surface, int width, int height, int pen, bool fill) {
    Drawing d(surface);
    if (!d.ok()) return Result::NoFill;
    const double rx = width / 2.0, ry = height / 2.0;
    EllipsePath(d.cr, rx, ry, rx, ry);
    // Inside frame: the outline is the ring between the shape and the shape
    // shrunk by the pen on every side.
    if (!fill && pen < rx && pen < ry) {
        EllipsePath(d.cr, rx, ry, rx - pen, ry - pen);
        cairo_set_fill_rule(d.cr, CAIRO_FILL_RULE_EVEN_ODD);
    }
    cairo_fill(d.cr);
    return cairo_status(d.cr) == CAIRO_STATUS_SUCCESS ? Result::Ok : Result::NoFill;
}

Result Line(raster::Surface& surface, int width, int height, int x0, int y0, int x1, int y1, int pen) {
    Drawing d(surface);
    if (!d.ok()) return Result::NoPen;
    // The pen's round ends stay in the box; the columns that the surface
    // adds to whole bytes stay white.
    cairo_rectangle(d.cr, 0, 0, width, height);
    cairo_clip(d.cr);
    cairo_set_line_width(d.cr, pen);
    cairo_set_line_cap(d.cr, CAIRO_LINE_CAP_ROUND);
    // Pixel centres, so that a one-pixel pen covers exactly the pixels named.
    cairo_move_to(d.cr, x0 + 0.5, y0 + 0.5);
    cairo_line_to(d.cr, x1 + 0.5, y1 + 0.5);
    cairo_stroke(d.cr);
    return cairo_status(d.cr) == CAIRO_STATUS_SUCCESS ? Result::Ok : Result::NoPen;
}

}  // namespace lqrx::shapes
