// What a Linux desktop user does: a private CUPS scheduler on a loopback port
// adds the printer application's printer as a driverless queue (lpadmin -m
// everywhere: CUPS makes the queue's PPD from the printer's IPP attributes)
// and prints to it with lp. A PDF goes through CUPS' filters (pdftopdf,
// Ghostscript, rastertopwg) and reaches the application as Apple raster; a
// PNG goes as it is. Both arrive at lqrx-render as labels of the size the
// printer takes at 203 dpi, their ink where the document has it.
//
// Skipped when the scheduler, lpadmin or lp is missing; the filters and
// Ghostscript come with the packages of scripts/packages.txt.
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>

#include <iostream>
#include <regex>

#include "app_fixture.h"
#include "print_spooler.h"

namespace {

using namespace apptest;
using lqrxtest::PrintSpooler;

// The label of the queue's default size (2 x 1 inches) as a PDF page and as
// a picture at 203 dpi: a frame, a filled square and a line of text. Ink stays
// clear of the page's edges by at least 6 points.
void DrawLabel(cairo_t* cr) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 3);
    cairo_rectangle(cr, 7.5, 7.5, 129, 57);
    cairo_stroke(cr);
    cairo_rectangle(cr, 18, 18, 36, 36);
    cairo_fill(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 22);
    cairo_move_to(cr, 64, 45);
    cairo_show_text(cr, "LQRX");
}

bool WriteLabelPdf(const std::string& path) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 144, 72);
    cairo_t* cr = cairo_create(surface);
    DrawLabel(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

Gray LabelPicture() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 203.0 / 72, 203.0 / 72);
    DrawLabel(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    Gray picture{kWidth, kHeight, std::vector<unsigned char>(std::size_t(kWidth) * kHeight)};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture.pixels[std::size_t(y) * kWidth + x] = (unsigned char)(255 - data[std::size_t(y) * stride + x]);
    cairo_surface_destroy(surface);
    return picture;
}

// Where the drawn label differs from the picture reduced to one bit (grey
// below 128 black) at its top left corner, and from white around it, beyond
// the tolerance for what CUPS renders or scales: a pixel may take the other
// colour only where the picture has that colour within `reach` pixels of it
// (at an edge of its ink). Ink moved, scaled, lost or added elsewhere is
// listed.
std::string DifferencesBeyondEdges(const Gray& label, const Gray& picture, int reach = 1) {
    std::ostringstream out;
    if (label.width < picture.width || label.height < picture.height) {
        out << "label " << label.width << "x" << label.height << " smaller than the picture " << picture.width << "x"
            << picture.height;
        return out.str();
    }
    auto black = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < picture.width && y < picture.height && picture.at(x, y) < 128;
    };
    int count = 0;
    for (int y = 0; y < label.height; ++y)
        for (int x = 0; x < label.width; ++x) {
            const bool got = label.at(x, y) < 128;
            if (got == black(x, y)) continue;
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx) near = black(x + dx, y + dy) == got;
            if (!near && count++ < 5)
                out << "(" << x << "," << y << ") " << (got ? "black" : "white") << " where "
                    << (got ? "white" : "black") << " belongs; ";
        }
    if (count > 0) out << count << " pixels differ beyond the edges";
    return out.str();
}

// The size of the page's graphic in the summary lqrx-render wrote beside the
// label's picture ("graphic A LQRXPAGE: 406 x 203, format P").
std::string GraphicSize(const std::string& picture_path) {
    const std::string summary = ReadAll(picture_path.substr(0, picture_path.size() - 4) + ".txt");
    std::smatch m;
    static const std::regex graphic("LQRXPAGE: ([0-9]+ x [0-9]+)");
    return std::regex_search(summary, m, graphic) ? m[1].str() : "(no graphic in \"" + summary + "\")";
}

class CupsQueue : public PrinterApp {
protected:
    void SetUp() override {
        if (!PrintSpooler::Installed() || access("/usr/sbin/lpadmin", X_OK) != 0 || access("/usr/bin/lp", X_OK) != 0)
            GTEST_SKIP() << "the CUPS scheduler, lpadmin or lp is not installed";
        const std::string missing = PrintSpooler::MissingForDriverless();
        ASSERT_EQ(missing, "") << "missing: scripts/install-deps.sh installs it";
        PrinterApp::SetUp();
        if (HasFatalFailure()) return;
        spooler_ = std::make_unique<PrintSpooler>(PrintSpooler::Driverless{});
        ASSERT_TRUE(spooler_->ok()) << spooler_->Log();
        // A driverless queue of the printer "lab": the scheduler asks the
        // printer for its attributes and makes the queue's PPD of them in the
        // background, after lpadmin has returned. A job that comes before
        // finds no filters and is aborted, so the queue is ready once it has
        // the make and model of its PPD: within ten seconds.
        ASSERT_EQ(Cups("/usr/sbin/lpadmin", {"-p", "P", "-v", "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print/lab",
                                             "-m", "everywhere", "-E"}),
                  0)
            << ReadAll(dir_ + "/cups-errors") << spooler_->Log();
        auto driverless = [](const std::string& make_and_model) {
            const std::string suffix = " - IPP Everywhere";
            return make_and_model.size() > suffix.size() &&
                   make_and_model.compare(make_and_model.size() - suffix.size(), suffix.size(), suffix) == 0;
        };
        std::string make_and_model;
        for (int i = 0; i < 100 && !driverless(make_and_model = QueueMakeAndModel()); ++i) usleep(100000);
        ASSERT_TRUE(driverless(make_and_model)) << make_and_model << "\n" << spooler_->Log();
    }
    void TearDown() override {
        // The scheduler first: it stops its jobs' backends, which talk to the
        // server.
        if (spooler_ && HasFailure()) std::cerr << "scheduler's log:\n" << spooler_->Log();
        spooler_.reset();
        PrinterApp::TearDown();
    }

    // The exit status of a CUPS client program run against the private
    // scheduler, within twenty seconds.
    int Cups(const char* program, std::vector<std::string> args) {
        args.insert(args.begin(), {"-h", spooler_->Server()});
        Tool tool(args, dir_ + "/cups-errors", program);
        return tool.Wait();
    }
    // The queue's make and model: the driverless PPD's ("... - IPP
    // Everywhere") once it is made. The scheduler sets it with the PPD's
    // filters, under the lock of the queue that its answer takes.
    std::string QueueMakeAndModel() {
        const std::string server = spooler_->Server();
        const int port = std::stoi(server.substr(server.find(':') + 1));
        http_t* http = httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
        if (http == nullptr) return "";
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        const std::string uri = "ipp://" + server + "/printers/P";
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "printer-make-and-model");
        ipp_t* response = cupsDoRequest(http, request, "/");
        const char* value = ippGetString(ippFindAttribute(response, "printer-make-and-model", IPP_TAG_TEXT), 0, nullptr);
        const std::string make_and_model = value ? value : "";
        ippDelete(response);
        httpClose(http);
        return make_and_model;
    }
    int Lp(const std::string& file, const std::vector<std::string>& options = {}) {
        std::vector<std::string> args{"-d", "P"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(file);
        return Cups("/usr/bin/lp", args);
    }
    // The next label's picture, which must show a page of the 2 x 1 inch
    // label at 203 dpi; an empty one when none comes or it cannot be read.
    Gray NextLabelPicture() {
        Gray label;
        const auto [path, copy] = NextLabel();
        EXPECT_NE(path, "") << "no label came\n" << Log();
        if (path.empty()) return label;
        EXPECT_EQ(GraphicSize(path), std::to_string(kWidth) + " x " + std::to_string(kHeight));
        if (!ReadPng(path, label)) {
            ADD_FAILURE() << "cannot read " << path;
            label = Gray{};
        }
        return label;
    }
    // Nothing more than the labels taken: the label after a marker job is
    // the marker's.
    void ExpectNoMoreLabels() {
        Gray marker{kWidth, kHeight, std::vector<unsigned char>(std::size_t(kWidth) * kHeight, 255)};
        for (int x = 0; x < kWidth; ++x) marker.pixels[std::size_t(kHeight / 2) * kWidth + x] = 0;
        ASSERT_TRUE(WritePng(dir_ + "/marker.png", marker));
        ASSERT_EQ(Lp(dir_ + "/marker.png"), 0) << ReadAll(dir_ + "/cups-errors");
        EXPECT_EQ(DifferencesBeyondEdges(NextLabelPicture(), marker), "") << "the label after the jobs is not the marker";
    }

    std::unique_ptr<PrintSpooler> spooler_;
};

// The queue's default size is the printer's default label, so a PDF printed
// with no options lands on it. CUPS makes its copies as pages of their own;
// they reach the printer as one label of that quantity, its graphic once.
// Ghostscript draws the corners of glyphs a little apart from cairo: the ink
// is compared within two pixels of its edges.
TEST_F(CupsQueue, APdfPrintedWithLpBecomesLabelsWithItsInk) {
    ASSERT_TRUE(WriteLabelPdf(dir_ + "/label.pdf"));
    const Gray picture = LabelPicture();
    struct Case {
        std::vector<std::string> options;
        int labels;
    } cases[] = {{{}, 1}, {{"-n", "2"}, 2}, {{"-o", "media=oe_label-2x1_2x1in"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "no options" : c.options[0] + " " + c.options[1]);
        ASSERT_EQ(Lp(dir_ + "/label.pdf", c.options), 0) << ReadAll(dir_ + "/cups-errors");
        for (int i = 1; i <= c.labels; ++i) {
            SCOPED_TRACE("label " + std::to_string(i));
            const auto [path, copy] = NextLabel();
            ASSERT_NE(path, "") << "no label came\n" << Log();
            EXPECT_EQ(copy, "label: copy " + std::to_string(i) + " of " + std::to_string(c.labels));
            // The copies of one label: one graphic, downloaded before it.
            Gray label;
            ASSERT_TRUE(ReadPng(path, label)) << path;
            EXPECT_EQ(GraphicSize(path), std::to_string(kWidth) + " x " + std::to_string(kHeight));
            EXPECT_EQ(DifferencesBeyondEdges(label, picture, 2), "");
        }
    }
    ExpectNoMoreLabels();
}

TEST_F(CupsQueue, APngPrintedWithLpBecomesOneLabelOfItsPixelsReducedToOneBit) {
    const Gray picture = TestPicture();
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", picture));
    ASSERT_EQ(Lp(dir_ + "/picture.png"), 0) << ReadAll(dir_ + "/cups-errors");
    const Gray label = NextLabelPicture();
    ASSERT_GT(label.width, 0);
    EXPECT_EQ(DifferencesBeyondEdges(label, picture), "");
    ExpectNoMoreLabels();
}

}  // namespace
