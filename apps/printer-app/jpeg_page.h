// A JPEG picture read whole as 8-bit grey, into the picture the PNG reader
// fills (png_page.h places either on the label). Any error or warning of
// libjpeg (a file cut short among them, which libjpeg would otherwise fill
// with grey) refuses the picture.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "png_page.h"

namespace lqrxapp {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] inline void JpegFail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}
inline void JpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0) JpegFail(cinfo);  // a warning: the data is corrupt or short
}

// False when the data is no JPEG libjpeg reads whole without a warning, or
// its picture is empty or larger than max_pixels (too_large then).
inline bool ReadJpegGrey(const unsigned char* data, std::size_t size, GreyPicture& out, std::size_t max_pixels,
                         bool& too_large) {
    too_large = false;
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFail;
    errors.manager.emit_message = JpegMessage;
    errors.manager.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&cinfo);
    // Nothing with a destructor lives between here and the jump.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width == 0 || cinfo.image_height == 0 ||
        std::size_t(cinfo.image_width) * cinfo.image_height > max_pixels) {
        too_large = true;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&cinfo);
    out.width = cinfo.output_width;
    out.height = cinfo.output_height;
    out.pixels.assign(std::size_t(out.width) * out.height, 255);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.pixels.data() + std::size_t(cinfo.output_scanline) * out.width;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace lqrxapp
