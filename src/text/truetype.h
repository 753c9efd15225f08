// The shared step of the TrueType text exports: checks, rendering with
// On_FontToGraphic, the delete, download and placement records.
#pragma once

#include <cstdint>

namespace lqrx {

// 0; 2421 (message 101 under "On_Text_TrueType()") for x or y outside
// 0..9999, a null or empty id_name, no text, mem_mode not 1 or 2, a face
// name of 32 characters or more, no open job or records that do not fit;
// or the result of On_FontToGraphic. The wide text wins over the narrow one.
int On_Text_TrueType(int x, int y, int height, int width, const char* face, int rotation, int weight, int italic,
                     int underline, int strike_out, unsigned char charset, const char* id_name, const char* narrow,
                     const char16_t* wide, int mem_mode, int opaque, uint32_t text_colour, uint32_t back_colour);

}  // namespace lqrx
