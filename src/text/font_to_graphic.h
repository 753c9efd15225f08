// Rendering a text in a host font into the graphic that the ScratchBuffer
// holds afterwards (a PCX image in download form), against the reference
// device (graphics/reference_device.h).
#pragma once

#include <cstdint>

#include "graphics/reference_device.h"

namespace lqrx {

// The surface of a text measured W by H (unturned) under a rotation code,
// the point its first line is drawn at, and the step from one line to the
// next per unit of line height.
struct TextGeometry {
    int surface_width;
    int surface_height;
    int x;
    int y;
    int step_x;
    int step_y;
    int escapement;
};
// Rotation codes 0 to 4 (others give code 1's geometry).
TextGeometry GeometryFor(int rotation, int width, int height);

// Renders `wide` (UTF-16, native order, zero-terminated) when it is given,
// else `narrow` (host code page). Lines end at CR LF. Returns 0, 3020
// (rotation outside 0..4), 3021 (weight outside 0..900, 0 being 400), the
// result of On_CreatePrinterDC, 2421 after message 101 when the face name
// has 32 characters or more or the image would be too large for a work
// surface, or 3070 when memory runs out. Nothing is drawn and the
// ScratchBuffer is not touched when it fails.
int On_FontToGraphic(const char* narrow, const char16_t* wide, int height, int width, const char* face,
                     int rotation, int weight, int italic, int underline, int strike_out,
                     unsigned char charset, int opaque, uint32_t text_colour, uint32_t back_colour);

}  // namespace lqrx
