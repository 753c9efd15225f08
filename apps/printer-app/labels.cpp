// Documents to labels: every page of a raster document becomes one label, the
// page reduced to one bit, downloaded as a graphic (an IMG picture, through a
// file of the printer's own) and printed through the library's calls
// on a job object of the library whose writer writes to the printer's device.
// Copies are the label quantity; the graphic goes out once. Consecutive
// pages that make the same label (the same pixels at the same place with the
// same settings and copies, as CUPS sends a PDF's copies) are one label of
// their copies added up: a finished page is held until the next one differs
// or the job ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app.h"
#include "lqrx.h"
#include "img_page.h"
#include "one_bit.h"
#include "overrides.h"
#include "jpeg_page.h"
#include "png_page.h"

namespace lqrxapp {
namespace {

constexpr int kGraphicModule = 1;  // memory module A

// A finished page not yet sent: its picture, where it goes, its settings
// (the page's own darkness and copies) and the copies of the pages like it
// that came one after another.
struct HeldLabel {
    bool held = false;
    OneBitPage page;
    std::uint64_t hash = 0;
    int x = 0, y = 0, dpi = 0;
    pappl_pr_options_t options{};
    int quantity = 0;
};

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
    unsigned lines = 0;  // of the page, so far
    std::vector<Override> overrides;
    PageChoices choices;  // of the page, its overrides applied
    OneBitPage page;
    HeldLabel held;
    JobCopy copy;  // for the preview
};

// FNV-1a of the page's packed rows: pages that differ almost always differ here.
std::uint64_t PageHash(const OneBitPage& page) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned y = 0; y < page.height(); ++y) {
        const unsigned char* row = page.row(y);
        for (std::size_t i = 0; i < page.row_bytes(); ++i) h = (h ^ row[i]) * 1099511628211ull;
    }
    return h;
}

bool SamePixels(const OneBitPage& a, const OneBitPage& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (unsigned y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), a.row_bytes()) != 0) return false;
    return true;
}

// The picture written whole to the file at path, over what it held (its
// length cut only when it changes, which costs the file system more).
bool WritePicture(const std::string& picture, const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_size != off_t(picture.size()) && ftruncate(fd, off_t(picture.size())) != 0)) {
        close(fd);
        return false;
    }
    std::size_t done = 0;
    while (done < picture.size()) {
        const ssize_t n = write(fd, picture.data() + done, picture.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    return close(fd) == 0 && done == picture.size();
}

int LQRX_CALL WriteToDevice(void* user, unsigned short label, const unsigned char* bytes, unsigned int length) {
    auto* state = static_cast<JobState*>(user);
    const unsigned taken = WriteTaken(state->device, bytes, length, label);
    if (taken != length) state->write_failed = true;
    state->copy.Add(bytes, taken);
    return int(taken);
}

int Dots(int hundredths_mm, int dpi) { return int((long long)hundredths_mm * dpi / 2540); }

// The label settings of the job's options, through the library's calls.
bool ApplySettings(pappl_job_t* job, pappl_pr_options_t* options) {
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(papplJobGetPrinter(job), &data);
    const int rc = SetLabelSettings(data, *options);
    if (rc != 0) papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "A label setting was refused (%d).", rc);
    return rc == 0;
}

// The held page printed as one label, its quantity the copies of the pages
// it stands for; nothing held afterwards, printed or not, so that no page
// prints twice. In cutter-delayed mode the cutter still cuts after each
// page's copies (the settings' copies), as it would for the pages one by one.
bool PrintHeld(pappl_job_t* job, JobState* state) {
    HeldLabel& held = state->held;
    if (!held.held) return true;
    held.held = false;
    if (!ApplySettings(job, &held.options)) return false;
    const std::string path = PagePicturePath(papplJobGetPrinter(job));
    if (path.empty() || !WritePicture(EncodeImg(held.page, unsigned(held.dpi)), path)) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The page's picture could not be written: %s", std::strerror(errno));
        return false;
    }
    int rc = K_Get_Graphic(held.x, held.y, kGraphicModule, 'I', path.c_str());
    if (rc == 0) {
        const int copies = held.quantity;
        rc = SendUntilTaken(job, state->device, [copies] { return K_Print_Out(1, 1, copies, 1); });
        if (rc == 0) state->write_failed = false;  // all of the label, sent again or not
    }
    if (rc != 0) papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The label was not printed (%d).", rc);
    return rc == 0 && !state->write_failed;
}

// The printer's darkness level (0-20) and speed letter ('\0': the printer's
// own) for the options.
int DarknessLevel(const pappl_pr_options_t& options) {
    const int darkness = std::clamp(options.darkness_configured + options.print_darkness, 0, 100);
    return (darkness * 20 + 50) / 100;
}

char SpeedLetter(const pappl_pr_options_t& options) {
    if (options.print_speed <= 0) return '\0';
    const int ips = std::clamp((options.print_speed + kSpeedStep / 2) / kSpeedStep, 1, kSpeedLetters);
    return char('A' + ips - 1);
}

// Whether two pages' options send the printer the same label settings and
// copies. The copies count too: in cutter-delayed mode they are where the
// cutter cuts, and pages whose overrides differ stay labels of their own.
bool SameSettings(const pappl_pr_options_t& a, const pappl_pr_options_t& b) {
    const Sensing sa = ChooseSensing(a.media), sb = ChooseSensing(b.media);
    return DarknessLevel(a) == DarknessLevel(b) && SpeedLetter(a) == SpeedLetter(b) && a.copies == b.copies &&
           sa.type == sb.type && sa.continuous_length == sb.continuous_length;
}

}  // namespace

int SetLabelSettings(const pappl_pr_driver_data_t& data, const pappl_pr_options_t& options) {
    // The print method of the printer's driver: 1 direct thermal, 2 thermal transfer.
    const auto* info = static_cast<const DriverInfo*>(data.extension);
    // The printer's label mode: its cut/peel switch; the cutter after every
    // label, or after the copies of each page; tear-off cuts nothing.
    int rc = info != nullptr ? K_Set_Syssetting(info->thermal_transfer ? 2 : 1, CutPeel(data.mode_configured), 0, 0, 0) : 0;
    if (rc == 0) rc = K_Set_Darkness(DarknessLevel(options));
    if (rc == 0 && data.mode_configured == PAPPL_LABEL_MODE_CUTTER) rc = K_Set_Cutting(1);
    if (rc == 0 && data.mode_configured == PAPPL_LABEL_MODE_CUTTER_DELAYED) rc = K_Set_Cutting(options.copies);
    if (rc == 0 && SpeedLetter(options) != '\0') rc = K_Set_Speed(SpeedLetter(options));
    if (rc == 0) {
        const Sensing sensing = ChooseSensing(options.media);
        rc = K_Set_Sensor_Mode(sensing.type, sensing.continuous_length);
    }
    return rc;
}

bool StartJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
    // Overrides that cannot be honoured refuse the job before any label.
    std::vector<Override> overrides;
    const std::string why = ReadOverrides(papplJobGetAttribute(job, "overrides"), overrides);
    if (!why.empty()) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The overrides are refused: %s.", why.c_str());
        return false;
    }
    auto* state = new JobState;
    state->overrides = std::move(overrides);
    state->device = device;
    state->copy.Start(job);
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
    // The page held is printed whatever ended the job: it was finished
    // before, and would have been printed already one page at a time.
    const bool ok = PrintHeld(job, state) && !state->write_failed;
    K_ClosePrn();
    K_Job_Select(state->previous);
    K_Job_Free(state->job);
    papplJobSetData(job, nullptr);
    state->copy.Keep();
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
    // A job has one document (PAPPL takes no more).
    PageChoices job_choices;
    job_choices.darkness = options->print_darkness;
    job_choices.has_darkness = true;
    job_choices.content = unsigned(options->print_content_optimize);
    job_choices.quality = int(options->print_quality);
    job_choices.copies = options->copies;
    state->choices = ChoicesFor(state->overrides, 1, int(std::min(state->pages_started, unsigned(INT_MAX))), job_choices);
    const unsigned dpi = options->header.HWResolution[0] > 0 ? options->header.HWResolution[0] : 203;
    if ((unsigned long long)options->header.cupsWidth * 1000 > (unsigned long long)kMaxRollWidthMils * dpi) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "A page of %u pixels at %u dpi is wider than the widest label.",
                    options->header.cupsWidth, dpi);
        return false;
    }
    state->lines = 0;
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
    const bool ok = state != nullptr &&
                    state->page.SetRow(y, line, options->header.cupsBitsPerPixel,
                                       ChooseReduction(pappl_content_t(state->choices.content), ipp_quality_t(state->choices.quality),
                                                       papplJobGetFormat(job)));
    if (ok) ++state->lines;
    return ok;
}

bool EndPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
    auto* state = static_cast<JobState*>(papplJobGetData(job));
    if (state == nullptr) return false;
    if (state->skip_page) return true;
    // A document that ends inside a page prints none of it.
    if (state->lines < state->page.height()) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The page ended after %u of its %u lines.", state->lines,
                    state->page.height());
        return false;
    }
    const int dpi = options->printer_resolution[1] > 0 ? options->printer_resolution[1] : 203;
    const int x = std::clamp(Dots(options->media.left_offset, dpi), 0, 9999);
    const int y = std::clamp(Dots(options->media.top_offset, dpi), 0, 9999);
    // The page's own darkness and copies, where an override changes them.
    pappl_pr_options_t page_options = *options;
    page_options.print_darkness = state->choices.darkness;
    page_options.copies = state->choices.copies;
    const int copies = page_options.copies;
    if (copies < 1 || copies > LQRX_MAX_COPIES) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%d copies are refused.", copies);
        return false;
    }
    // The same label as the one held: its copies added to the held one's.
    HeldLabel& held = state->held;
    const std::uint64_t hash = PageHash(state->page);
    if (held.held && held.hash == hash && held.x == x && held.y == y && held.dpi == dpi &&
        held.quantity <= LQRX_MAX_COPIES - copies && SameSettings(held.options, page_options) &&
        SamePixels(held.page, state->page)) {
        held.quantity += copies;
        return true;
    }
    if (!PrintHeld(job, state)) return false;
    std::swap(held.page, state->page);
    held.hash = hash;
    held.x = x;
    held.y = y;
    held.dpi = dpi;
    held.options = page_options;
    held.quantity = copies;
    held.held = true;
    return true;
}

// Raw LQRX: the document's bytes, as they are. On a device of the library's
// schemes a printer that takes none of it is waited for; one that stops
// taking it part way aborts the job, since a document's labels are not
// known and none may print twice.
bool PrintFile(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
    const int fd = open(papplJobGetFilename(job), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The document cannot be read: %s", std::strerror(errno));
        return false;
    }
    const bool waits = WaitsForPrinter(device);
    bool ok = true;
    unsigned long long sent = 0;
    int pause_ms = kFirstPauseMs;
    JobCopy copy;
    copy.Start(job);
    unsigned char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        unsigned taken = WriteTaken(device, buf, unsigned(n), 1);
        while (waits && taken == 0 && sent == 0 && WaitForPrinter(job, pause_ms))
            taken = WriteTaken(device, buf, unsigned(n), 1);
        sent += taken;
        copy.Add(buf, taken);
        if (taken != unsigned(n)) {
            papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The printer took %llu bytes of the document and no more.", sent);
            ok = false;
            break;
        }
        if (waits) PrinterTookIt(job);
    }
    close(fd);
    copy.Keep();
    papplDeviceFlush(device);
    return ok;
}

// PNG and JPEG pictures are read here rather than by PAPPL, whose readers
// keep spinning on a broken file: a picture that cannot be read whole aborts
// its job. The picture is placed as PAPPL places it: at its own size, centred
// on the label when smaller, scaled down (nearest neighbour) to fit when
// larger.
namespace {

bool PrintPicture(pappl_job_t* job, pappl_device_t* device, const GreyPicture& picture) {
    pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
    if (options == nullptr) return false;
    options->header.cupsBitsPerPixel = 8;
    const unsigned lw = options->header.cupsWidth, lh = options->header.cupsHeight;
    bool ok = StartJob(job, options, device) && StartPage(job, options, device, 0);
    if (ok) {
        const Placement placement(picture, lw, lh);
        std::vector<unsigned char> line(lw);
        for (unsigned y = 0; ok && y < lh; ++y) {
            placement.Row(y, line.data());
            ok = WriteLine(job, options, device, y, line.data());
        }
        ok = ok && EndPage(job, options, device, 0);
    }
    if (papplJobGetData(job) != nullptr) ok = EndJob(job, options, device) && ok;
    // One page: the job's one impression, as PAPPL counts its raster pages.
    papplJobSetImpressions(job, 1);
    if (ok) papplJobSetImpressionsCompleted(job, 1);
    papplJobDeletePrintOptions(options);
    return ok;
}

}  // namespace

bool PrintPng(pappl_job_t* job, pappl_device_t* device, void*) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    GreyPicture picture;
    bool too_large = false;
    if (!png_image_begin_read_from_file(&image, papplJobGetFilename(job)) ||
        !FinishGrey(image, picture, kMaxPagePixels, too_large)) {
        if (too_large) papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "A PNG picture of %ux%u pixels is refused.", image.width, image.height);
        else papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The PNG picture cannot be read: %s", image.message);
        return false;
    }
    return PrintPicture(job, device, picture);
}

// The file is read whole, up to kMaxJpegBytes.
bool PrintJpeg(pappl_job_t* job, pappl_device_t* device, void*) {
    std::vector<unsigned char> bytes;
    const int fd = open(papplJobGetFilename(job), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0;
    unsigned char buf[65536];
    while (ok) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (bytes.size() + std::size_t(n) > kMaxJpegBytes) {
            papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "A JPEG file larger than %zu bytes is refused.", kMaxJpegBytes);
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    if (fd >= 0) close(fd);
    GreyPicture picture;
    bool too_large = false;
    if (ok && !ReadJpegGrey(bytes.data(), bytes.size(), picture, kMaxPagePixels, too_large)) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, too_large ? "The JPEG picture is empty or too large." : "The JPEG picture cannot be read whole.");
        ok = false;
    }
    return ok && PrintPicture(job, device, picture);
}

}  // namespace lqrxapp
