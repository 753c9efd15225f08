// The drivers of LQRX printers: one a resolution and print method, with the
// label sizes, sources, speeds and label modes the printers offer.
#include <cstdio>
#include <cstring>

#include "app.h"

namespace lqrxapp {
namespace {

constexpr DriverInfo kDriverInfo[] = {
    {"lqrx_203dpi_dt", "LQRX 203 dpi direct thermal", 203, false},
    {"lqrx_203dpi_tt", "LQRX 203 dpi thermal transfer", 203, true},
    {"lqrx_300dpi_dt", "LQRX 300 dpi direct thermal", 300, false},
    {"lqrx_300dpi_tt", "LQRX 300 dpi thermal transfer", 300, true},
    {"lqrx_600dpi_dt", "LQRX 600 dpi direct thermal", 600, false},
    {"lqrx_600dpi_tt", "LQRX 600 dpi thermal transfer", 600, true},
};
constexpr int kNumDrivers = int(sizeof kDriverInfo / sizeof kDriverInfo[0]);
pappl_pr_driver_t g_drivers[kNumDrivers];

// Common label sizes, PWG self-describing names (a name holds no dot: 0-5
// is 0.5); the last two bound custom roll sizes to the printer's width.
constexpr const char* kMedia[] = {
    "oe_label-1x0-5_1x0.5in",   "oe_label-1-5x1_1.5x1in",   "oe_label-2x1_2x1in",
    "oe_label-2-25x1-25_2.25x1.25in", "oe_label-3x1_3x1in", "oe_label-3x2_3x2in",
    "oe_label-4x1_4x1in",       "oe_label-4x2_4x2in",       "oe_label-4x3_4x3in",
    "oe_label-4x4_4x4in",       "na_index-4x6_4x6in",       "oe_label-4x8_4x8in",
    "om_label-50x30mm_50x30mm", "om_label-57x32mm_57x32mm", "om_label-100x50mm_100x50mm",
    "om_label-100x150mm_100x150mm", "roll_max_4.1x39in",    "roll_min_0.5x0.25in",
};
constexpr int kNumMedia = int(sizeof kMedia / sizeof kMedia[0]);
constexpr const char* kDefaultMedia = "oe_label-2x1_2x1in";

void SetMediaCol(pappl_media_col_t& col, const char* name) {
    std::memset(&col, 0, sizeof col);
    std::snprintf(col.size_name, sizeof col.size_name, "%s", name);
    std::snprintf(col.source, sizeof col.source, "main-roll");
    std::snprintf(col.type, sizeof col.type, "labels");
    col.tracking = PAPPL_MEDIA_TRACKING_GAP;
    if (pwg_media_t* pwg = pwgMediaForPWG(name)) {
        col.size_width = pwg->width;
        col.size_length = pwg->length;
    }
}

}  // namespace

const DriverInfo* FindDriver(const char* name) {
    for (const auto& d : kDriverInfo)
        if (name != nullptr && std::strcmp(d.name, name) == 0) return &d;
    return nullptr;
}

int NumDrivers() { return kNumDrivers; }

pappl_pr_driver_t* Drivers() {
    for (int i = 0; i < kNumDrivers; ++i) g_drivers[i] = {kDriverInfo[i].name, kDriverInfo[i].description, nullptr, nullptr};
    return g_drivers;
}

bool DriverCallback(pappl_system_t*, const char* driver_name, const char* device_uri, const char*,
                    pappl_pr_driver_data_t* data, ipp_t** attrs, void*) {
    const DriverInfo* info = FindDriver(driver_name);
    if (info == nullptr || !DeviceUriAccepted(device_uri)) return false;
    data->extension = const_cast<DriverInfo*>(info);
    data->printfile_cb = PrintFile;
    data->testpage_cb = TestLabel;
    data->delete_cb = ForgetPrinter;
    data->identify_cb = IdentifyPrinter;
    data->identify_default = data->identify_supported = PAPPL_IDENTIFY_ACTIONS_SOUND;
    data->orient_default = IPP_ORIENT_PORTRAIT;
    data->rstartjob_cb = StartJob;
    data->rendjob_cb = EndJob;
    data->rstartpage_cb = StartPage;
    data->rendpage_cb = EndPage;
    data->rwriteline_cb = WriteLine;
    data->status_cb = PrinterStatus;
    data->format = kFormat;
    std::snprintf(data->make_and_model, sizeof data->make_and_model, "%s", info->description);
    data->ppm = 60;
    data->kind = PAPPL_KIND_LABEL;
    data->color_supported = PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_BI_LEVEL | PAPPL_COLOR_MODE_MONOCHROME;
    data->color_default = PAPPL_COLOR_MODE_BI_LEVEL;
    data->raster_types = PAPPL_PWG_RASTER_TYPE_BLACK_1 | PAPPL_PWG_RASTER_TYPE_SGRAY_8;
    // The page comes as 8-bit grey, and the reduction to one bit is ours.
    data->force_raster_type = PAPPL_PWG_RASTER_TYPE_SGRAY_8;
    data->content_default = PAPPL_CONTENT_AUTO;
    data->quality_default = IPP_QUALITY_NORMAL;
    data->scaling_default = PAPPL_SCALING_AUTO;
    data->duplex = PAPPL_DUPLEX_NONE;
    data->sides_supported = PAPPL_SIDES_ONE_SIDED;
    data->sides_default = PAPPL_SIDES_ONE_SIDED;
    data->num_resolution = 1;
    data->x_resolution[0] = data->y_resolution[0] = info->dpi;
    data->x_default = data->y_default = info->dpi;
    // Labels print to their edges. Every size is offered twice: borderless,
    // and with margins of 0.01 mm (nothing at these resolutions). CUPS names
    // a size without margins "2x1.Borderless" in the PPD it makes for a
    // driverless queue but its default plainly "2x1": with borderless sizes
    // alone, the queue has no default of its own and prints on Letter.
    data->borderless = true;
    data->left_right = data->bottom_top = 1;
    data->num_media = kNumMedia;
    for (int i = 0; i < kNumMedia; ++i) data->media[i] = kMedia[i];
    data->num_source = 1;
    data->source[0] = "main-roll";
    SetMediaCol(data->media_default, kDefaultMedia);
    data->media_ready[0] = data->media_default;
    data->left_offset_supported[0] = 0;
    data->left_offset_supported[1] = 2540;
    data->top_offset_supported[0] = 0;
    data->top_offset_supported[1] = 2540;
    data->tracking_supported = PAPPL_MEDIA_TRACKING_GAP | PAPPL_MEDIA_TRACKING_MARK | PAPPL_MEDIA_TRACKING_CONTINUOUS;
    data->num_type = 2;
    data->type[0] = "labels";
    data->type[1] = "continuous";
    data->speed_supported[0] = kSpeedStep;
    data->speed_supported[1] = kSpeedStep * kSpeedLetters;
    data->speed_default = 0;
    data->mode_supported =
        PAPPL_LABEL_MODE_TEAR_OFF | PAPPL_LABEL_MODE_PEEL_OFF | PAPPL_LABEL_MODE_CUTTER | PAPPL_LABEL_MODE_CUTTER_DELAYED;
    data->mode_configured = PAPPL_LABEL_MODE_TEAR_OFF;
    data->darkness_supported = 21;
    data->darkness_configured = 50;
    data->darkness_default = 0;
    AddPrinterAttributes(attrs);
    return true;
}

}  // namespace lqrxapp
