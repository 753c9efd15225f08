// The printer's web page of ours, beside the pages PAPPL gives (status,
// media, printing defaults, jobs): the printer's state, a "Print test label"
// button, the printer's last job drawn by the virtual printer as PNG
// pictures in the page, and the label settings PAPPL's pages leave out.
//
// Every job keeps a copy of the bytes its printer took (at most
// kMaxKeptJob); when it ends, the copy becomes the printer's last job. The
// preview reads that stream into a virtual printer of its own on request
// and draws its labels; nothing is drawn ahead.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app.h"
#include "emulator/printer.h"
#include "emulator/render.h"
#include "lqrx.h"

namespace lqrxapp {
namespace {

// The last job of each printer, by printer id.
struct LastJob {
    int job_id = 0;
    std::size_t length = 0;  // bytes the printer took
    bool kept = false;       // false: longer than kMaxKeptJob, not kept
    std::time_t completed = 0;
    std::shared_ptr<const std::string> bytes;
};

std::mutex g_jobs_mutex;
// Never destroyed (as the others below): PAPPL's threads may still use it
// while the program exits and runs the destructors of its globals.
std::map<int, LastJob>& g_last_jobs = *new std::map<int, LastJob>;

bool FindLastJob(int printer_id, LastJob& out) {
    std::lock_guard lock(g_jobs_mutex);
    const auto it = g_last_jobs.find(printer_id);
    if (it == g_last_jobs.end()) return false;
    out = it->second;
    return true;
}

// The pages of each printer path: a printer made again under a name that
// was deleted takes them over.
struct Pages {
    int printer_id = 0;
    std::string printer_path;  // PAPPL's pages of the printer
    std::string page_path;     // ours
    std::string png_path;      // its pictures
};
std::mutex g_pages_mutex;
std::map<std::string, std::unique_ptr<Pages>>& g_pages =  // by page path
    *new std::map<std::string, std::unique_ptr<Pages>>;

// The printer the page belongs to, null once it is deleted.
pappl_printer_t* PagePrinter(pappl_client_t* client, const Pages& pages) {
    int id = 0;
    {
        std::lock_guard lock(g_pages_mutex);
        id = pages.printer_id;
    }
    return id > 0 ? papplSystemFindPrinter(papplClientGetSystem(client), nullptr, id, nullptr) : nullptr;
}

// What the virtual printer made of the last job.
struct Drawing {
    std::vector<std::shared_ptr<const lqrxemu::LabelFormat>> labels;
    std::size_t notes = 0;
    bool ended_inside = false;
};

constexpr std::size_t kPreviewMemory = std::size_t(64) << 20;  // the virtual printer's budget
constexpr std::size_t kPreviewPixels = std::size_t(1) << 26;   // of one drawn label
constexpr int kMaxPreviewLabels = 8;                            // pictures in the page

// One job is read or drawn at a time, so that what a preview costs is one
// reading's and one picture's worth however many pictures are asked for at
// once; the last reading is kept for the next picture of the same job.
std::mutex g_reading_mutex;
std::shared_ptr<const std::string>& g_read_bytes = *new std::shared_ptr<const std::string>;
std::shared_ptr<const Drawing>& g_reading = *new std::shared_ptr<const Drawing>;

// The reading of the job's bytes; the caller holds g_reading_mutex.
std::shared_ptr<const Drawing> ReadJob(const std::shared_ptr<const std::string>& bytes) {
    if (g_reading && g_read_bytes == bytes) return g_reading;
    g_reading.reset();
    lqrxemu::Limits limits;
    limits.max_memory = kPreviewMemory;
    lqrxemu::Printer printer(std::make_shared<lqrxemu::PrinterMemory>(), limits);
    printer.Feed(*bytes);
    printer.Finish();
    auto drawing = std::make_shared<Drawing>();
    drawing->labels = printer.TakeLabels();
    drawing->notes = printer.notes_made();
    drawing->ended_inside = printer.ended_inside();
    g_read_bytes = bytes;
    g_reading = drawing;
    return drawing;
}

// The label size the printer is loaded with (its ready media, else its default).
const pappl_media_col_t& LoadedMedia(const pappl_pr_driver_data_t& data) {
    return data.media_ready[0].size_width > 0 ? data.media_ready[0] : data.media_default;
}

// The virtual printer draws at 203 or 300 dpi: a 600 dpi printer's labels
// are drawn at 300 dpi, their pictures dot for dot.
lqrxemu::RenderOptions PreviewOptions(pappl_printer_t* printer) {
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    const auto* info = static_cast<const DriverInfo*>(data.extension);
    lqrxemu::RenderOptions options;
    options.dpi = info != nullptr && info->dpi == 203 ? 203 : 300;
    const int width = LoadedMedia(data).size_width;
    // The label's width at the printer's own resolution, as its dots land.
    const int dpi = info != nullptr ? info->dpi : options.dpi;
    options.width = width > 0 ? int((long long)width * dpi / 2540) : 0;
    options.max_label_pixels = kPreviewPixels;
    return options;
}

const char* StateText(ipp_pstate_t state) {
    switch (state) {
    case IPP_PSTATE_IDLE: return "idle";
    case IPP_PSTATE_PROCESSING: return "printing";
    case IPP_PSTATE_STOPPED: return "stopped";
    }
    return "unknown";
}

void Escaped(pappl_client_t* client, const std::string& text) { papplClientHTMLEscape(client, text.c_str(), text.size()); }

void NotFound(pappl_client_t* client) { papplClientRespond(client, HTTP_STATUS_NOT_FOUND, nullptr, nullptr, 0, 0); }

// The label modes, as IPP names them (label-mode-configured), and what
// the printer does in each.
constexpr struct {
    pappl_label_mode_t mode;
    const char* keyword;
    const char* text;
} kLabelModes[] = {
    {PAPPL_LABEL_MODE_TEAR_OFF, "tear-off", "Tear-off (no cut)"},
    {PAPPL_LABEL_MODE_PEEL_OFF, "peel-off", "Peel-off"},
    {PAPPL_LABEL_MODE_CUTTER, "cutter", "Cutter, after every label"},
    {PAPPL_LABEL_MODE_CUTTER_DELAYED, "cutter-delayed", "Cutter, after the copies of each page"},
};
constexpr int kDarknessStep = 5;  // of printer-darkness-configured 0..100, the printer's 21 levels

// The label settings PAPPL's pages leave out: the label mode and the
// printer's darkness. The form's session token is checked first; a value
// the printer does not offer is refused and nothing changes.
const char* ApplyLabelSettings(pappl_client_t* client, pappl_printer_t* printer) {
    cups_option_t* form = nullptr;
    const int num_form = papplClientGetForm(client, &form);
    const char* status = nullptr;
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    const char* mode = cupsGetOption("label-mode-configured", num_form, form);
    const char* darkness = cupsGetOption("printer-darkness-configured", num_form, form);
    char* end = nullptr;
    const long level = darkness != nullptr ? std::strtol(darkness, &end, 10) : -1;
    pappl_label_mode_t chosen = pappl_label_mode_t(0);
    for (const auto& m : kLabelModes)
        if (mode != nullptr && std::strcmp(mode, m.keyword) == 0 && (data.mode_supported & m.mode)) chosen = m.mode;
    if (!papplClientIsValidForm(client, num_form, form)) {
        status = "Invalid form submission.";
    } else if (chosen == 0) {
        status = "This label mode is not offered.";
    } else if (darkness == nullptr || end == darkness || *end != '\0' || level < 0 || level > 100 ||
               level % kDarknessStep != 0) {
        status = "This darkness is not offered.";
    } else {
        data.mode_configured = chosen;
        data.darkness_configured = int(level);
        status = papplPrinterSetDriverDefaults(printer, &data, 0, nullptr) ? "Changes saved." : "The changes were refused.";
    }
    cupsFreeOptions(num_form, form);
    return status;
}

void LabelSettingsForm(pappl_client_t* client, pappl_printer_t* printer, const Pages& pages) {
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    papplClientHTMLPuts(client, "            <h2 class=\"title\">Label settings</h2>\n");
    papplClientHTMLStartForm(client, pages.page_path.c_str(), false);
    papplClientHTMLPuts(client, "<table class=\"form\"><tbody>\n<tr><th>Label mode:</th><td>"
                                "<select name=\"label-mode-configured\" id=\"label-mode-configured\">");
    for (const auto& m : kLabelModes)
        if (data.mode_supported & m.mode)
            papplClientHTMLPrintf(client, "<option value=\"%s\"%s>%s</option>", m.keyword,
                                  data.mode_configured == m.mode ? " selected" : "", m.text);
    papplClientHTMLPuts(client, "</select></td></tr>\n<tr><th>Printer darkness:</th><td>"
                                "<select name=\"printer-darkness-configured\" id=\"printer-darkness-configured\">");
    for (int level = 0; level <= 100; level += kDarknessStep)
        papplClientHTMLPrintf(client, "<option value=\"%d\"%s>%d%%</option>", level,
                              data.darkness_configured == level ? " selected" : "", level);
    papplClientHTMLPuts(client, "</select></td></tr>\n<tr><th></th><td><input type=\"submit\" value=\"Save\"></td></tr>\n"
                                "</tbody></table></form>\n");
}

// The page. A GET shows it; a POST is the label settings form. The test
// label's button posts to PAPPL's printer page, which checks the form's
// session token and prints through the test label callback.
bool ServePage(pappl_client_t* client, void* data) {
    const auto& pages = *static_cast<const Pages*>(data);
    pappl_printer_t* printer = PagePrinter(client, pages);
    if (printer == nullptr) {
        NotFound(client);
        return true;
    }
    const http_state_t method = papplClientGetMethod(client);
    if (method != HTTP_STATE_GET && method != HTTP_STATE_POST) {
        papplClientRespond(client, HTTP_STATUS_METHOD_NOT_ALLOWED, nullptr, nullptr, 0, 0);
        return true;
    }
    if (!papplClientHTMLAuthorize(client)) return true;
    const char* status = method == HTTP_STATE_POST ? ApplyLabelSettings(client, printer) : nullptr;
    papplClientHTMLPrinterHeader(client, printer, "Test label and last job", 0, nullptr, nullptr);
    if (status != nullptr) papplClientHTMLPrintf(client, "<div class=\"banner\">%s</div>\n", status);

    papplClientHTMLPuts(client, "          <h2 class=\"title\">Printer</h2>\n"
                                "            <table class=\"form\"><tbody>\n              <tr><th>Name:</th><td id=\"printer-name\">");
    Escaped(client, papplPrinterGetName(printer));
    papplClientHTMLPuts(client, "</td></tr>\n              <tr><th>State:</th><td id=\"printer-state\">");
    Escaped(client, StateText(papplPrinterGetState(printer)));
    const pappl_preason_t reasons = papplPrinterGetReasons(printer);
    static constexpr struct {
        pappl_preason_t bit;
        const char* text;
    } kReasons[] = {
        {PAPPL_PREASON_OFFLINE, "offline"},        {PAPPL_PREASON_MEDIA_EMPTY, "media empty"},
        {PAPPL_PREASON_MEDIA_JAM, "media jam"},    {PAPPL_PREASON_MEDIA_NEEDED, "media needed"},
        {PAPPL_PREASON_COVER_OPEN, "head open"},   {PAPPL_PREASON_MARKER_SUPPLY_EMPTY, "ribbon out"},
        {PAPPL_PREASON_DOOR_OPEN, "door open"},    {PAPPL_PREASON_OTHER, "other"},
    };
    for (const auto& r : kReasons)
        if (reasons & r.bit) papplClientHTMLPrintf(client, ", %s", r.text);
    papplClientHTMLPuts(client, "</td></tr>\n              <tr><th>Driver:</th><td>");
    pappl_pr_driver_data_t driver;
    papplPrinterGetDriverData(printer, &driver);
    Escaped(client, driver.make_and_model);
    papplClientHTMLPuts(client, "</td></tr>\n            </tbody></table>\n");

    papplClientHTMLPuts(client, "            <h2 class=\"title\">Test label</h2>\n"
                                "            <p>A label of text, a barcode and a box, made by the library and printed "
                                "as any job is.</p>\n");
    papplClientHTMLStartForm(client, pages.printer_path.c_str(), false);
    papplClientHTMLPuts(client, "<input type=\"hidden\" name=\"action\" value=\"print-test-page\">"
                                "<input type=\"submit\" id=\"print-test-label\" value=\"Print test label\"></form>\n");

    papplClientHTMLPuts(client, "            <h2 class=\"title\">Last job</h2>\n");
    LastJob last;
    if (!FindLastJob(papplPrinterGetID(printer), last)) {
        papplClientHTMLPuts(client, "            <p id=\"last-job\">No job has been printed since the server started.</p>\n");
    } else if (!last.kept) {
        papplClientHTMLPrintf(client,
                              "            <p id=\"last-job\">Job %d sent %lu bytes, more than the %lu a preview "
                              "keeps: it is not drawn.</p>\n",
                              last.job_id, (unsigned long)last.length, (unsigned long)kMaxKeptJob);
    } else {
        std::vector<int> quantities;
        std::size_t notes = 0;
        bool ended_inside = false;
        {
            std::lock_guard lock(g_reading_mutex);
            const auto drawing = ReadJob(last.bytes);
            for (const auto& label : drawing->labels) quantities.push_back(label->quantity);
            notes = drawing->notes;
            ended_inside = drawing->ended_inside;
        }
        char when[64] = "";
        std::tm tm{};
        if (localtime_r(&last.completed, &tm) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
        const int labels = int(quantities.size());
        papplClientHTMLPrintf(client, "            <p id=\"last-job\">Job %d, %s: %lu bytes, %d label%s", last.job_id,
                              when, (unsigned long)last.length, labels, labels == 1 ? "" : "s");
        if (labels > kMaxPreviewLabels) papplClientHTMLPrintf(client, " (the first %d drawn)", kMaxPreviewLabels);
        if (notes > 0)
            papplClientHTMLPrintf(client, "; the virtual printer did not understand everything (%lu notes)",
                                  (unsigned long)notes);
        if (ended_inside) papplClientHTMLPuts(client, "; the job ended inside a record");
        papplClientHTMLPuts(client, ".</p>\n");
        for (int i = 0; i < std::min(labels, kMaxPreviewLabels); ++i) {
            const int quantity = quantities[std::size_t(i)];
            papplClientHTMLPrintf(client, "            <p><img class=\"preview\" id=\"preview-%d\" src=\"", i + 1);
            Escaped(client, pages.png_path + "?job=" + std::to_string(last.job_id) + "&label=" + std::to_string(i + 1));
            papplClientHTMLPrintf(client,
                                  "\" alt=\"label %d of job %d\" style=\"border: thin solid #888; max-width: 100%%;\">"
                                  "<br>label %d, %d cop%s</p>\n",
                                  i + 1, last.job_id, i + 1, quantity, quantity == 1 ? "y" : "ies");
        }
    }
    LabelSettingsForm(client, printer, pages);
    papplClientHTMLPrinterFooter(client);
    return true;
}

// One label of the last job as a PNG picture: ?label=N (from 1), and
// job=ID, which must be the last job's when given (a page left open shows
// no label of a later job under an old one's name).
bool ServePng(pappl_client_t* client, void* data) {
    const auto& pages = *static_cast<const Pages*>(data);
    pappl_printer_t* printer = PagePrinter(client, pages);
    LastJob last;
    if (printer == nullptr || papplClientGetMethod(client) != HTTP_STATE_GET ||
        !FindLastJob(papplPrinterGetID(printer), last) || !last.kept) {
        NotFound(client);
        return true;
    }
    cups_option_t* form = nullptr;
    const int num_form = papplClientGetForm(client, &form);
    auto number = [&](const char* name, long fallback) {
        const char* text = cupsGetOption(name, num_form, form);
        if (text == nullptr) return fallback;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(text, &end, 10);
        return end != text && *end == '\0' && errno == 0 ? v : -1L;
    };
    const long label = number("label", 1), job = number("job", last.job_id);
    cupsFreeOptions(num_form, form);
    std::vector<uint8_t> png;
    if (job == last.job_id && label >= 1) {
        std::lock_guard lock(g_reading_mutex);
        const auto drawing = ReadJob(last.bytes);
        if (label <= long(drawing->labels.size())) {
            lqrxemu::Renderer renderer(PreviewOptions(printer));
            const lqrxemu::RenderedLabel drawn = renderer.Render(*drawing->labels[std::size_t(label - 1)], 0);
            png = lqrxemu::EncodePng(drawn.image, renderer.options().dpi, drawn.notes);
        }
    }
    if (png.empty()) {
        NotFound(client);
        return true;
    }
    if (!papplClientRespond(client, HTTP_STATUS_OK, nullptr, "image/png", 0, png.size())) return false;
    return httpWrite2(papplClientGetHTTP(client), reinterpret_cast<const char*>(png.data()), png.size()) ==
           ssize_t(png.size());
}

// The test label's stream goes to a file of the printer's.
int LQRX_CALL WriteToFile(void* user, unsigned short, const unsigned char* bytes, unsigned int length) {
    const int fd = *static_cast<int*>(user);
    unsigned int done = 0;
    while (done < length) {
        const ssize_t n = write(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += unsigned(n);
    }
    return int(done);
}

// Printable ASCII of the text, other bytes as '?': the printer's name goes
// into a text field as it is.
std::string Printable(const char* text) {
    std::string out;
    for (const char* p = text; p != nullptr && *p; ++p) out += (*p >= 0x20 && *p < 0x7f) ? *p : '?';
    return out;
}

}  // namespace

void JobCopy::Start(pappl_job_t* job) {
    printer_id_ = papplPrinterGetID(papplJobGetPrinter(job));
    job_id_ = papplJobGetID(job);
    bytes_.clear();
    length_ = 0;
}

void JobCopy::Add(const void* bytes, std::size_t length) {
    if (printer_id_ == 0) return;
    length_ = length > SIZE_MAX - length_ ? SIZE_MAX : length_ + length;
    if (length_ > kMaxKeptJob) {
        std::string().swap(bytes_);  // too long to keep: only its length is
        return;
    }
    bytes_.append(static_cast<const char*>(bytes), length);
}

void JobCopy::Keep() {
    if (printer_id_ == 0) return;
    LastJob last;
    last.job_id = job_id_;
    last.length = length_;
    last.kept = length_ <= kMaxKeptJob;
    last.completed = std::time(nullptr);
    if (last.kept) last.bytes = std::make_shared<const std::string>(std::move(bytes_));
    bytes_.clear();
    std::lock_guard lock(g_jobs_mutex);
    g_last_jobs[printer_id_] = std::move(last);
    printer_id_ = 0;
}

void AddWebInterface(pappl_system_t* system) {
    // PAPPL's pages end in the footer: without one they crash the server.
    papplSystemSetFooterHTML(system, "LQRX Printer App " LQRX_PRINTER_APP_VERSION);
}

void AddPrinterPages(pappl_printer_t* printer, void*) {
    char base[256], page[256], png[256];
    papplPrinterGetPath(printer, nullptr, base, sizeof base);
    papplPrinterGetPath(printer, "label", page, sizeof page);
    papplPrinterGetPath(printer, "label.png", png, sizeof png);
    const int id = papplPrinterGetID(printer);
    {
        std::lock_guard lock(g_pages_mutex);
        auto& pages = g_pages[page];
        if (pages) pages->printer_id = id;
        else pages = std::make_unique<Pages>(Pages{id, base, page, png});
        // PAPPL removes what lies under a printer's path when the printer
        // is deleted: a printer made again under the name registers anew.
        pappl_system_t* system = papplPrinterGetSystem(printer);
        papplSystemRemoveResource(system, page);
        papplSystemRemoveResource(system, png);
        papplSystemAddResourceCallback(system, page, "text/html", ServePage, pages.get());
        papplSystemAddResourceCallback(system, png, "image/png", ServePng, pages.get());
    }
    papplPrinterAddLink(printer, "Test Label", page, pappl_loptions_t(PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_STATUS));
}

void ForgetPrinter(pappl_printer_t* printer, pappl_pr_driver_data_t*) {
    const int id = papplPrinterGetID(printer);
    {
        std::lock_guard lock(g_jobs_mutex);
        g_last_jobs.erase(id);
    }
    std::lock_guard lock(g_pages_mutex);
    for (auto& [path, pages] : g_pages)
        if (pages->printer_id == id) pages->printer_id = 0;
}

// A label of the library's own calls: a box around the label, two lines of
// text (what it is, the printer's name and driver) and a Code 128 barcode,
// on the printer's ready label size.
const char* TestLabel(pappl_printer_t* printer, char* buffer, std::size_t bufsize) {
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    const auto* info = static_cast<const DriverInfo*>(data.extension);
    const int dpi = info != nullptr ? info->dpi : 203;
    const pappl_media_col_t& media = LoadedMedia(data);
    const int width = std::max(int((long long)media.size_width * dpi / 2540), dpi);
    const int length = std::max(int((long long)media.size_length * dpi / 2540), dpi / 2);
    // A file of its own for every test label: two pressed at once do not
    // write into one.
    static std::atomic<unsigned> made{0};
    const std::string name = "testlabel" + std::to_string(++made);
    const int fd = papplPrinterOpenFile(printer, buffer, bufsize, nullptr, name.c_str(), "lqrx", "w");
    if (fd < 0) {
        papplLog(papplPrinterGetSystem(printer), PAPPL_LOGLEVEL_ERROR, "The test label cannot be written: %s",
                 std::strerror(errno));
        return nullptr;
    }
    // Positions drawn for 203 dpi, scaled to the printer's; the resident
    // fonts are magnified at 600 dpi.
    const auto at = [dpi](int dots) { return dots * dpi / 203; };
    const int factor = dpi >= 600 ? 2 : 1;
    LqrxJob* job = K_Job_New();
    int rc = job == nullptr ? -1 : 0;
    LqrxJob* previous = job != nullptr ? K_Job_Select(job) : nullptr;
    int file = fd;
    if (rc == 0) rc = K_CreatePrnWriter(WriteToFile, &file);
    const std::string line2 = Printable(papplPrinterGetName(printer)) + ", " + Printable(data.make_and_model);
    const int centi_inch = std::clamp(int((long long)media.size_length * 100 / 2540), 1, 9999);
    // The printer's settings, as a job with its defaults gets them.
    if (rc == 0) {
        pappl_pr_options_t defaults{};
        defaults.darkness_configured = data.darkness_configured;
        defaults.print_darkness = data.darkness_default;
        defaults.print_speed = data.speed_default;
        defaults.copies = 1;
        defaults.media = media;
        rc = SetLabelSettings(data, defaults);
    }
    if (rc == 0) rc = K_Set_LabelVer(centi_inch);
    if (rc == 0) rc = K_Draw_Box('N', at(4), at(4), width - 2 * at(4), length - 2 * at(4), at(3), at(3));
    if (rc == 0) rc = K_Prn_Text(at(14), at(12), 1, 2, 0, factor, factor, 'N', 0, "LQRX test label");
    if (rc == 0) rc = K_Prn_Text(at(14), at(40), 1, 1, 0, factor, factor, 'N', 0, line2.c_str());
    if (rc == 0) {
        // Room below the bars for their line of text.
        const int bar_height = std::clamp(length - at(64) - at(36), at(16), 999);
        rc = K_Prn_Barcode(at(14), at(64), 1, 'E', 2 * factor, 4 * factor, bar_height, 'N', 0, "LQRX-TEST");
    }
    if (rc == 0) rc = K_Print_Out(1, 1, 1, 1);
    if (job != nullptr) {
        K_ClosePrn();
        K_Job_Select(previous);
        K_Job_Free(job);
    }
    const bool closed = close(fd) == 0;
    if (rc != 0 || !closed) {
        papplLog(papplPrinterGetSystem(printer), PAPPL_LOGLEVEL_ERROR, "The test label was not made (%d).", rc);
        unlink(buffer);
        return nullptr;
    }
    return buffer;
}

}  // namespace lqrxapp
