// Rendering a text in a host font into the graphic that the ScratchBuffer
// holds afterwards (a PCX image in download form), and the reference device
// context every host-side surface is made against.
#pragma once

#include <cstdint>

namespace lqrx {

// 0, 3000 (message 400: no device could be made) or 3002 (PrinterDC is set
// already, no message). Only called while PrinterDC is null.
int On_CreatePrinterDC();

// R(v): v rounded up to the next multiple of 8; an empty width (0) gives 8,
// one white byte column.
inline int RoundUpToByte(int v) { return v <= 0 ? 8 : (v + 7) & ~7; }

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
