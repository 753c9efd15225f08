// Shapes drawn on a raster surface with Cairo (on Windows with GDI: an
// elliptic region filled, MoveToEx and LineTo with a black pen), without
// antialiasing, in the manner of the reference platform's pens and brushes:
// (0, 0) is the corner of the top-left pixel, a point (x, y) names pixel
// (x, y).
#pragma once

#include "platform/raster.h"

namespace lqrx::shapes {

enum class Result { Ok, NoFill, NoPen };

// The ellipse inscribed in the rectangle (0, 0)..(width, height): solid
// black when `fill`, else an outline `pen` pixels wide that stays inside the
// rectangle (a pen wider than half the shape fills it).
Result Ellipse(raster::Surface& surface, int width, int height, int pen, bool fill);

// A line `pen` pixels wide from pixel (x0, y0) to pixel (x1, y1), round ends,
// clipped to the box (0, 0)..(width, height). GDI leaves the last pixel of a
// line one pixel wide out.
Result Line(raster::Surface& surface, int width, int height, int x0, int y0, int x1, int y1, int pen);

}  // namespace lqrx::shapes
