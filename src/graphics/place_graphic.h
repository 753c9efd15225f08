// Downloading an image as a stored graphic and placing it, in one step that
// appends all of it or nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/export.h"
#include "frame/graphic_records.h"

namespace lqrx {

// Downloads `image` as graphic `name` (delete record, download record and
// image to the job buffer) and places it at x, y (placement field to the
// field buffer). Either all of it is appended or nothing: a record that
// does not fit, or an x or y outside 0..9999, is refused with
// `argument_code` (message 101); 3070 when the job buffer cannot grow.
int DownloadAndPlaceGraphic(const Export& ex, int argument_code, int mem_mode, char format,
                            std::string_view name, const unsigned char* image, uint32_t image_length, int x,
                            int y);

}  // namespace lqrx
