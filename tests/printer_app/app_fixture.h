// The printer application's test fixture: the server on a loopback port with
// a state folder of the test's own, a printer whose device is lqrx-render
// listening on another loopback port, and documents submitted over IPP with
// ipptool.
#pragma once

#include <arpa/inet.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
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

#include <jpeglib.h>  // after <cstdio>: it needs FILE and size_t

#include "app_environment.h"
#include "loopback.h"
#include "png_page.h"
#include "render_tool.h"

namespace apptest {

using lqrxtest::Tool;
constexpr int kWidth = 406, kHeight = 203;  // the 2 x 1 inch label at 203 dpi

struct Gray {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // 0 black .. 255 white, row after row
    unsigned char at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

inline bool WritePng(const std::string& path, const Gray& picture) {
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

// A JPEG picture of rows of pixels of one (grey) or three (RGB) components.
inline bool WriteJpegPixels(const std::string& path, int width, int height, int components,
                            const std::vector<unsigned char>& pixels) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < height; ++y) {
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(pixels.data() + std::size_t(y) * width * components)};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f) == 0;
}
inline bool WriteJpeg(const std::string& path, const Gray& picture) {
    return WriteJpegPixels(path, picture.width, picture.height, 1, picture.pixels);
}
// A checkerboard above a ramp, in grey or colour.
inline bool WriteJpeg(const std::string& path, int width, int height, bool colour) {
    const int components = colour ? 3 : 1;
    std::vector<unsigned char> pixels(std::size_t(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                pixels[(std::size_t(y) * width + x) * components + c] =
                    (unsigned char)(y > height / 2 ? (x * 255 / width + c * 80) % 256 : ((x / 20 + y / 20) % 2) * 255);
    return WriteJpegPixels(path, width, height, components, pixels);
}

// The PNG whose reading began in image, as 8-bit grey; image is freed.
inline bool FinishPng(png_image& image, Gray& picture) {
    image.format = PNG_FORMAT_GRAY;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.pixels.assign(PNG_IMAGE_SIZE(image), 0);
    const bool ok = png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// Any PNG, as 8-bit grey: of a file, or of bytes in memory.
inline bool ReadPng(const std::string& path, Gray& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    return png_image_begin_read_from_file(&image, path.c_str()) && FinishPng(image, picture);
}
inline bool DecodePng(const std::string& bytes, Gray& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    return png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) && FinishPng(image, picture);
}

// Where the drawn label differs from the picture reduced to one bit (grey
// below 128 black) at its top left corner, and from white around it.
inline std::string Differences(const Gray& label, const Gray& picture) {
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
inline int FreePort() { return lqrxtest::FreeLoopbackPort(); }

// The local addresses (hex, as the kernel lists them) that listen on port.
inline std::vector<std::string> ListeningAddresses(int port) {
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

// A program run with its output to a file (and its errors too, unless a file
// of their own is given), for at most `seconds`: its exit status, or -1 when
// it was stopped.
inline int RunToFile(const char* program, const std::vector<std::string>& args, const std::string& out, int seconds,
                     const std::string& errors = "") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errors.empty()) posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    for (int i = 0; i < seconds * 20; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(50000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// lqrx-render listening on the loopback port (0: any free one), drawing
// into the folder labels with its summary on standard output; null when it
// does not listen.
inline std::unique_ptr<Tool> StartRender(const std::string& labels, int port, const std::string& errors) {
    std::filesystem::create_directories(labels);
    auto render = std::make_unique<Tool>(std::vector<std::string>{"--out", labels, "--summary", "--listen",
                                                                  std::to_string(port), "--idle-timeout", "30"},
                                         errors);
    return lqrxtest::ListenPort(*render) > 0 ? std::move(render) : nullptr;
}

// The next label a lqrx-render drawing into labels draws: its picture's path
// ("" when none comes within its time) and the copy line of its summary.
inline std::pair<std::string, std::string> NextLabelOf(Tool& render, const std::string& labels) {
    std::string line;
    do line = render.Line();
    while (!line.empty() && line.rfind(labels + "/label-", 0) != 0);
    std::string copy = line.empty() ? "" : render.Line();
    return {line, copy.substr(0, copy.find(" ("))};
}

// An ipptool test of one request of the operation to the printer, by user
// "test", with the attributes (and EXPECT lines) after the operation's
// first ones, that succeeds.
inline std::string PrinterRequest(const std::string& operation, const std::string& attributes) {
    return "{\n OPERATION " + operation +
           "\n GROUP operation-attributes-tag\n ATTR charset attributes-charset utf-8\n"
           " ATTR naturalLanguage attributes-natural-language en\n ATTR uri printer-uri $uri\n"
           " ATTR name requesting-user-name test\n" +
           attributes + " STATUS successful-ok\n}\n";
}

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
        SetServerEnvironment(dir_, port_, dir_ + "/server.log");
        // The socket the sub-commands find the server by: in the test's
        // folder ($SNAP_COMMON/lqrx-printer-app.sock), never /run's.
        setenv("SNAP_COMMON", dir_.c_str(), 1);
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
                   PrinterRequest("Print-Job", " ATTR mimeMediaType document-format " + format +
                                                   "\n GROUP job-attributes-tag\n ATTR integer copies " +
                                                   std::to_string(copies) + "\n ATTR keyword print-content-optimize " +
                                                   content + "\n" + attributes + " FILE $filename\n"),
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

    // The next label lqrx-render draws, checked: it comes, its copy line is
    // copy, and it is the picture reduced to one bit.
    ::testing::AssertionResult NextLabelIs(const Gray& picture, const std::string& copy) {
        const auto [path, line] = NextLabel();
        if (path.empty()) return ::testing::AssertionFailure() << "no label came\n" << Log();
        Gray label;
        if (!ReadPng(path, label)) return ::testing::AssertionFailure() << path << " is no PNG";
        std::string faults = Differences(label, picture);
        if (line != copy) faults = "\"" + line + "\" where \"" + copy + "\" belongs" + (faults.empty() ? "" : "; ") + faults;
        if (faults.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << faults;
    }
    // Raw LQRX printed to the printer as it stands (through the file
    // label.lqrx): ipptool's exit status.
    int PrintRaw(const std::string& raw, const std::string& printer) {
        WriteText(dir_ + "/label.lqrx", raw);
        return Print(dir_ + "/label.lqrx", "application/vnd.lqrx", 1, "auto", printer);
    }
    // The settings line of the label that the picture (of 203 dpi) printed
    // with the job attributes becomes, or what ipptool said when it failed.
    std::string SettingsFor(const std::string& picture, const std::string& attributes) {
        if (Print(picture, "image/png", 1, "auto", "lab", attributes) != 0)
            return "(not printed) " + ReadAll(dir_ + "/ipptool-errors");
        return NextSettings();
    }

    // Printer lab's label mode (label-mode-configured): ipptool's exit status.
    int SetLabelMode(const std::string& mode) {
        return Ipp("print/lab", "label-mode.test",
                   PrinterRequest("Set-Printer-Attributes",
                                  " GROUP printer-attributes-tag\n ATTR keyword label-mode-configured " + mode + "\n"));
    }
    // ipptool's exit status for asking again (every tenth of a second, for
    // at most about fifteen seconds) until the printer's attribute has the
    // value.
    int WaitForPrinter(const std::string& printer, const std::string& attribute, const std::string& type,
                       const std::string& value) {
        return Ipp("print/" + printer, "wait-printer.test",
                   "{\n OPERATION Get-Printer-Attributes\n GROUP operation-attributes-tag\n"
                   " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                   " ATTR uri printer-uri $uri\n ATTR name requesting-user-name test\n"
                   " ATTR keyword requested-attributes " + attribute + "\n STATUS successful-ok\n DELAY 0.1\n"
                   " EXPECT " + attribute + " OF-TYPE " + type + " WITH-VALUE \"" + value +
                       "\" REPEAT-LIMIT 150 REPEAT-NO-MATCH\n}\n");
    }
    // The same for a job's job-state (3 pending, 5 processing, 7 canceled,
    // 8 aborted, 9 completed).
    int WaitForJob(const std::string& printer, int job, int state) {
        return Ipp("print/" + printer, "wait-job.test", JobStateTest(job, state, true));
    }
    // One request about the job, its state the value expected: 0 when it is.
    int JobStateIs(const std::string& printer, int job, int state) {
        return Ipp("print/" + printer, "job-state-is.test", JobStateTest(job, state, false));
    }
    // The ipptool test of a job's state: asked once, or again and again
    // until it is the state.
    static std::string JobStateTest(int job, int state, bool repeat) {
        return "{\n OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n"
               " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
               " ATTR uri printer-uri $uri\n ATTR integer job-id " + std::to_string(job) +
               "\n ATTR name requesting-user-name test\n STATUS successful-ok\n" + (repeat ? " DELAY 0.1\n" : "") +
               " EXPECT job-state OF-TYPE enum WITH-VALUE " + std::to_string(state) +
               (repeat ? " REPEAT-LIMIT 150 REPEAT-NO-MATCH" : "") + "\n}\n";
    }
    int CancelJob(const std::string& printer, int job) {
        return Ipp("print/" + printer, "cancel-job.test",
                   "{\n OPERATION Cancel-Job\n GROUP operation-attributes-tag\n"
                   " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                   " ATTR uri printer-uri $uri\n ATTR integer job-id " + std::to_string(job) +
                       "\n ATTR name requesting-user-name test\n STATUS successful-ok\n}\n");
    }
    // What a sub-command of the application prints on standard output.
    std::string RunApp(const std::vector<std::string>& args) {
        Tool app(args, dir_ + "/app-errors", LQRX_PRINTER_APP_PATH);
        const int status = app.Wait();
        return status == 0 ? app.rest() : "(exit status " + std::to_string(status) + ") " + app.rest();
    }

    std::string dir_;
    std::unique_ptr<Tool> render_, server_;
    int render_port_ = 0, port_ = 0;
    bool ready_ = false;
};

// Line art: a checkerboard with a frame, and a grey ramp that the threshold
// cuts at half.
inline Gray TestPicture() {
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

// A label format of raw LQRX, then every byte value once: what a printer
// must get byte for byte.
inline std::string RawLqrx(const std::string& format) {
    std::string raw = format;
    for (int b = 0; b < 256; ++b) raw.push_back(char(b));
    return raw;
}

// A loopback sink as a printer's device: every connection's bytes, in order.
class Sink {
public:
    Sink() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        port_ = lqrxtest::BindLoopback(fd_, 4);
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

// A PWG raster document of pages of 8-bit grey at 203 dpi on the 2 x 1 inch
// label.
inline bool WritePwgRaster(const std::string& path, const std::vector<Gray>& pages) {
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

// A loopback printer that takes part of what comes on its first connection
// and then drops it (a reset), as a printer switched off mid-label does.
// Its small receive buffer keeps what TCP acknowledges close to what it
// read.
class DroppingSink {
public:
    DroppingSink() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 2048, yes = 1;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        port_ = lqrxtest::BindLoopback(fd_, 4);
    }
    ~DroppingSink() { Close(); }
    int port() const { return port_; }
    // Reads up to bytes of the first connection (within ten seconds), resets
    // it and stops listening; the bytes read.
    std::string TakeAndDrop(std::size_t bytes) {
        std::string got;
        pollfd p{fd_, POLLIN, 0};
        const int c = poll(&p, 1, 10000) > 0 ? accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        while (c >= 0 && got.size() < bytes) {
            pollfd q{c, POLLIN, 0};
            if (poll(&q, 1, 10000) <= 0) break;
            char buf[256];
            const ssize_t n = read(c, buf, std::min(sizeof buf, bytes - got.size()));
            if (n <= 0) break;
            got.append(buf, std::size_t(n));
        }
        if (c >= 0) {
            const linger reset{1, 0};
            setsockopt(c, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            close(c);
        }
        Close();
        return got;
    }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1, port_ = 0;
};

}  // namespace apptest
