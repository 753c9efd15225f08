// Conversion of pictures to one-bit PCX images: BMP files, packed pictures
// in memory and KBitmaps, scaled (nearest neighbour) and turned by quarter
// turns. Each leaves the PCX image in the ScratchBuffer and returns 0, or an
// error code after its message.
#pragma once

#include "lqrx.h"
#include "platform/raster.h"

namespace lqrx {

// Reads a BMP file and converts it (3040..3049 for the file, then the codes
// of On_ConvertToMonoBmp).
int On_ReadBMPFile(const char* filename, int width, int height, int rotation);

// `dib` is a packed picture whose header tells its own length. Width or
// height 0 take the picture's own. 3042 (message 406) for a header that does
// not describe a picture that can be drawn; 3065 (message 408) when no work
// picture of the requested size can be made; 3070 when the PCX image finds
// no memory.
int On_ConvertToMonoBmp(const unsigned char* dib, int width, int height, int rotation);

// The same for the caller's bitmap (a KBitmap, or a GDI bitmap handle on
// Windows): 3042 for a null or unreadable bitmap, 3065 when its pixels find
// no memory.
int On_ConvertHBitmapToMonoBmp(KBitmapHandle bitmap, int width, int height, int rotation);

// Copies the width x height pixels of `source` into `destination` turned by
// `rotation` (0 none, 1 a quarter turn clockwise, 2 a half turn, 3 a quarter
// turn counter-clockwise), one pixel at a time.
void RotatePixels(const raster::Surface& source, int width, int height, raster::Surface& destination,
                  int rotation);

// The conversion done literally, 32-bit pixel by 32-bit pixel: stretch onto
// a work surface, turn it with RotatePixels, read it back with
// CaptureOneBitImage. The fast conversions above must give exactly its bytes.
int ConvertBySurfaces(const raster::PackedDib* dib, const KBitmap* bitmap, int width, int height, int rotation);

}  // namespace lqrx
