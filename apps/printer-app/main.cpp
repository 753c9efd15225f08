// lqrx-printer-app: an IPP Everywhere printer application for LQRX label
// printers. One program runs the server ("server") and the sub-commands of
// PAPPL's main loop (add, delete, devices, drivers, printers, jobs, submit,
// cancel, options, status, shutdown).
//
// Every page of a raster document (PWG or Apple raster, and the PNG and JPEG
// pictures PAPPL turns into raster) becomes one label: the page reduced to
// one bit, downloaded as a graphic and printed through the library's calls
// on a job object of the library whose writer writes to the printer's
// device. Copies are the label quantity; the graphic goes out once. Raw LQRX
// (application/vnd.lqrx) goes to the device untouched.
#include <pappl/pappl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lqrx.h"
#include "one_bit.h"
#include "png_page.h"

namespace {

constexpr const char* kFormat = "application/vnd.lqrx";
constexpr std::size_t kMaxPagePixels = std::size_t(1) << 26;  // as the library's pictures
constexpr const char* kGraphicName = "LQRXPAGE";
constexpr int kGraphicModule = 1;  // memory module A

// The drivers: resolution and print method.
struct DriverInfo {
    const char* name;
    const char* description;
    int dpi;
    bool thermal_transfer;
};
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

// Common label sizes, PWG self-describing names; the last two bound custom
// roll sizes to the printer's width.
constexpr const char* kMedia[] = {
    "oe_label-1x0.5_1x0.5in",   "oe_label-1.5x1_1.5x1in",   "oe_label-2x1_2x1in",
    "oe_label-2.25x1.25_2.25x1.25in", "oe_label-3x1_3x1in", "oe_label-3x2_3x2in",
    "oe_label-4x1_4x1in",       "oe_label-4x2_4x2in",       "oe_label-4x3_4x3in",
    "oe_label-4x4_4x4in",       "na_index-4x6_4x6in",       "oe_label-4x8_4x8in",
    "om_label-50x30mm_50x30mm", "om_label-57x32mm_57x32mm", "om_label-100x50mm_100x50mm",
    "om_label-100x150mm_100x150mm", "roll_max_4.1x39in",    "roll_min_0.5x0.25in",
};
constexpr int kNumMedia = int(sizeof kMedia / sizeof kMedia[0]);
constexpr const char* kDefaultMedia = "oe_label-2x1_2x1in";

// Print speed: 1 to 15 inches per second, the printer's letters A to O.
constexpr int kSpeedStep = 2540;  // hundredths of millimetres per second in an inch per second
constexpr int kSpeedLetters = 15;

// What one job of a printer holds, from its start to its end.
struct JobState {
    LqrxJob* job = nullptr;
    LqrxJob* previous = nullptr;
    pappl_device_t* device = nullptr;
    bool write_failed = false;
    // PAPPL draws a document once for every copy; the label quantity makes
    // the copies, so only the pages of the first pass are printed.
    unsigned pages_started = 0;
    bool skip_page = false;
    lqrxapp::OneBitPage page;
};

int LQRX_CALL WriteToDevice(void* user, unsigned short, const unsigned char* bytes, unsigned int length) {
    auto* state = static_cast<JobState*>(user);
    const ssize_t n = papplDeviceWrite(state->device, bytes, length);
    if (n < 0 || std::size_t(n) != length) {
        state->write_failed = true;
        return n < 0 ? 0 : int(n);
    }
    return int(n);
}

void LogMessage(int message_id, const char* caption, const char* text, int, void*) {
    std::fprintf(stderr, "lqrx-printer-app: library message %d: %s: %s\n", message_id, caption ? caption : "",
                 text ? text : "");
}

int Dots(int hundredths_mm, int dpi) { return int((long long)hundredths_mm * dpi / 2540); }

// The label settings of the job's options, through the library's calls.
bool ApplySettings(pappl_job_t* job, pappl_pr_options_t* options) {
    // The print method of the printer's driver: 1 direct thermal, 2 thermal transfer.
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(papplJobGetPrinter(job), &data);
    const auto* info = static_cast<const DriverInfo*>(data.extension);
    int rc = info != nullptr ? K_Set_Syssetting(info->thermal_transfer ? 2 : 1, 9, 0, 0, 0) : 0;
    const int darkness = std::clamp(options->darkness_configured + options->print_darkness, 0, 100);
    if (rc == 0) rc = K_Set_Darkness((darkness * 20 + 50) / 100);
    // The printer's label mode: the cutter after every label, or after the
    // copies of each page; tear-off cuts nothing.
    if (rc == 0 && data.mode_configured == PAPPL_LABEL_MODE_CUTTER) rc = K_Set_Cutting(1);
    if (rc == 0 && data.mode_configured == PAPPL_LABEL_MODE_CUTTER_DELAYED) rc = K_Set_Cutting(options->copies);
    if (rc == 0 && options->print_speed > 0) {
        const int ips = std::clamp((options->print_speed + kSpeedStep / 2) / kSpeedStep, 1, kSpeedLetters);
        rc = K_Set_Speed(char('A' + ips - 1));
    }
    if (rc == 0) {
        switch (options->media.tracking) {
        case PAPPL_MEDIA_TRACKING_MARK: rc = K_Set_Sensor_Mode('r', 0); break;
        case PAPPL_MEDIA_TRACKING_CONTINUOUS: {
            const int centi_inch = int((long long)options->media.size_length * 100 / 2540);
            rc = K_Set_Sensor_Mode('c', std::clamp(centi_inch, 0, 9999));
            break;
        }
        case PAPPL_MEDIA_TRACKING_GAP: rc = K_Set_Sensor_Mode('e', 0); break;
        default: break;
        }
    }
    if (rc != 0) papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "A label setting was refused (%d).", rc);
    return rc == 0;
}

bool StartJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
    auto* state = new JobState;
    state->device = device;
    state->job = K_Job_New();
    if (state->job == nullptr) {
        delete state;
        return false;
    }
    // PAPPL runs all of a job on one thread: the job stays selected there
    // until its end.
    state->previous = K_Job_Select(state->job);
    papplJobSetData(job, state);
    const int rc = K_CreatePrnWriter(WriteToDevice, state);
    if (rc != 0) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The job could not be opened (%d).", rc);
        K_Job_Select(state->previous);
        K_Job_Free(state->job);
        papplJobSetData(job, nullptr);
        delete state;
    }
    return rc == 0;
}

bool EndJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
    auto* state = static_cast<JobState*>(papplJobGetData(job));
    if (state == nullptr) return false;
    const bool ok = !state->write_failed;
    K_ClosePrn();
    K_Job_Select(state->previous);
    K_Job_Free(state->job);
    papplJobSetData(job, nullptr);
    delete state;
    papplDeviceFlush(device);
    return ok;
}

bool StartPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
    auto* state = static_cast<JobState*>(papplJobGetData(job));
    if (state == nullptr) return false;
    state->skip_page = options->num_pages > 0 && state->pages_started >= options->num_pages;
    ++state->pages_started;
    if (state->skip_page) return true;
    if (!state->page.Reset(options->header.cupsWidth, options->header.cupsHeight, kMaxPagePixels)) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "A page of %ux%u pixels is refused.", options->header.cupsWidth,
                    options->header.cupsHeight);
        return false;
    }
    return true;
}

bool WriteLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned y, const unsigned char* line) {
    auto* state = static_cast<JobState*>(papplJobGetData(job));
    if (state != nullptr && state->skip_page) return true;
    const bool dither = options->print_content_optimize == PAPPL_CONTENT_PHOTO;
    return state != nullptr && state->page.SetRow(y, line, options->header.cupsBitsPerPixel,
                                                  dither ? lqrxapp::Reduction::kDither : lqrxapp::Reduction::kThreshold);
}

bool EndPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
    auto* state = static_cast<JobState*>(papplJobGetData(job));
    if (state == nullptr) return false;
    if (state->skip_page) return true;
    const int dpi = options->printer_resolution[1] > 0 ? options->printer_resolution[1] : 203;
    const int x = std::clamp(Dots(options->media.left_offset, dpi), 0, 9999);
    const int y = std::clamp(Dots(options->media.top_offset, dpi), 0, 9999);
    if (!ApplySettings(job, options)) return false;
    const KBitmap bitmap{int(state->page.width()), int(state->page.height()), state->page.stride(), state->page.pixels()};
    int rc = K_Get_Graphic_ColorBMP_HBitmap(x, y, 0, 0, 0, kGraphicModule, 'B', kGraphicName, &bitmap);
    if (rc == 0) {
        const int copies = options->copies;
        if (copies < 1 || copies > LQRX_MAX_COPIES) {
            papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%d copies are refused.", copies);
            return false;
        }
        rc = K_Print_Out(1, 1, copies, 1);
    }
    if (rc != 0) papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The label was not printed (%d).", rc);
    return rc == 0 && !state->write_failed;
}

// Raw LQRX: the document's bytes, as they are.
bool PrintFile(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
    const int fd = open(papplJobGetFilename(job), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The document cannot be read: %s", std::strerror(errno));
        return false;
    }
    bool ok = true;
    unsigned char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (papplDeviceWrite(device, buf, std::size_t(n)) != n) {
            ok = false;
            break;
        }
    }
    close(fd);
    papplDeviceFlush(device);
    return ok;
}

// PNG pictures are read here rather than by PAPPL, whose reader keeps
// spinning on a broken file: a picture libpng cannot read whole aborts its
// job. The picture is placed as PAPPL places it: at its own size, centred on
// the label when smaller, scaled down (nearest neighbour) to fit when larger.
bool PrintPng(pappl_job_t* job, pappl_device_t* device, void*) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    lqrxapp::GreyPicture picture;
    bool too_large = false;
    if (!png_image_begin_read_from_file(&image, papplJobGetFilename(job)) ||
        !lqrxapp::FinishGrey(image, picture, kMaxPagePixels, too_large)) {
        if (too_large) papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "A PNG picture of %ux%u pixels is refused.", image.width, image.height);
        else papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The PNG picture cannot be read: %s", image.message);
        return false;
    }
    pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
    if (options == nullptr) return false;
    options->header.cupsBitsPerPixel = 8;
    const unsigned lw = options->header.cupsWidth, lh = options->header.cupsHeight;
    bool ok = StartJob(job, options, device) && StartPage(job, options, device, 0);
    if (ok) {
        const lqrxapp::Placement placement(picture, lw, lh);
        std::vector<unsigned char> line(lw);
        for (unsigned y = 0; ok && y < lh; ++y) {
            placement.Row(y, line.data());
            ok = WriteLine(job, options, device, y, line.data());
        }
        ok = ok && EndPage(job, options, device, 0);
    }
    if (papplJobGetData(job) != nullptr) ok = EndJob(job, options, device) && ok;
    papplJobDeletePrintOptions(options);
    return ok;
}

const DriverInfo* FindDriver(const char* name) {
    for (const auto& d : kDriverInfo)
        if (name != nullptr && std::strcmp(d.name, name) == 0) return &d;
    return nullptr;
}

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

bool DriverCallback(pappl_system_t*, const char* driver_name, const char*, const char*,
                    pappl_pr_driver_data_t* data, ipp_t**, void*) {
    const DriverInfo* info = FindDriver(driver_name);
    if (info == nullptr) return false;
    data->extension = const_cast<DriverInfo*>(info);
    data->printfile_cb = PrintFile;
    data->rstartjob_cb = StartJob;
    data->rendjob_cb = EndJob;
    data->rstartpage_cb = StartPage;
    data->rendpage_cb = EndPage;
    data->rwriteline_cb = WriteLine;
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
    data->borderless = true;
    data->left_right = data->bottom_top = 0;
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
    data->mode_supported = PAPPL_LABEL_MODE_TEAR_OFF | PAPPL_LABEL_MODE_CUTTER | PAPPL_LABEL_MODE_CUTTER_DELAYED;
    data->mode_configured = PAPPL_LABEL_MODE_TEAR_OFF;
    data->darkness_supported = 21;
    data->darkness_configured = 50;
    data->darkness_default = 0;
    return true;
}

std::string OptionOrEnv(int num_options, cups_option_t* options, const char* option, const char* env,
                        const char* fallback) {
    if (const char* v = cupsGetOption(option, num_options, options)) return v;
    if (const char* v = std::getenv(env); v != nullptr && *v) return v;
    return fallback;
}

std::string g_state_file;

pappl_system_t* SystemCallback(int num_options, cups_option_t* options, void*) {
    // The state folder: -o state-directory=DIR or LQRX_PRINTER_APP_STATE.
    const std::string dir = OptionOrEnv(num_options, options, "state-directory", "LQRX_PRINTER_APP_STATE",
                                        "/var/lib/lqrx-printer-app");
    const std::string port_text = OptionOrEnv(num_options, options, "server-port", "LQRX_PRINTER_APP_PORT", "8631");
    const std::string listen = OptionOrEnv(num_options, options, "listen-hostname", "LQRX_PRINTER_APP_LISTEN",
                                           "localhost");
    const std::string log_file = OptionOrEnv(num_options, options, "log-file", "LQRX_PRINTER_APP_LOG", "-");
    char* end = nullptr;
    const long port = std::strtol(port_text.c_str(), &end, 10);
    if (end == port_text.c_str() || *end != '\0' || port < 1 || port > 65535) {
        std::fprintf(stderr, "lqrx-printer-app: bad server-port \"%s\"\n", port_text.c_str());
        return nullptr;
    }
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "lqrx-printer-app: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
        return nullptr;
    }
    const std::string spool = dir + "/spool";
    if (mkdir(spool.c_str(), 0700) != 0 && errno != EEXIST) return nullptr;
    pappl_system_t* system = papplSystemCreate(
        PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_NO_TLS, "LQRX Printer App",
        int(port), "_print,_universal", spool.c_str(), log_file.c_str(), PAPPL_LOGLEVEL_INFO, nullptr, false);
    if (system == nullptr) return nullptr;
    if (!papplSystemAddListeners(system, listen.c_str())) {
        std::fprintf(stderr, "lqrx-printer-app: cannot listen on %s port %ld\n", listen.c_str(), port);
        papplSystemDelete(system);
        return nullptr;
    }
    papplSystemAddMIMEFilter(system, "image/png", kFormat, PrintPng, nullptr);
    papplSystemSetPrinterDrivers(system, kNumDrivers, g_drivers, nullptr, nullptr, DriverCallback, nullptr);
    g_state_file = dir + "/state";
    papplSystemLoadState(system, g_state_file.c_str());
    papplSystemSetSaveCallback(system, reinterpret_cast<pappl_save_cb_t>(papplSystemSaveState),
                               const_cast<char*>(g_state_file.c_str()));
    return system;
}

}  // namespace

int main(int argc, char* argv[]) {
    for (int i = 0; i < kNumDrivers; ++i) g_drivers[i] = {kDriverInfo[i].name, kDriverInfo[i].description, nullptr, nullptr};
    K_Set_MessageSink(LogMessage, nullptr);
    return papplMainloop(argc, argv, LQRX_PRINTER_APP_VERSION, nullptr, kNumDrivers, g_drivers, nullptr,
                         DriverCallback, nullptr, nullptr, SystemCallback, nullptr, nullptr);
}
