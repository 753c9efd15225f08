// The job options that choose how a page becomes a label: the reduction to
// one bit, the printer's label mode and the media sensing of the media type.
#include <algorithm>
#include <cstring>

#include "app.h"

namespace lqrxapp {

Reduction ChooseReduction(pappl_content_t content, ipp_quality_t quality, const char* format) {
    switch (content) {
    case PAPPL_CONTENT_PHOTO: return Reduction::kDither;
    case PAPPL_CONTENT_GRAPHIC:
    case PAPPL_CONTENT_TEXT:
    case PAPPL_CONTENT_TEXT_AND_GRAPHIC: return Reduction::kThreshold;
    default: break;
    }
    // Automatic: JPEG pictures are photographs; other documents are line
    // art and text unless the best quality is asked for, which keeps their
    // greys as a dither.
    const bool photograph = format != nullptr && std::strcmp(format, "image/jpeg") == 0;
    return photograph || quality == IPP_QUALITY_HIGH ? Reduction::kDither : Reduction::kThreshold;
}

int CutPeel(pappl_label_mode_t mode) {
    switch (mode) {
    case PAPPL_LABEL_MODE_PEEL_OFF: return kCutPeelPeel;
    case PAPPL_LABEL_MODE_CUTTER:
    case PAPPL_LABEL_MODE_CUTTER_DELAYED: return kCutPeelCutter;
    default: return kCutPeelNone;
    }
}

// PAPPL's Set-Printer-Attributes takes any label-mode-configured keyword;
// one the printer lacks (or none, for a keyword PAPPL does not know) would
// leave the printer reporting no mode at all. Such a printer goes back to
// tear-off.
void KeepLabelModeSupported(pappl_printer_t* printer, void*) {
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    const unsigned mode = data.mode_configured;
    if (data.mode_supported == 0 || ((mode & data.mode_supported) != 0 && (mode & (mode - 1)) == 0)) return;
    papplLogPrinter(printer, PAPPL_LOGLEVEL_WARN, "Label mode %#x is none of the printer's: tear-off.", mode);
    data.mode_configured = PAPPL_LABEL_MODE_TEAR_OFF;
    papplPrinterSetDriverDefaults(printer, &data, 0, nullptr);
}

bool SaveState(pappl_system_t* system, void* path) {
    papplSystemIteratePrinters(system, KeepLabelModeSupported, nullptr);
    return papplSystemSaveState(system, static_cast<const char*>(path));
}

Sensing ChooseSensing(const pappl_media_col_t& media) {
    // Continuous stock has neither gaps nor marks to find, whatever the
    // tracking says; its label length is the media's, in hundredths of an
    // inch.
    const bool continuous =
        media.tracking == PAPPL_MEDIA_TRACKING_CONTINUOUS || std::strncmp(media.type, "continuous", 10) == 0;
    if (continuous) return {'c', std::clamp(int((long long)media.size_length * 100 / 2540), 0, 9999)};
    if (media.tracking == PAPPL_MEDIA_TRACKING_MARK) return {'r', 0};
    return {'e', 0};
}

}  // namespace lqrxapp
