// Graphic download: pictures sent to the printer as named graphics and
// placed on the label.
#include <cstring>
#include <string_view>

#include "frame/export.h"
#include "frame/field_record.h"
#include "frame/whole_file.h"
#include "graphics/bmp.h"
#include "graphics/mono.h"
#include "graphics/place_graphic.h"

namespace lqrx {

namespace {

constexpr Export kGetGraphic{"K_Get_Graphic()"};
constexpr Export kColorBmp{"K_Get_Graphic_ColorBMP()"};
constexpr Export kColorBmpEx{"K_Get_Graphic_ColorBMPEx()"};
constexpr Export kColorBmpHBitmap{"K_Get_Graphic_ColorBMP_HBitmap()"};
constexpr Export kColorBmpMem{"K_Get_Graphic_ColorBMP_Mem()"};
constexpr Export kSetBmpSave{"K_Set_BMPSave()"};

// Longest file name (without its directory) of K_Get_Graphic, and longest
// graphic name taken from a file name.
constexpr std::size_t kMaxFileName = 23;
constexpr std::size_t kMaxNameFromFile = 19;

inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The part of `path` behind its last directory separator.
std::string_view BaseName(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1])) return path.substr(i);
    return path;
}

// K_Get_Graphic: the file name cut before its first "."; empty when it has
// none or is too long.
std::string_view NameOfGraphicFile(const char* filename) {
    const std::string_view base = BaseName(filename);
    const std::size_t dot = base.find('.');
    if (base.size() > kMaxFileName || dot == std::string_view::npos || dot > kMaxNameFromFile) return {};
    return base.substr(0, dot);
}

// K_Get_Graphic_ColorBMP: with a directory, the characters behind the last
// separator up to the last "."; without one, those before the first ".".
std::string_view NameOfColorBmpFile(const char* filename) {
    const std::string_view path = filename;
    const std::string_view base = BaseName(path);
    std::string_view name;
    if (base.size() != path.size()) {
        const std::size_t dot = base.rfind('.');
        if (dot == std::string_view::npos) return {};
        name = base.substr(0, dot);
    } else {
        const std::size_t dot = base.find('.');
        if (dot == std::string_view::npos) return {};
        name = base.substr(0, dot);
    }
    return name.size() > kMaxNameFromFile ? std::string_view{} : name;
}

bool FormatIsBmp(char format) { return format == 'B' || format == 'b'; }

// The checks of position, memory module and the picture's argument that
// K_Get_Graphic and K_Get_Graphic_ColorBMP share.
int CheckPlacement(const Export& ex, int code, int x, int y, int mem_mode, const char* filename) {
    return Check(ex, code)
        .Position(x, y)
        .NotNull("filename", filename)
        .Range("mem_mode", mem_mode, 1, 2)
        .result();
}

// The arguments that K_Get_Graphic_ColorBMPEx and _HBitmap share.
Check CheckScaling(const Export& ex, int code, int x, int y, int width, int height, int mem_mode, int rotate,
                   const char* id_name) {
    Check check(ex, code);
    check.Position(x, y)
        .AtLeast("nWidth", width, 0)
        .AtLeast("nHeight", height, 0)
        .Range("mem_mode", mem_mode, 1, 2)
        .Range("rotate", rotate, 0, 3)
        .Text("id_name", id_name);
    return check;
}

// The three records of a graphic called `name` fit their buffers (checked
// before any picture is converted, so that a refusal converts nothing).
bool RecordsFit(std::string_view name) {
    if (name.empty()) return false;
    Line head;
    PutGraphicDelete(head, 'A', name);
    PutGraphicDownloadHead(head, 'A', 'P', name);
    if (!head.ok()) return false;
    Line placement;
    PutGraphicPlacement(placement, 0, 0, name);
    return placement.ok() && placement.size() <= Job().FieldBuffer.room();
}

// 0 when a job is open and the records of `name` fit; otherwise the refusal.
int RequireRoom(const Export& ex, int code, std::string_view name) {
    if (name.empty())
        return ex.Refuse(code, "%s", "no graphic name: the file name needs 1..19 characters before its \".\"");
    if (!Job().HasJob()) return ex.RefuseNoJob(code);
    if (!RecordsFit(name))
        return ex.Refuse(code, "graphic name \"%.*s\" does not fit its records", static_cast<int>(name.size()),
                         name.data());
    return 0;
}

// A format letter other than B for a picture converted to BMP.
int RefuseFormat(const Export& ex, int code, char format, const char* choices) {
    return ex.Refuse(code, LQRX_MSG_ARGUMENT, Icon::Error, "format '%c' is not one of %s", format, choices);
}

int DownloadScratch(const Export& ex, int argument_code, int mem_mode, std::string_view name, int x, int y) {
    const GrowBuffer& scratch = Job().ScratchBuffer;
    return DownloadAndPlaceGraphic(ex, argument_code, mem_mode, 'P', name, scratch.block, scratch.length, x, y);
}

// The common end of the colour-picture exports, once their own arguments
// are checked: room and job, the conversion into the scratch buffer, the
// format letter (looked at only after the conversion), the download.
template <typename Convert>
int ConvertAndDownload(const Export& ex, int argument_code, int format_code, char format, int mem_mode,
                       std::string_view name, int x, int y, Convert convert) {
    if (int rc = RequireRoom(ex, argument_code, name)) return rc;
    if (int rc = convert()) return rc;
    if (!FormatIsBmp(format)) return RefuseFormat(ex, format_code, format, "B, b");
    return DownloadScratch(ex, argument_code, mem_mode, name, x, y);
}

}  // namespace

}  // namespace lqrx

using namespace lqrx;

extern "C" LQRX_API int LQRX_CALL K_Get_Graphic(int x, int y, int mem_mode, char format, const char* filename) {
    kGetGraphic.Trace().Int("x", x).Int("y", y).Int("mem_mode", mem_mode).Char("format", format).Text("filename", filename);
    constexpr int kArgument = LQRX_GET_GRAPHIC_ARGUMENT;
    if (int rc = CheckPlacement(kGetGraphic, kArgument, x, y, mem_mode, filename)) return rc;
    const std::string_view name = NameOfGraphicFile(filename);
    if (int rc = RequireRoom(kGetGraphic, kArgument, name)) return rc;

    static_assert(LQRX_MAX_GRAPHIC_FILE <= UINT32_MAX);
    WholeFile file;
    if (int rc = file.Read(kGetGraphic, filename, LQRX_MAX_GRAPHIC_FILE, LQRX_GET_GRAPHIC_OPEN, LQRX_GET_GRAPHIC_MEMORY))
        return rc;
    unsigned char* const block = file.data();
    const std::size_t length = file.size();

    switch (format) {
        case 'B':
        case 'b': {
            // The printer gets only a picture whose headers tell the truth
            // about what the file holds.
            const uint32_t colours = CheckBmpImage(block, length);
            if (colours == 0 || CheckBmpLayout(block, length) != 0)
                return kGetGraphic.Refuse(LQRX_GET_GRAPHIC_FORMAT, LQRX_MSG_ARGUMENT, Icon::Error,
                                          "\"%s\" is no BMP whose headers match what it holds", filename);
            if (colours == 2) (void)NormalizeMonoBmp(block, length);
            break;
        }
        case 'I':
        case 'i':
        case 'P':
        case 'p': break;
        default: return RefuseFormat(kGetGraphic, LQRX_GET_GRAPHIC_FORMAT, format, "B, b, I, i, P, p");
    }
    return DownloadAndPlaceGraphic(kGetGraphic, kArgument, mem_mode, format, name, block,
                                   static_cast<uint32_t>(length), x, y);
}

extern "C" LQRX_API int LQRX_CALL K_Get_Graphic_ColorBMP(int x, int y, int mem_mode, char format,
                                                         const char* filename) {
    kColorBmp.Trace().Int("x", x).Int("y", y).Int("mem_mode", mem_mode).Char("format", format).Text("filename", filename);
    constexpr int kArgument = LQRX_COLOR_BMP_ARGUMENT;
    if (int rc = CheckPlacement(kColorBmp, kArgument, x, y, mem_mode, filename)) return rc;
    const std::string_view name = NameOfColorBmpFile(filename);
    return ConvertAndDownload(kColorBmp, kArgument, LQRX_COLOR_BMP_FORMAT, format, mem_mode, name, x, y,
                              [&] { return On_ReadBMPFile(filename, 0, 0, 0); });
}

extern "C" LQRX_API int LQRX_CALL K_Get_Graphic_ColorBMPEx(int x, int y, int nWidth, int nHeight, int rotate,
                                                           int mem_mode, char format, const char* id_name,
                                                           const char* filename) {
    kColorBmpEx.Trace()
        .Int("x", x)
        .Int("y", y)
        .Int("nWidth", nWidth)
        .Int("nHeight", nHeight)
        .Int("rotate", rotate)
        .Int("mem_mode", mem_mode)
        .Char("format", format)
        .Text("id_name", id_name)
        .Text("filename", filename);
    constexpr int kArgument = LQRX_COLOR_BMP_ARGUMENT;
    if (int rc = CheckScaling(kColorBmpEx, kArgument, x, y, nWidth, nHeight, mem_mode, rotate, id_name)
                     .NotNull("filename", filename)
                     .result())
        return rc;
    return ConvertAndDownload(kColorBmpEx, kArgument, LQRX_COLOR_BMP_FORMAT, format, mem_mode, id_name, x, y,
                              [&] { return On_ReadBMPFile(filename, nWidth, nHeight, rotate); });
}

extern "C" LQRX_API int LQRX_CALL K_Get_Graphic_ColorBMP_HBitmap(int x, int y, int nWidth, int nHeight, int rotate,
                                                                 int mem_mode, char format, const char* id_name,
                                                                 KBitmapHandle hbitmap) {
    kColorBmpHBitmap.Trace()
        .Int("x", x)
        .Int("y", y)
        .Int("nWidth", nWidth)
        .Int("nHeight", nHeight)
        .Int("rotate", rotate)
        .Int("mem_mode", mem_mode)
        .Char("format", format)
        .Text("id_name", id_name);
    constexpr int kArgument = LQRX_COLOR_BMP_ARGUMENT;
    if (int rc = CheckScaling(kColorBmpHBitmap, kArgument, x, y, nWidth, nHeight, mem_mode, rotate, id_name)
                     .NotNull("hbitmap", hbitmap)
                     .result())
        return rc;
    return ConvertAndDownload(kColorBmpHBitmap, kArgument, LQRX_COLOR_BMP_FORMAT, format, mem_mode, id_name, x, y,
                              [&] { return On_ConvertHBitmapToMonoBmp(hbitmap, nWidth, nHeight, rotate); });
}

// The one export with C++ linkage: applications bind to its decorated symbol.
LQRX_API int LQRX_CALL K_Get_Graphic_ColorBMP_Mem(int x, int y, int nWidth, int nHeight, int mem_mode, char format,
                                                  const char* id_name, const unsigned char* data) {
    // Writes no trace record, but its conversion's messages name it.
    NoteExport(kColorBmpMem.name());
    constexpr int kArgument = LQRX_COLOR_BMP_MEM_ARGUMENT;
    if (int rc = Check(kColorBmpMem, kArgument)
                     .Position(x, y)
                     .AtLeast("nWidth", nWidth, 0)
                     .AtLeast("nHeight", nHeight, 0)
                     .NotNull("data", data)
                     .Text("id_name", id_name)
                     .Range("mem_mode", mem_mode, 1, 2)
                     .result())
        return rc;
    return ConvertAndDownload(kColorBmpMem, kArgument, LQRX_COLOR_BMP_MEM_FORMAT, format, mem_mode, id_name, x, y,
                              [&] { return On_ConvertToMonoBmp(data, nWidth, nHeight, 0); });
}

extern "C" LQRX_API int LQRX_CALL K_Set_BMPSave(int nSave, const char* pstrBMPFName) {
    kSetBmpSave.Trace().Int("nSave", nSave).Text("pstrBMPFName", pstrBMPFName);
    if (int rc = Check(kSetBmpSave, LQRX_SET_BMP_SAVE_ARGUMENT)
                     .Range("nSave", nSave, 0, 1)
                     .Text("pstrBMPFName", pstrBMPFName)
                     .result())
        return rc;
    Job().BmpSaveSwitch = nSave;
    Job().BmpSaveName = pstrBMPFName;
    return LQRX_OK;
}
