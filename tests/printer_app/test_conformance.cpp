// The IPP Everywhere test files of cups-ipp-utils (ipp-2.0.test, with the
// IPP/1.1 tests it includes, and ipp-everywhere.test) against a printer of
// ours, with the 4 x 6 inch raster samples they print made here at the
// printer's resolution. What every group of tests comes to is compared
// whole, so a group that stops passing fails the test, and so does one that
// starts to (the README's list of what remains is then out of date).
#include <array>
#include <map>
#include <regex>

#include "app_fixture.h"

namespace {

using namespace apptest;

constexpr const char* kSuiteDir = "/usr/share/cups/ipptool";

// A one-page PWG raster sample of the media's size: a frame, a checkerboard and
// a grey ramp, as black_1 or sgray_8.
bool WriteSample(const std::string& path, const char* type, int dpi, const char* media) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_PWG);
    cups_page_header2_t header;
    bool ok = raster != nullptr && cupsRasterInitPWGHeader(&header, pwgMediaForPWG(media), type, dpi, dpi,
                                                           "one-sided", nullptr) &&
              cupsRasterWriteHeader2(raster, &header);
    const bool one_bit = header.cupsBitsPerPixel == 1;
    std::vector<unsigned char> line(header.cupsBytesPerLine);
    for (unsigned y = 0; ok && y < header.cupsHeight; ++y) {
        std::fill(line.begin(), line.end(), one_bit ? 0 : 255);
        for (unsigned x = 0; x < header.cupsWidth; ++x) {
            unsigned grey = ((x / 40 + y / 40) % 2) ? 255 : 0;
            if (x < 8 || y < 8 || x + 8 >= header.cupsWidth || y + 8 >= header.cupsHeight) grey = 0;
            if (y > header.cupsHeight / 2) grey = x * 255 / header.cupsWidth;
            if (!one_bit) line[x] = (unsigned char)grey;
            else if (grey < 128) line[x / 8] |= (unsigned char)(0x80 >> (x % 8));
        }
        ok = cupsRasterWritePixels(raster, line.data(), header.cupsBytesPerLine) == header.cupsBytesPerLine;
    }
    if (raster) cupsRasterClose(raster);
    close(fd);
    return ok;
}

// ipptool's results, group by group: "name: N pass, N fail, N skip" for the
// tests of one name (the print tests' name up to its " @ ").
std::string Groups(const std::string& output) {
    std::map<std::string, std::array<int, 3>> counts;
    std::vector<std::string> order;
    static const std::regex result(R"(^    (.*\S)\s+\[(PASS|FAIL|SKIP)\]$)");
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, result)) continue;
        std::string name = m[1];
        if (const auto at = name.find(" @ "); at != std::string::npos) name.resize(at);
        if (!counts.count(name)) order.push_back(name);
        counts[name][m[2] == "PASS" ? 0 : m[2] == "FAIL" ? 1 : 2]++;
    }
    std::string text;
    for (const auto& name : order) {
        const auto& c = counts[name];
        text += name + ":";
        if (c[0]) text += " " + std::to_string(c[0]) + " pass";
        if (c[1]) text += " " + std::to_string(c[1]) + " fail";
        if (c[2]) text += " " + std::to_string(c[2]) + " skip";
        text += "\n";
    }
    return text;
}

}  // namespace

namespace {

using namespace apptest;

class Conformance : public PrinterApp {
protected:
    // The test files, and the samples beside them where they look for them.
    void SetUp() override {
        PrinterApp::SetUp();
        if (HasFatalFailure()) return;
        suite_ = dir_ + "/suite";
        std::filesystem::create_directories(suite_);
        for (const char* file : {"ipp-1.1.test", "ipp-2.0.test", "ipp-everywhere.test"})
            std::filesystem::copy_file(std::string(kSuiteDir) + "/" + file, suite_ + "/" + file);
        // The 4 x 6 inch samples at 300 dpi in the two raster types the
        // printers take, the sheets of A4 and Letter too (which a label
        // printer refuses), and the pictures of the IPP/1.1 tests.
        struct Sample {
            const char* name;
            const char* media;
        };
        for (const char* type : {"black_1", "sgray_8"}) {
            std::string folder = type;
            folder[folder.find('_')] = '-';
            const std::string dir = suite_ + "/pwg-raster-samples-300dpi/" + folder;
            std::filesystem::create_directories(dir);
            for (const Sample& sample : {Sample{"color.jpg-4x6", "na_index-4x6_4x6in"}, Sample{"gray.jpg-4x6", "na_index-4x6_4x6in"},
                                         Sample{"document-a4", "iso_a4_210x297mm"}, Sample{"onepage-a4", "iso_a4_210x297mm"},
                                         Sample{"document-letter", "na_letter_8.5x11in"},
                                         Sample{"onepage-letter", "na_letter_8.5x11in"}})
                ASSERT_TRUE(WriteSample(dir + "/" + sample.name + "-" + folder + "-300dpi.pwg", type, 300, sample.media));
        }
        ASSERT_TRUE(WriteJpeg(suite_ + "/color.jpg", 600, 900, true));
        ASSERT_TRUE(WriteJpeg(suite_ + "/gray.jpg", 600, 900, false));
        // Every other document the files name is never sent to this printer
        // (its resolution or format is none of the printer's), but ipptool
        // reads every name before it starts: an empty file stands in.
        static const std::regex file_line(R"(^\s*FILE\s+(\S+))");
        for (const char* file : {"ipp-1.1.test", "ipp-everywhere.test"}) {
            std::istringstream in(ReadAll(suite_ + "/" + file));
            std::string line;
            std::smatch m;
            while (std::getline(in, line))
                if (std::regex_search(line, m, file_line) && m[1].str()[0] != '$') {
                    const std::filesystem::path path = suite_ + "/" + m[1].str();
                    std::filesystem::create_directories(path.parent_path());
                    if (!std::filesystem::exists(path)) WriteText(path.string(), "");
                }
        }
        ASSERT_TRUE(WritePng(dir_ + "/document.png", TestPicture()));
    }
    // ipptool's groups for the test file against the printer.
    std::string Run(const std::string& printer, const std::string& file) {
        const std::string out = dir_ + "/" + file + "-" + printer + ".out";
        const int rc = RunToFile(IPPTOOL_PATH,
                                 {"-T", "10", "-I", "-t", "-V", "2.0", "-f", dir_ + "/document.png",
                                  "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print/" + printer, suite_ + "/" + file},
                                 out, 90);
        EXPECT_GE(rc, 0) << file << ": ipptool did not end in time";
        return Groups(ReadAll(out));
    }
    std::string suite_;
};

// What remains (the README lists it): Print-URI and Send-URI, PDF and
// PostScript, A4 and Letter sheets, duplex, 2-up and banner sheets are
// features a label printer lacks; PAPPL answers a held Print-Job without its
// job-state-reasons.
constexpr const char* kIpp20Groups = R"(RFC 8011 section 4.1.1: Bad request-id value 0: 1 pass
RFC 8011 section 4.1.4: No Operation Attributes: 1 pass
RFC 8011 section 4.1.4: attributes-charset: 1 pass
RFC 8011 section 4.1.4: attributes-natural-language: 1 pass
RFC 8011 section 4.1.4: attributes-natural-language + attributes-cha: 1 pass
RFC 8011 section 4.1.4: attributes-charset + attributes-natural-lang: 1 pass
RFC 8011 section 4.1.8: Unsupported IPP version 0.0: 1 pass
RFC 8011 section 4.2: No printer-uri operation attribute: 1 pass
RFC 8011 section 4.2.1: Print-Job Operation: 2 pass
RFC 8011 section 4.2.3: Validate-Job Operation: 1 pass
RFC 8011 section 4.2.5: Get-Printer-Attributes Operation (default): 1 pass
RFC 8011 section 4.2.5: Get-Printer-Attributes Operation (requested-: 1 pass
RFC 8011 section 4.2.6: Get-Jobs Operation (default): 1 pass
RFC 8011 section 4.2.6: Get-Jobs Operation (requested-attributes): 1 pass
RFC 8011 section 4.2.6: Get-Jobs Operation (my-jobs): 1 pass
RFC 8011 section 4.2.6: Get-Jobs Operation (my-jobs different user): 1 pass
RFC 8011 section 4.2.6: Get-Jobs Operation (which-jobs=not-completed: 1 pass
Get-Job-Attributes Until Job Complete: 1 pass
RFC 8011 section 4.2.6: Get-Jobs Operation (which-jobs=completed): 1 pass
RFC 8011 section 4.2.6: Get-Jobs Operation (which-jobs, requested-at: 1 pass
RFC 8011 section 4.3.3: Cancel-Job Operation (completed job): 1 pass
RFC 8011 section 4.3.3: Cancel-Job Operation (pending/processing job: 1 pass
RFC 8011 section 4.3.4: Get-Job-Attributes Operation: 1 pass
RFC 8011 section 4.2.2: Print-URI Operation: 1 skip
Print-URI with bad URI: Print-URI Operation: 1 skip
RFC 8011 section 4.2.4: Create-Job Operation: 1 pass 1 skip
RFC 8011 section 4.3.1: Send-Document Operation: 1 pass
Send-Document missing last-document: Create-Job Operation: 1 pass
Send-Document missing last-document: Send-Document Operation: 1 pass
RFC 8011 section 4.3.3: Cancel-Job Operation: 1 pass
RFC 8011 section 4.3.2: Send-URI Operation: 1 skip
Send-URI with bad URI: Create-Job Operation: 1 skip
Send-URI with bad URI: Send-URI Operation (bad URI): 1 skip
Send-URI with bad URI: Cancel-Job Operation: 1 skip
Print-Job with copies: 1 pass
Print-Job with A4 PDF: 1 skip
Print-Job with A4 PDF, Duplex: 1 skip
Print-Job with US Letter PDF: 1 skip
Print-Job with US Letter PDF, Duplex: 1 skip
Print-Job with A4 PostScript: 1 skip
Print-Job with A4 PostScript, Duplex: 1 skip
Print-Job with US Letter PostScript: 1 skip
Print-Job with US Letter PostScript, Duplex: 1 skip
Print-Job with Color JPEG on A4: 1 skip
Print-Job with Color JPEG on US Letter: 1 skip
Print-Job with Color JPEG on 4x6: 1 pass
Print-Job with Grayscale JPEG on A4: 1 skip
Print-Job with Grayscale JPEG on US Letter: 1 skip
Print-Job with Grayscale JPEG on 4x6: 1 pass
Print-Job with A4 PDF and Standard Sheet: 2 skip
Print-Job with US Letter PDF and Standard Sheet: 2 skip
Print-Job with A4 PDF, 2-Up: 2 skip
Print-Job with US Letter PDF, 2-Up: 2 skip
Print-Job with JPEG on 4x6, Draft Quality: 1 skip
Print-Job with JPEG on 4x6, Normal Quality: 1 skip
Print-Job with JPEG on 4x6, High Quality: 1 skip
Print-Job with A4 PDF, Draft Quality: 1 skip
Print-Job with US Letter PDF, Draft Quality: 1 skip
Print-Job with job-hold-until: 1 fail
Release-Job: 1 pass
PWG 5100.12 section 6.2 - Required Printer Description Attributes: 1 pass
)";
constexpr const char* kEverywhereGroups = R"(PWG 5100.14 section 5.1/5.2 - Required Operations and Attributes: 1 pass
Print color.jpg-4x6: 6 pass 84 skip
Print document-a4: 6 pass 66 skip
Print document-letter: 6 pass 66 skip
Print gray.jpg-4x6: 6 pass 48 skip
Print onepage-a4: 6 pass 66 skip
Print onepage-letter: 6 pass 66 skip
)";

TEST_F(Conformance, TheTestFilesPassButWhereALabelPrinterLacksAFeature) {
    ASSERT_EQ(AddPrinter("ribbon", "socket://127.0.0.1:" + std::to_string(render_port_), "lqrx_300dpi_tt"), 0) << Log();
    // A printer's up time counts whole seconds, and none is no up time.
    sleep(1);
    EXPECT_EQ(Run("ribbon", "ipp-2.0.test"), kIpp20Groups);
    EXPECT_EQ(Run("ribbon", "ipp-everywhere.test"), std::string(kIpp20Groups) + kEverywhereGroups);
}

}  // namespace
