// lqrx-printer-app as a user runs it: the server on a loopback port with a
// state folder of the test's own, a printer whose device is lqrx-render
// listening on another loopback port, and documents submitted over IPP with
// ipptool. The labels lqrx-render draws are compared pixel for pixel with
// the submitted picture reduced to one bit.
#include <gtest/gtest.h>
#include <png.h>

#include <arpa/inet.h>
#include <sys/stat.h>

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

#include "render_tool.h"

namespace {

using lqrxtest::Tool;

constexpr int kDpi = 203;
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
        ASSERT_EQ(Ipp("system", "create-printer.test",
                      "{\n OPERATION Create-Printer\n GROUP operation-attributes-tag\n"
                      " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                      " ATTR uri system-uri $uri\n ATTR name requesting-user-name test\n"
                      " ATTR keyword printer-service-type print\n ATTR keyword smi55357-driver lqrx_203dpi_dt\n"
                      " ATTR uri smi55357-device-uri socket://127.0.0.1:" +
                          std::to_string(render_port_) +
                          "\n GROUP printer-attributes-tag\n ATTR name printer-name lab\n STATUS successful-ok\n}\n"),
                  0)
            << Log();
    }
    void TearDown() override {
        if (server_) {
            server_->Signal(SIGTERM);
            server_->Wait();
        }
        server_.reset();
        render_.reset();
        std::error_code ignored;
        if (!dir_.empty() && !HasFailure()) std::filesystem::remove_all(dir_, ignored);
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
    int PrintPng(const std::string& png, int copies, const std::string& content = "auto") {
        return Ipp("print/lab", "print-job.test",
                   "{\n OPERATION Print-Job\n GROUP operation-attributes-tag\n"
                   " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                   " ATTR uri printer-uri $uri\n ATTR name requesting-user-name test\n"
                   " ATTR mimeMediaType document-format image/png\n GROUP job-attributes-tag\n"
                   " ATTR integer copies " +
                       std::to_string(copies) + "\n ATTR keyword print-content-optimize " + content +
                       "\n FILE $filename\n STATUS successful-ok\n}\n",
                   {"-f", png});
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
