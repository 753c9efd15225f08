// Diagonal lines and ellipses, drawn on the host into a graphic that is
// downloaded and placed like any other.
#include "frame/export.h"
#include "frame/field_record.h"
#include "graphics/one_bit.h"
#include "graphics/place_graphic.h"
#include "graphics/reference_device.h"
#include "platform/raster.h"
#include "platform/shapes.h"

namespace lqrx {

namespace {
constexpr Export kPattern{"On_Get_Pattern()"};
constexpr Export kDiagonal{"K_Draw_Diagonal()"};
constexpr Export kEllipse{"K_Draw_Ellipse()"};
constexpr int kShapeEllipse = 1;
constexpr int kShapeDiagonal = 2;

// A surface of R(width) x height pixels can be made.
bool SurfaceFits(int width, int height) {
    if (width > raster::kMaxDimension - 7 || height > raster::kMaxDimension) return false;
    return static_cast<uint64_t>(RoundUpToByte(width)) * static_cast<uint64_t>(height) <= raster::kMaxPixels;
}
}  // namespace

// shape 1 ellipse (flag: fill), 2 diagonal (flag: direction). The PCX image
// is left in the ScratchBuffer. 0, the result of On_CreatePrinterDC, 3031,
// 3032 or 3070.
int On_Get_Pattern(int shape, int width, int height, int thickness, int flag) {
    if (!Job().PrinterDC) {
        if (int rc = On_CreatePrinterDC()) return rc;
    }
    raster::Surface surface;  // white
    if (!surface.Create(RoundUpToByte(width), height)) return ReportNoBufferMemory();
    shapes::Result drawn;
    if (shape == kShapeEllipse) {
        drawn = shapes::Ellipse(surface, width, height, thickness, flag == 1);
    } else {
        const int a = (thickness + 1) / 2, b = thickness / 2;
        drawn = flag == 0 ? shapes::Line(surface, width, height, a, a, width - b, height - b, thickness)
                          : shapes::Line(surface, width, height, width - b, a, a, height - b, thickness);
    }
    if (drawn == shapes::Result::NoFill)
        return kPattern.Refuse(LQRX_PATTERN_BRUSH, LQRX_MSG_BRUSH, "the %d x %d fill cannot be drawn", width, height);
    if (drawn == shapes::Result::NoPen)
        return kPattern.Refuse(LQRX_PATTERN_PEN, LQRX_MSG_PEN, "a line %d dots thick cannot be drawn", thickness);
    return CaptureOneBitImage(surface);
}

namespace {
int DrawShape(const Export& ex, int code, int shape, int mem_mode, int x, int y, int width, int height,
              int thickness, int flag, const char* id_name) {
    // The exports write no trace record; the messages of the drawing name them.
    NoteExport(ex.name());
    if (int rc = Check(ex, code)
                     .AtLeast("x", x, 0)
                     .AtLeast("y", y, 0)
                     .Text("id_name", id_name)
                     .Range("mem_mode", mem_mode, 1, 2)
                     .AtLeast("width", width, 1)
                     .AtLeast("height", height, 1)
                     .AtLeast("thickness", thickness, 1)
                     .Range(shape == kShapeDiagonal ? "direction" : "fill", flag, 0, 1)
                     // The placement holds four digits each, and the surface must be
                     // one the platform can make.
                     .Position(x, y)
                     .That(SurfaceFits(width, height), "a shape of %d x %d dots is larger than can be drawn", width,
                           height)
                     .result())
        return rc;
    if (int rc = ex.RequireJob(code)) return rc;
    if (int rc = On_Get_Pattern(shape, width, height, thickness, flag)) return rc;
    const GrowBuffer& scratch = Job().ScratchBuffer;
    return DownloadAndPlaceGraphic(ex, code, mem_mode, 'P', id_name, scratch.block, scratch.length, x, y);
}
}  // namespace

}  // namespace lqrx

extern "C" LQRX_API int LQRX_CALL K_Draw_Diagonal(int mem_mode, int x, int y, int width, int height, int thickness,
                                                  int direction, const char* id_name) {
    return lqrx::DrawShape(lqrx::kDiagonal, LQRX_DRAW_DIAGONAL_ARGUMENT, lqrx::kShapeDiagonal, mem_mode, x, y, width,
                           height, thickness, direction, id_name);
}

extern "C" LQRX_API int LQRX_CALL K_Draw_Ellipse(int mem_mode, int x, int y, int width, int height, int thickness,
                                                 int fill, const char* id_name) {
    return lqrx::DrawShape(lqrx::kEllipse, LQRX_DRAW_ELLIPSE_ARGUMENT, lqrx::kShapeEllipse, mem_mode, x, y, width,
                           height, thickness, fill, id_name);
}
