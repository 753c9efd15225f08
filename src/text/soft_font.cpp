// Soft fonts: K_Make_SoftFont builds a PCL bitmap font from a host face at
// the printer's resolution and queues its download; K_Prn_Text_SoftFont
// places text in a downloaded soft font.
#include "text/soft_font.h"

#include <cstring>

#include "frame/export.h"
#include "frame/field_record.h"
#include "text/font_to_graphic.h"
#include "text/soft_font_face.h"

using namespace lqrx;
using namespace lqrx::softfont;

namespace {

constexpr Export kMakeSoftFont{"K_Make_SoftFont()"};
constexpr Export kPrnTextSoftFont{"K_Prn_Text_SoftFont()"};

constexpr char kDownloadEnd[] = "\r\n";
constexpr char kStoreFonts[] = "\x02XB\r\n";  // download_mode 2

Check CheckField(const Export& ex, int x, int y, int ori, int font_id, unsigned hor_factor, unsigned ver_factor) {
    Check check(ex, LQRX_SOFT_FONT_ARGUMENT);
    check.Position(x, y)
        .Range("ori", ori, 1, 4)
        .Range("font_id", font_id, 100, 999)
        .Range("hor_factor", hor_factor, 0, 24)
        .Range("ver_factor", ver_factor, 0, 24);
    return check;
}

// The field record: rotation, font "9", the factors, the font number, row and
// column, the text, CR LF.
Line& PutSoftFontField(Line& line, int x, int y, int ori, int font_id, unsigned hor_factor, unsigned ver_factor,
                       const char* data) {
    PutFieldHead(line, ori, '9', static_cast<int>(hor_factor), static_cast<int>(ver_factor), font_id, y, x);
    return line.Put(data).Crlf();
}

// Builds one character and appends its command, descriptor and bitmap to the
// ScratchBuffer. False when memory runs out.
bool BuildCharacter(BuildFace& face, unsigned char code) {
    const BuildFace::Measures m = face.Measure(code);
    const CellPlacement cell = PlaceCell(code, m.advance, m.a, m.c);
    InkBox box;
    if (cell.width > 0 && m.height > 0) {
        if (cell.width > INT32_MAX || !face.DrawCell(code, cell.x0, static_cast<int>(cell.width), m.height))
            return false;
        box = FindInk(face.cell(), face.stride(), static_cast<int>(cell.width), m.height);
    }
    const Descriptor d = DescribeCell(box, face.metrics().baseline(), m.advance);
    const uint32_t bitmap = box.bytes();

    unsigned char head[kCharacterHeadMax];
    const std::size_t n = PutCharacterHead(head, code, bitmap, d);
    GrowBuffer& scratch = Job().ScratchBuffer;
    if (bitmap > UINT32_MAX - n) return false;
    if (On_WriteToBuffer(scratch, static_cast<uint32_t>(n) + bitmap) != 0) return false;
    std::memcpy(scratch.block + scratch.length, head, n);
    scratch.length += static_cast<uint32_t>(n);
    PackInk(face.cell(), face.stride(), box, scratch.block + scratch.length);
    scratch.length += bitmap;
    return true;
}

// Builds the font into the ScratchBuffer: the header command and one
// character command per selected code 32..255. False on any failure; the
// font and the build context are released on every path.
bool BuildSoftFont(const KLogFont& caller, int dpi, int font_id, const Selection& selection) {
    const KLogFont used = WorkingLogFont(caller, dpi);
    if (!Job().PrinterDC && On_CreatePrinterDC() != 0) return false;
    BuildFace face;
    if (!face.Open(used)) return false;

    unsigned char header[kFontHeaderCommandMax];
    const std::size_t n = PutFontHeader(header, font_id, face.metrics(), used, dpi);
    if (AppendToScratch(header, static_cast<uint32_t>(n)) != 0) return false;
    for (int code = 32; code <= 255; ++code)
        if (selection.selected[code] && !BuildCharacter(face, static_cast<unsigned char>(code))) return false;
    return true;
}

}  // namespace

extern "C" {

LQRX_API int LQRX_CALL K_Make_SoftFont(int x, int y, int ori, int font_id, unsigned int hor_factor,
                                       unsigned int ver_factor, int dpi, const KLogFont* logfont, const char* data,
                                       int download_mode) {
    const Selection selection = SelectCharacters(data);
    if (int rc = CheckField(kMakeSoftFont, x, y, ori, font_id, hor_factor, ver_factor)
                     .That(dpi == 203 || dpi == 300, "dpi %d is not 203 or 300", dpi)
                     .Range("download_mode", download_mode, 1, 2)
                     .NotNull("logfont", logfont)
                     .NotNull("data", data)
                     .result())
        return rc;
    JobState& job = Job();
    if (!job.HasJob()) return kMakeSoftFont.RefuseNoJob(LQRX_SOFT_FONT_ARGUMENT);
    {
        // The text field must fit before anything is built.
        Line line;
        PutSoftFontField(line, x, y, ori, font_id, hor_factor, ver_factor, data);
        if (!line.ok() || line.size() > job.FieldBuffer.room())
            return kMakeSoftFont.Refuse(LQRX_SOFT_FONT_ARGUMENT, "%s", "the text field does not fit the field buffer");
    }

    GrowBuffer& scratch = job.ScratchBuffer;
    scratch.length = 0;
    bool built = false;
    try {
        built = BuildSoftFont(*logfont, dpi, font_id, selection);
    } catch (...) {  // the text layer ran out of memory
        built = false;
    }
    if (!built) {
        scratch.length = 0;
        return kMakeSoftFont.Refuse(LQRX_SOFT_FONT_BUILD, LQRX_MSG_SOFT_FONT, "the characters of font %d cannot be built",
                                    font_id);
    }
    if (job.JobBuffer.length >= LQRX_SOFT_FONT_JOB_LIMIT) {
        scratch.length = 0;
        return LQRX_SOFT_FONT_JOB_FULL;
    }

    // The download is complete in the ScratchBuffer, and the job buffer has
    // room for it, before the field is placed: all of it goes out or nothing.
    int rc = AppendToScratch(kDownloadEnd, 2);
    if (rc == 0 && download_mode == 2) rc = AppendToScratch(kStoreFonts, 5);
    if (rc == 0) rc = On_WriteToBuffer(job.JobBuffer, scratch.length);
    if (rc != 0) {
        scratch.length = 0;
        return rc;
    }
    K_Prn_Text_SoftFont(x, y, ori, font_id, hor_factor, ver_factor, data);
    AppendToJob(scratch.block, scratch.length);
    scratch.length = 0;
    return LQRX_OK;
}

LQRX_API int LQRX_CALL K_Prn_Text_SoftFont(int x, int y, int ori, int font_id, unsigned int hor_factor,
                                           unsigned int ver_factor, const char* data) {
    if (int rc = CheckField(kPrnTextSoftFont, x, y, ori, font_id, hor_factor, ver_factor).NotNull("data", data).result())
        return rc;
    Line line;
    PutSoftFontField(line, x, y, ori, font_id, hor_factor, ver_factor, data);
    return kPrnTextSoftFont.ToFields(line, LQRX_SOFT_FONT_ARGUMENT);
}

}  // extern "C"
