// BMP files and images in memory, file header included: the reader of the
// converting exports, the checks of K_Get_Graphic and the normalisation of
// two-colour pictures.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lqrx {

// The colour count of a BMP image of `length` bytes: the colours-used field,
// or 2, 16, 256 for 1, 4, 8 bits per pixel when it is 0. 0 (not accepted)
// when the image is null or too short for its headers, its type is not
// "BM", a reserved field is not 0, its file-size field is not `length`, its
// header size is not 40, or it has no colour table.
uint32_t CheckBmpImage(const unsigned char* image, std::size_t length);

// 0 when the headers of a BMP image of `length` bytes describe a picture
// that the image holds, by the rules of On_ReadBMPFile; otherwise that
// reader's code: 3041 or 3044 too short for its headers, 3042 not "BM",
// a reserved field not 0, compressed, a size or depth out of range, more
// than 256 colours or LQRX_MAX_PIXEL_DATA bytes of pixels, 3045 a header
// other than 40 bytes, 3047 or 3049 a colour table or pixel rows past the
// end. A top-down picture (negative height) passes.
int CheckBmpLayout(const unsigned char* image, std::size_t length);

// 1 when the image is a one-bit BMP with two colours, after rewriting its
// colour table to black, white when entry 0 was not black, and inverting
// its pixel bytes when entry 0 was also the lighter of the two; 0 otherwise
// (nothing changed). Never touches a byte past `length`.
int NormalizeMonoBmp(unsigned char* image, std::size_t length);

}  // namespace lqrx
