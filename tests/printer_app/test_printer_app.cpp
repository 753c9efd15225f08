// lqrx-printer-app as a user runs it: the server on a loopback port with a
// state folder of the test's own, a printer whose device is lqrx-render
// listening on another loopback port, and documents submitted over IPP with
// ipptool. The labels lqrx-render draws are compared pixel for pixel with
// the submitted picture reduced to one bit.
#include <gtest/gtest.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <png.h>

#include <arpa/inet.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "png_page.h"
#include "render_tool.h"

namespace {

using lqrxtest::Tool;

constexpr int kWidth = 406, kHeight = 203;  // the 2 x 1 inch label at 203 dpi

struct Gray {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // 0 black .. 255 white, row after row
    unsigned char at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

bool WritePng(const std::string& path, const Gray& picture) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, const_cast<png_bytep>(picture.pixels.data() + std::size_t(y) * picture.width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// Any PNG, as 8-bit grey.
bool ReadPng(const std::string& path, Gray& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_GRAY;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.pixels.assign(PNG_IMAGE_SIZE(image), 0);
    const bool ok = png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// Where the drawn label differs from the picture reduced to one bit (grey
// below 128 black) at its top left corner, and from white around it.
std::string Differences(const Gray& label, const Gray& picture) {
    std::ostringstream out;
    if (label.width < picture.width || label.height < picture.height) {
        out << "label " << label.width << "x" << label.height << " smaller than the picture " << picture.width << "x"
            << picture.height;
        return out.str();
    }
    int count = 0;
    for (int y = 0; y < label.height; ++y)
        for (int x = 0; x < label.width; ++x) {
            const bool want = x < picture.width && y < picture.height && picture.at(x, y) < 128;
            const bool got = label.at(x, y) < 128;
            if (want != got && count++ < 5)
                out << "(" << x << "," << y << ") " << (got ? "black" : "white") << " where "
                    << (want ? "black" : "white") << " belongs; ";
        }
    if (count > 0) out << count << " pixels differ";
    return out.str();
}

// A free loopback port (the server takes it a moment later).
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

// The local addresses (hex, as the kernel lists them) that listen on port.
std::vector<std::string> ListeningAddresses(int port) {
    std::vector<std::string> found;
    char want[8];
    std::snprintf(want, sizeof want, ":%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, want) == 0)
                found.push_back(local.substr(0, local.size() - 5));
        }
    }
    return found;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class PrinterApp : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lqrx-printer-app-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::create_directory(dir_ + "/labels");
        render_ = std::make_unique<Tool>(
            std::vector<std::string>{"--out", dir_ + "/labels", "--summary", "--listen", "0", "--idle-timeout", "30"},
            dir_ + "/render-errors");
        render_port_ = lqrxtest::ListenPort(*render_);
        ASSERT_GT(render_port_, 0);

        port_ = FreePort();
        ASSERT_GT(port_, 0);
        setenv("LQRX_PRINTER_APP_STATE", (dir_ + "/state").c_str(), 1);
        setenv("LQRX_PRINTER_APP_PORT", std::to_string(port_).c_str(), 1);
        setenv("LQRX_PRINTER_APP_LISTEN", "localhost", 1);
        setenv("LQRX_PRINTER_APP_LOG", (dir_ + "/server.log").c_str(), 1);
        setenv("TMPDIR", dir_.c_str(), 1);
        server_ = std::make_unique<Tool>(std::vector<std::string>{"server"}, dir_ + "/server-errors",
                                         LQRX_PRINTER_APP_PATH);
        ASSERT_TRUE(server_->started());
        // Ready once it takes connections: within ten seconds.
        for (int i = 0; i < 200 && !ready_; ++i) {
            const int fd = lqrxtest::ConnectLoopback(port_);
            if (fd >= 0) {
                ready_ = true;
                close(fd);
            } else {
                usleep(50000);
            }
        }
        ASSERT_TRUE(ready_) << Log();
        ASSERT_EQ(AddPrinter("lab", "socket://127.0.0.1:" + std::to_string(render_port_)), 0) << Log();
    }
    void TearDown() override {
        if (server_) {
            // It stops at SIGTERM, with no report (of a sanitizer, say).
            server_->Signal(SIGTERM);
            EXPECT_EQ(server_->Wait(), 0) << ReadAll(dir_ + "/server-errors");
        }
        server_.reset();
        render_.reset();
        std::error_code ignored;
        if (!dir_.empty() && !HasFailure()) std::filesystem::remove_all(dir_, ignored);
    }

    // A printer of the driver (203 dpi, direct thermal by default) on the device.
    int AddPrinter(const std::string& name, const std::string& device, const std::string& driver = "lqrx_203dpi_dt") {
        return Ipp("system", "create-printer.test",
                   "{\n OPERATION Create-Printer\n GROUP operation-attributes-tag\n"
                   " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                   " ATTR uri system-uri $uri\n ATTR name requesting-user-name test\n"
                   " ATTR keyword printer-service-type print\n ATTR keyword smi55357-driver " +
                       driver + "\n ATTR uri smi55357-device-uri " + device + "\n GROUP printer-attributes-tag\n ATTR name printer-name " + name +
                       "\n STATUS successful-ok\n}\n");
    }
    std::string Log() const { return ReadAll(dir_ + "/server.log"); }

    // ipptool's exit status for the test file text against the resource
    // (system, or print/lab), within ten seconds per request.
    int Ipp(const std::string& resource, const std::string& name, const std::string& test,
            const std::vector<std::string>& more = {}) {
        WriteText(dir_ + "/" + name, test);
        std::vector<std::string> args{"-T", "10"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/" + resource);
        args.push_back(dir_ + "/" + name);
        Tool ipptool(args, dir_ + "/ipptool-errors", IPPTOOL_PATH);
        return ipptool.Wait();
    }
    int Print(const std::string& file, const std::string& format, int copies, const std::string& content = "auto",
              const std::string& printer = "lab", const std::string& attributes = "") {
        return Ipp("print/" + printer, "print-job.test",
                   "{\n OPERATION Print-Job\n GROUP operation-attributes-tag\n"
                   " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                   " ATTR uri printer-uri $uri\n ATTR name requesting-user-name test\n"
                   " ATTR mimeMediaType document-format " + format + "\n GROUP job-attributes-tag\n"
                   " ATTR integer copies " +
                       std::to_string(copies) + "\n ATTR keyword print-content-optimize " + content + "\n" + attributes +
                       " FILE $filename\n STATUS successful-ok\n}\n",
                   {"-f", file});
    }
    int PrintPng(const std::string& png, int copies, const std::string& content = "auto") {
        return Print(png, "image/png", copies, content);
    }
    // The settings line of the summary of the next label.
    std::string NextSettings() {
        NextLabel();
        return render_->Line();
    }
    // The next label lqrx-render draws: its picture's path ("" when none comes
    // within its time) and the copy line of its summary.
    std::pair<std::string, std::string> NextLabel() {
        std::string line;
        do line = render_->Line();
        while (!line.empty() && line.rfind(dir_ + "/labels/label-", 0) != 0);
        // "label: copy 2 of 3 (format at offset ...), ...": its first part.
        std::string copy = line.empty() ? "" : render_->Line();
        return {line, copy.substr(0, copy.find(" ("))};
    }

    std::string dir_;
    std::unique_ptr<Tool> render_, server_;
    int render_port_ = 0, port_ = 0;
    bool ready_ = false;
};

// Line art: a checkerboard with a frame, and a grey ramp that the threshold
// cuts at half.
Gray TestPicture() {
    Gray picture{kWidth, kHeight, std::vector<unsigned char>(std::size_t(kWidth) * kHeight)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned char v = ((x / 10 + y / 10) % 2 == 0) ? 0 : 255;
            if (x == 0 || y == kHeight - 1 || x == kWidth - 1) v = 0;
            if (x > 300 && x < kWidth - 1) v = (unsigned char)((x * 2 + y) % 256);
            picture.pixels[std::size_t(y) * kWidth + x] = v;
        }
    return picture;
}

TEST_F(PrinterApp, ServerListensOnLoopbackOnly) {
    const auto addresses = ListeningAddresses(port_);
    ASSERT_FALSE(addresses.empty());
    for (const auto& a : addresses)
        EXPECT_TRUE(a == "0100007F" || a == "00000000000000000000000001000000") << "listening on " << a;
}

TEST_F(PrinterApp, APngBecomesOneLabelOfItsPixelsReducedToOneBit) {
    const Gray picture = TestPicture();
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", picture));
    ASSERT_EQ(PrintPng(dir_ + "/picture.png", 1), 0) << ReadAll(dir_ + "/ipptool-errors");
    const auto [path, copy] = NextLabel();
    ASSERT_NE(path, "") << Log();
    EXPECT_EQ(copy, "label: copy 1 of 1");
    Gray label;
    ASSERT_TRUE(ReadPng(path, label));
    EXPECT_EQ(Differences(label, picture), "");
}

TEST_F(PrinterApp, CopiesAreTheLabelQuantityOfOneGraphic) {
    const Gray picture = TestPicture();
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", picture));
    ASSERT_EQ(PrintPng(dir_ + "/picture.png", 3), 0) << ReadAll(dir_ + "/ipptool-errors");
    for (int i = 1; i <= 3; ++i) {
        const auto [path, copy] = NextLabel();
        ASSERT_NE(path, "") << Log();
        EXPECT_EQ(copy, "label: copy " + std::to_string(i) + " of 3");
        Gray label;
        ASSERT_TRUE(ReadPng(path, label));
        EXPECT_EQ(Differences(label, picture), "") << "copy " << i;
    }
    // Nothing more: a fourth label would be a copy sent again.
    ASSERT_EQ(PrintPng(dir_ + "/picture.png", 1), 0);
    EXPECT_EQ(NextLabel().second, "label: copy 1 of 1");
}

// Grey bands: line art reduces them to black or white, a photograph to an
// ordered dither whose share of black in every 4 x 4 cell is the band's
// darkness within one pixel of the sixteen.
TEST_F(PrinterApp, PhotographsAreDitheredLineArtIsThresholded) {
    const unsigned char levels[] = {32, 96, 160, 224};
    Gray picture{kWidth, kHeight, std::vector<unsigned char>(std::size_t(kWidth) * kHeight)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) picture.pixels[std::size_t(y) * kWidth + x] = levels[x * 4 / kWidth];
    ASSERT_TRUE(WritePng(dir_ + "/bands.png", picture));
    struct Case {
        const char* content;
        bool dithered;
    };
    for (const Case& c : {Case{"text", false}, Case{"photo", true}}) {
        SCOPED_TRACE(c.content);
        ASSERT_EQ(PrintPng(dir_ + "/bands.png", 1, c.content), 0);
        const auto [path, copy] = NextLabel();
        ASSERT_NE(path, "") << Log();
        Gray label;
        ASSERT_TRUE(ReadPng(path, label));
        ASSERT_GE(label.width, kWidth);
        int bad = 0;
        for (int cy = 0; cy + 4 <= kHeight; cy += 4)
            for (int cx = 0; cx + 4 <= kWidth; cx += 4) {
                const int band = cx * 4 / kWidth;
                if ((cx + 3) * 4 / kWidth != band) continue;  // a cell across two bands
                int black = 0;
                for (int y = cy; y < cy + 4; ++y)
                    for (int x = cx; x < cx + 4; ++x) black += label.at(x, y) < 128;
                const double want = c.dithered ? 16.0 * (255 - levels[band]) / 255 : (levels[band] < 128 ? 16 : 0);
                if (std::abs(black - want) > 1.0 && bad++ < 3)
                    ADD_FAILURE() << "cell at (" << cx << "," << cy << "): " << black << " of 16 black, " << want
                                  << " wanted";
            }
        EXPECT_EQ(bad, 0);
    }
}

// A loopback sink as a printer's device: every connection's bytes, in order.
class Sink {
public:
    Sink() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd_, 4) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~Sink() { close(fd_); }
    int port() const { return port_; }
    // What one connection sends up to its end, within ten seconds.
    std::string Receive() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) return "(no connection)";
        const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        std::string bytes;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (c >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd q{c, POLLIN, 0};
            if (left.count() <= 0 || poll(&q, 1, int(left.count())) <= 0) break;
            char buf[4096];
            const ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0) break;
            bytes.append(buf, std::size_t(n));
        }
        if (c >= 0) close(c);
        return bytes;
    }

private:
    int fd_ = -1, port_ = 0;
};

TEST_F(PrinterApp, RawLqrxGoesToThePrinterUntouched) {
    Sink sink;
    ASSERT_GT(sink.port(), 0);
    ASSERT_EQ(AddPrinter("sink", "socket://127.0.0.1:" + std::to_string(sink.port())), 0) << Log();
    std::string raw = "\x02L\r\nD11\r\n121100000100010raw text\r\nE\r\n";
    for (int b = 0; b < 256; ++b) raw.push_back(char(b));
    WriteText(dir_ + "/label.lqrx", raw);
    ASSERT_EQ(Print(dir_ + "/label.lqrx", "application/vnd.lqrx", 1, "auto", "sink"), 0);
    EXPECT_EQ(sink.Receive(), raw);
}

// A broken picture aborts its job and nothing reaches the printer; the
// next job prints.
TEST_F(PrinterApp, ABrokenPngIsAbortedAndTheServerGoesOn) {
    WriteText(dir_ + "/broken.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(200, '\xEE'));
    PrintPng(dir_ + "/broken.png", 1);
    EXPECT_EQ(Ipp("print/lab", "job-state.test",
                  "{\n OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n"
                  " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                  " ATTR uri printer-uri $uri\n ATTR integer job-id 1\n ATTR name requesting-user-name test\n"
                  " STATUS successful-ok\n DELAY 0.1\n"
                  " EXPECT job-state OF-TYPE enum WITH-VALUE 8 REPEAT-LIMIT 100 REPEAT-NO-MATCH\n}\n"),
              0)
        << Log();
    const Gray picture = TestPicture();
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", picture));
    ASSERT_EQ(PrintPng(dir_ + "/picture.png", 1), 0);
    const auto [path, copy] = NextLabel();
    ASSERT_EQ(path, dir_ + "/labels/label-0001.png") << Log();
    Gray label;
    ASSERT_TRUE(ReadPng(path, label));
    EXPECT_EQ(Differences(label, picture), "");
}

// Job options, as the printer takes them: the settings line of lqrx-render's
// summary.
TEST_F(PrinterApp, OptionsBecomeTheLabelsSettings) {
    const Gray picture = TestPicture();
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", picture));
    const std::string media = " ATTR collection media-col {\n MEMBER collection media-size {\n"
                              " MEMBER integer x-dimension 5080\n MEMBER integer y-dimension 2540\n }\n"
                              " MEMBER keyword media-tracking ";
    struct Case {
        std::string attributes;
        std::string settings;
    } cases[] = {
        {"", "darkness 10, sensor e, direct thermal"},
        {" ATTR integer print-darkness 100\n", "darkness 20, sensor e, direct thermal"},
        {" ATTR integer print-darkness -100\n", "darkness 0, sensor e, direct thermal"},
        {" ATTR integer print-darkness 26\n", "darkness 15, sensor e, direct thermal"},
        {" ATTR integer print-speed 5080\n", "darkness 10, speed B, sensor e, direct thermal"},
        {" ATTR integer print-speed 38100\n", "darkness 10, speed O, sensor e, direct thermal"},
        {media + "mark\n }\n", "darkness 10, sensor r, direct thermal"},
        {media + "continuous\n }\n", "darkness 10, sensor c, continuous length 100, direct thermal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 1, "auto", "lab", c.attributes), 0)
            << ReadAll(dir_ + "/ipptool-errors");
        EXPECT_EQ(NextSettings(), "settings: unit dots, size record D11, amount 1, quantity 1, " + c.settings);
    }
    // The printer's label mode: the cutter after every label, or after a
    // page's copies.
    for (const auto& [mode, cut] : {std::pair{"cutter", 1}, std::pair{"cutter-delayed", 3}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Ipp("print/lab", "label-mode.test",
                      std::string("{\n OPERATION Set-Printer-Attributes\n GROUP operation-attributes-tag\n"
                                  " ATTR charset attributes-charset utf-8\n"
                                  " ATTR naturalLanguage attributes-natural-language en\n"
                                  " ATTR uri printer-uri $uri\n ATTR name requesting-user-name test\n"
                                  " GROUP printer-attributes-tag\n ATTR keyword label-mode-configured ") +
                          mode + "\n STATUS successful-ok\n}\n"),
                  0)
            << Log();
        ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 3), 0);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(NextSettings(), "settings: unit dots, size record D11, amount 1, quantity 3, darkness 10, sensor e, "
                                      "direct thermal, cut every " +
                                          std::to_string(cut));
    }
    // The print method is the driver's.
    ASSERT_EQ(AddPrinter("transfer", "socket://127.0.0.1:" + std::to_string(render_port_), "lqrx_203dpi_tt"), 0);
    ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 1, "auto", "transfer"), 0);
    EXPECT_EQ(NextSettings(),
              "settings: unit dots, size record D11, amount 1, quantity 1, darkness 10, sensor e, thermal transfer");
}

// Where a picture lands on the label: "#" black, "." white, row after row.
TEST(PngPlacement, SmallerIsCentredLargerIsScaledDownToFit) {
    struct Case {
        unsigned width, height;
        std::vector<unsigned char> pixels;
        unsigned label_width, label_height;
        std::string want;
    } cases[] = {
        {2, 1, {0, 0}, 4, 3, "....|.##.|....|"},                     // centred
        {2, 2, {0, 255, 255, 0}, 2, 2, "#.|.#|"},                    // its own size
        {4, 2, {0, 0, 255, 255, 255, 255, 0, 0}, 2, 2, "#.|..|"},    // half: every second pixel
        {2, 4, {0, 255, 0, 255, 0, 255, 0, 255}, 4, 2, ".#..|.#..|"}, // half, then centred across
    };
    for (const Case& c : cases) {
        const lqrxapp::GreyPicture picture{c.width, c.height, c.pixels};
        const lqrxapp::Placement placement(picture, c.label_width, c.label_height);
        std::string got;
        std::vector<unsigned char> line(c.label_width);
        for (unsigned y = 0; y < c.label_height; ++y) {
            placement.Row(y, line.data());
            for (unsigned char v : line) got += v < 128 ? '#' : '.';
            got += '|';
        }
        EXPECT_EQ(got, c.want) << c.width << "x" << c.height << " on " << c.label_width << "x" << c.label_height;
    }
}

// A PWG raster document of pages of 8-bit grey at 203 dpi on the 2 x 1 inch
// label.
bool WritePwgRaster(const std::string& path, const std::vector<Gray>& pages) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_PWG);
    bool ok = raster != nullptr;
    for (const Gray& page : pages) {
        cups_page_header2_t header;
        ok = ok && cupsRasterInitPWGHeader(&header, pwgMediaForPWG("oe_label-2x1_2x1in"), "sgray_8", 203, 203,
                                           "one-sided", nullptr);
        ok = ok && int(header.cupsWidth) == page.width && int(header.cupsHeight) == page.height;
        header.cupsInteger[0] = unsigned(pages.size());
        ok = ok && cupsRasterWriteHeader2(raster, &header);
        for (int y = 0; ok && y < page.height; ++y)
            ok = cupsRasterWritePixels(raster, const_cast<unsigned char*>(page.pixels.data() + std::size_t(y) * page.width),
                                       unsigned(page.width)) == unsigned(page.width);
    }
    if (raster) cupsRasterClose(raster);
    close(fd);
    return ok;
}

// What driverless clients send: every page one label, its copies the label
// quantity (the copies of a page together).
TEST_F(PrinterApp, PwgRasterPagesAreLabelsWithTheirCopies) {
    Gray second = TestPicture();
    for (auto& v : second.pixels) v = 255 - v;
    const std::vector<Gray> pages{TestPicture(), second};
    ASSERT_TRUE(WritePwgRaster(dir_ + "/pages.pwg", pages));
    ASSERT_EQ(Print(dir_ + "/pages.pwg", "image/pwg-raster", 2), 0) << ReadAll(dir_ + "/ipptool-errors");
    for (int page = 0; page < 2; ++page)
        for (int copy = 1; copy <= 2; ++copy) {
            SCOPED_TRACE("page " + std::to_string(page + 1) + " copy " + std::to_string(copy));
            const auto [path, line] = NextLabel();
            ASSERT_NE(path, "") << Log();
            EXPECT_EQ(line, "label: copy " + std::to_string(copy) + " of 2");
            Gray label;
            ASSERT_TRUE(ReadPng(path, label));
            EXPECT_EQ(Differences(label, pages[std::size_t(page)]), "");
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (access(IPPTOOL_PATH, X_OK) != 0) {
        std::printf("ipptool is missing (%s): skipped\n", IPPTOOL_PATH);
        return 77;
    }
    setenv("LQRX_DNSSD", "0", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
