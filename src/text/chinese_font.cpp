// Chinese text in the 15-dot and 24-dot bitmap fonts: K_Open_ChineseFont
// opens the seven font files, K_Prn_Text_Chinese draws a line of Big5 text
// with On_DrawEtFont and downloads it as a graphic.
#include "text/chinese_font.h"

#include <cerrno>
#include <cstring>

#include "frame/export.h"
#include "frame/field_record.h"
#include "graphics/one_bit.h"
#include "graphics/place_graphic.h"
#include "platform/platform.h"
#include "platform/raster.h"
#include "text/font_to_graphic.h"

using namespace lqrx;
using namespace lqrx::chinese;

namespace {

constexpr Export kOpenChineseFont{"K_Open_ChineseFont()"};
constexpr Export kPrnTextChinese{"K_Prn_Text_Chinese()"};
constexpr const char* kDrawEtFont = "On_DrawEtFont()";

bool AllFontsOpen() {
    for (std::FILE* f : Job().ChineseFonts)
        if (!f) return false;
    return true;
}

// Reads the record at `place` into `record` (record_size bytes); bytes that
// the file does not hold stay 0, so a short file shows white.
void ReadRecord(const RecordPlace& place, int record_size, unsigned char* record) {
    std::memset(record, 0, static_cast<std::size_t>(record_size));
    std::FILE* file = Job().ChineseFonts[place.file];
    if (std::fseek(file, static_cast<long>(place.offset), SEEK_SET) != 0) return;
    (void)std::fread(record, 1, static_cast<std::size_t>(record_size), file);
    std::clearerr(file);
}

// Sets a black pixel for every 1 bit of the record, the record's top-left
// pixel at (left, 0). Pixels outside the surface are dropped.
void DrawRecord(raster::Surface& surface, const Cell& cell, const unsigned char* record, int left) {
    for (int y = 0; y < cell.height; ++y) {
        const unsigned char* row = record + y * cell.row_bytes;
        for (int x = 0; x < cell.width; ++x)
            if (row[x / 8] & (0x80 >> (x % 8))) surface.SetPixel(left + x, y, raster::kBlack);
    }
}

}  // namespace

namespace lqrx {

int On_DrawEtFont(const char* text, unsigned fonttype) {
    if (!AllFontsOpen()) {
        ReportWhy(LQRX_MSG_FONT_FILE, kDrawEtFont, Icon::Warning, "%s",
                  "the seven Chinese font files are not open (K_Open_ChineseFont)");
        return LQRX_CHINESE_FONT_NOT_OPEN;
    }
    if (!Job().PrinterDC)
        if (int rc = On_CreatePrinterDC()) return rc;

    const std::size_t length = std::strlen(text);
    const SurfaceSize size = SurfaceFor(length, fonttype);
    raster::Surface surface;
    if (size.width > static_cast<uint64_t>(raster::kMaxDimension) ||
        !surface.Create(static_cast<int>(size.width), size.height))
        return ReportNoBufferMemory();

    const Cell& cell = kCells[fonttype];
    unsigned char record[72];
    // Every pair of bytes is one double-byte code; an odd last byte pairs with
    // the terminating zero.
    for (std::size_t k = 0; 2 * k < length; ++k) {
        const auto lead = static_cast<unsigned char>(text[2 * k]);
        const auto trail = static_cast<unsigned char>(text[2 * k + 1]);
        RecordPlace place;
        if (!FindRecord(GlyphIndex(lead, trail), fonttype, &place)) continue;
        const uint64_t left = static_cast<uint64_t>(k) * static_cast<uint64_t>(cell.width);
        if (left >= size.width) break;  // this cell and all later ones lie outside
        ReadRecord(place, cell.record_size, record);
        DrawRecord(surface, cell, record, static_cast<int>(left));
    }
    return CaptureOneBitImage(surface);
}

}  // namespace lqrx

extern "C" {

LQRX_API int LQRX_CALL K_Open_ChineseFont(const char* path) {
    kOpenChineseFont.Trace().Text("path", path);
    if (int rc = Check(kOpenChineseFont, LQRX_OPEN_CHINESE_FONT_ARGUMENT).Text("path", path).result()) return rc;

    // The earlier files are closed; each new one is opened as path "/" name.
    CloseChineseFonts();
    const std::size_t dir = std::strlen(path);
    constexpr std::size_t kLongestName = 12;  // "STDFONT1.15" and its NUL
    auto* name = static_cast<char*>(Allocate(dir + 1 + kLongestName));
    if (!name)
        return kOpenChineseFont.Refuse(LQRX_CHINESE_FONT_STDFONT1_15, LQRX_MSG_MEMORY, "no memory for a %zu-byte file name",
                                       dir + 1 + kLongestName);
    std::memcpy(name, path, dir);
    name[dir] = '/';
    int rc = LQRX_OK;
    for (int slot = 0; slot < kChineseFontFiles; ++slot) {
        std::strcpy(name + dir + 1, kFontFiles[slot].name);
        errno = 0;
        Job().ChineseFonts[slot] = platform::OpenRecordFile(name);
        if (!Job().ChineseFonts[slot]) {
            const int error = errno;
            rc = kOpenChineseFont.Refuse(LQRX_CHINESE_FONT_STDFONT1_15 + slot, LQRX_MSG_FILE_OPEN, "\"%s\": %s", name,
                                         OpenReason(error));
            break;
        }
    }
    Deallocate(name);
    return rc;
}

LQRX_API int LQRX_CALL K_Prn_Text_Chinese(int x, int y, unsigned int fonttype, const char* id_name, const char* data,
                                          int mem_mode) {
    kPrnTextChinese.Trace()
        .Int("x", x)
        .Int("y", y)
        .Unsigned("fonttype", fonttype)
        .Text("id_name", id_name)
        .Text("data", data)
        .Int("mem_mode", mem_mode);
    if (int rc = Check(kPrnTextChinese, LQRX_PRN_TEXT_CHINESE_ARGUMENT)
                     .Position(x, y)
                     .Range("fonttype", fonttype, 0, kFont24)
                     .Range("mem_mode", mem_mode, 1, 2)
                     .NotNull("id_name", id_name)
                     .NotNull("data", data)
                     .result())
        return rc;
    if (int rc = kPrnTextChinese.RequireJob(LQRX_PRN_TEXT_CHINESE_ARGUMENT)) return rc;
    // A text that gives no pixel, or a picture wider than a surface can be,
    // cannot be drawn.
    const SurfaceSize size = SurfaceFor(std::strlen(data), fonttype);
    if (size.width == 0)
        return kPrnTextChinese.Refuse(LQRX_PRN_TEXT_CHINESE_ARGUMENT, "%s", "data gives no character to draw");
    if (size.width > static_cast<uint64_t>(raster::kMaxDimension))
        return kPrnTextChinese.Refuse(LQRX_PRN_TEXT_CHINESE_ARGUMENT, "data is %llu dots wide, more than %d",
                                      static_cast<unsigned long long>(size.width), raster::kMaxDimension);

    if (int rc = On_DrawEtFont(data, fonttype)) return rc;
    const GrowBuffer& image = Job().ScratchBuffer;
    return DownloadAndPlaceGraphic(kPrnTextChinese, LQRX_PRN_TEXT_CHINESE_ARGUMENT, mem_mode, 'P', id_name,
                                   image.block, image.length, x, y);
}

}  // extern "C"
