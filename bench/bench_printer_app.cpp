// lqrx-printer-app as a client sees it: the server on a loopback port with a
// state folder of its own, a printer whose device is a loopback sink in this
// process that notes when each byte came, and Print-Jobs of a 4 x 6 inch
// shipping label at 203 dpi (a PNG of 812 x 1218 pixels, drawn by
// lqrx-render) sent through libcups's IPP calls:
//   BM_PrintJobToLastByte   one job, from the Print-Job request to the last
//                           byte at the printer; the stream's size
//   BM_HundredJobs          100 jobs one after another on one connection,
//                           labels per second to the last byte of the last
//   BM_FourClientsAtOnce    4 clients at once, 100 jobs each
// Every label is counted at the sink; a round whose labels do not all come
// fails.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_environment.h"
#include "loopback.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The printer: takes connections one after another, keeps their bytes and
// when the last one came.
class Sink {
public:
    Sink() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        port_ = lqrxtest::BindLoopback(fd_, 8);
        thread_ = std::thread([this] { Serve(); });
    }
    ~Sink() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    int port() const { return port_; }
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes_.clear();
        closed_ = 0;
        labels_ = 0;
    }
    // Labels printed so far: each label format's end, counted as the bytes come.
    int Labels() {
        std::lock_guard<std::mutex> lock(mutex_);
        return labels_;
    }
    int Closed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return closed_;
    }
    std::size_t Size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bytes_.size();
    }
    Clock::time_point LastByte() {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            char buf[65536];
            while (!stop_) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 100) <= 0) continue;
                const ssize_t n = read(c, buf, sizeof buf);
                const auto now = Clock::now();
                std::lock_guard<std::mutex> lock(mutex_);
                if (n <= 0) {
                    ++closed_;
                    break;
                }
                const std::size_t from = bytes_.size() < kEnd.size() ? 0 : bytes_.size() - (kEnd.size() - 1);
                bytes_.append(buf, std::size_t(n));
                for (std::size_t at = bytes_.find(kEnd, from); at != std::string::npos; at = bytes_.find(kEnd, at + 1))
                    ++labels_;
                last_ = now;
            }
            close(c);
        }
    }

    int fd_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string bytes_;
    int closed_ = 0, labels_ = 0;
    Clock::time_point last_{};
    static inline const std::string kEnd = "\r\nE\r\n";
    std::thread thread_;
};

// The shipping label of bench_emulator_label as lqrx-render draws it on a 4 x
// 6 inch label (20 lines of text, 4 barcodes, a QR Code, a frame), as a PNG
// of 8-bit grey: what bench/compare_lprint.sh prints too.
std::string LabelPng(const std::string& dir) {
    auto field = [](char type, int h, int v, int size, int y, int x, const std::string& data) {
        char head[32];
        std::snprintf(head, sizeof head, "1%c%d%d%03d%04d%04d", type, h, v, size, y, x);
        return head + data + "\r\n";
    };
    std::string stream = "\x02" "c0600\r\n\x02L\r\nH10\r\nD11\r\n";
    for (int i = 0; i < 20; ++i)
        stream += field(char('0' + i % 9), 1 + i % 2, 1 + i % 2, 0, 20 + i * 30, 20 + (i % 3) * 250,
                        "LINE " + std::to_string(i) + " 4711 SHIP TO");
    stream += field('E', 3, 2, 100, 650, 20, "SHIP00012345") + field('A', 3, 1, 80, 780, 20, "ABC-1234") +
              field('F', 3, 2, 80, 900, 20, "012345678901") + field('B', 3, 2, 80, 1010, 20, "01234567890") +
              "1W1D55000065005002,Q3a,https://example.invalid/track/SHIP00012345\r\n"
              "1X1100000100010b0780118000040004\r\n^01\r\nQ0001\r\nE\r\n";
    const std::string source = dir + "/label.lqrx", drawn = dir + "/drawn";
    std::FILE* f = std::fopen(source.c_str(), "wb");
    if (f == nullptr) return "";
    std::fwrite(stream.data(), 1, stream.size(), f);
    std::fclose(f);
    std::filesystem::create_directory(drawn);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(LQRX_RENDER_PATH), const_cast<char*>("--out"), const_cast<char*>(drawn.c_str()),
                    const_cast<char*>("--width"), const_cast<char*>("812"), const_cast<char*>(source.c_str()), nullptr};
    const bool spawned = posix_spawn(&pid, LQRX_RENDER_PATH, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (!spawned || waitpid(pid, &status, 0) != pid || status != 0) return "";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, (drawn + "/label-0001.png").c_str())) return "";
    image.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> grey(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) return "";
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, grey.data(), 0, nullptr);
    std::string png(size, '\0');
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, grey.data(), 0, nullptr)) return "";
    png.resize(size);
    return png;
}

// The server with a printer "bench" on the sink, for all the benchmarks.
class Server {
public:
    Server() {
        char pattern[] = "/tmp/lqrx-bench-app.XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir_ = pattern;
        port_ = lqrxtest::FreeLoopbackPort();
        apptest::SetServerEnvironment(dir_, port_, dir_ + "/log");
        setenv("LQRX_DNSSD", "0", 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char* argv[] = {const_cast<char*>(LQRX_PRINTER_APP_PATH), const_cast<char*>("server"), nullptr};
        if (posix_spawn(&pid_, LQRX_PRINTER_APP_PATH, &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 200 && pid_ > 0 && http_ == nullptr; ++i) {
            http_ = httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr);
            if (http_ == nullptr) usleep(50000);
        }
        if (http_ != nullptr) {
            httpSetTimeout(http_, 30.0, nullptr, nullptr);
            ok_ = AddPrinter();
        }
        png_ = LabelPng(dir_);
    }
    ~Server() {
        if (http_ != nullptr) httpClose(http_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    bool ok() const { return ok_ && !png_.empty(); }
    const std::string& png() const { return png_; }
    int port() const { return port_; }
    Sink& sink() { return sink_; }
    http_t* http() { return http_; }

private:
    bool AddPrinter() {
        ipp_t* request = ippNewRequest(IPP_OP_CREATE_PRINTER);
        const std::string uri = "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/system";
        const std::string device = "socket://127.0.0.1:" + std::to_string(sink_.port());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "system-uri", nullptr, uri.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "bench");
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "printer-service-type", nullptr, "print");
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "smi55357-driver", nullptr, "lqrx_203dpi_dt");
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "smi55357-device-uri", nullptr, device.c_str());
        ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "bench");
        ipp_t* response = cupsDoRequest(http_, request, "/ipp/system");
        const bool ok = response != nullptr && ippGetStatusCode(response) == IPP_STATUS_OK;
        ippDelete(response);
        return ok;
    }

    Sink sink_;
    std::string dir_;
    int port_ = 0;
    pid_t pid_ = -1;
    http_t* http_ = nullptr;
    bool ok_ = false;
    std::string png_;
};

Server& App() {
    static Server server;
    return server;
}

// One Print-Job on the connection: true when the server took it.
bool PrintJob(http_t* http, int port, const std::string& png) {
    const std::string uri = "ipp://127.0.0.1:" + std::to_string(port) + "/ipp/print/bench";
    ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "bench");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "image/png");
    ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "media", nullptr, "na_index-4x6_4x6in");
    http_status_t status = cupsSendRequest(http, request, "/ipp/print/bench", ippLength(request) + png.size());
    if (status == HTTP_STATUS_CONTINUE) status = cupsWriteRequestData(http, png.data(), png.size());
    ipp_t* response = status == HTTP_STATUS_CONTINUE ? cupsGetResponse(http, "/ipp/print/bench") : nullptr;
    const bool ok = response != nullptr && ippGetStatusCode(response) == IPP_STATUS_OK;
    ippDelete(response);
    ippDelete(request);
    return ok;
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void BM_PrintJobToLastByte(benchmark::State& state) {
    Server& app = App();
    if (!app.ok()) return state.SkipWithError("the server did not start, took no printer, or no label was drawn");
    std::size_t bytes = 0;
    for (auto _ : state) {
        app.sink().Reset();
        const auto start = Clock::now();
        // The device closes after the job: the job's stream is whole.
        if (!PrintJob(app.http(), app.port(), App().png()) || !WaitFor([&] { return app.sink().Closed() >= 1; }, 30))
            return state.SkipWithError("the job did not come");
        state.SetIterationTime(std::chrono::duration<double>(app.sink().LastByte() - start).count());
        bytes = app.sink().Size();
    }
    state.counters["stream_bytes"] = double(bytes);
}
BENCHMARK(BM_PrintJobToLastByte)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// clients connections at once, jobs Print-Jobs each: labels per second from
// the first request to the last byte.
void ManyJobs(benchmark::State& state, int clients, int jobs) {
    Server& app = App();
    if (!app.ok()) return state.SkipWithError("the server did not start, took no printer, or no label was drawn");
    double labels = 0, seconds = 0, sending = 0;
    for (auto _ : state) {
        app.sink().Reset();
        std::atomic<int> refused{0};
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&] {
                http_t* http = httpConnect2("127.0.0.1", app.port(), nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 10000,
                                            nullptr);
                if (http == nullptr) {
                    refused += jobs;
                    return;
                }
                httpSetTimeout(http, 30.0, nullptr, nullptr);
                for (int j = 0; j < jobs; ++j) refused += !PrintJob(http, app.port(), App().png());
                httpClose(http);
            });
        for (auto& t : threads) t.join();
        sending += std::chrono::duration<double>(Clock::now() - start).count();
        const int want = clients * jobs;
        if (refused > 0 || !WaitFor([&] { return app.sink().Labels() >= want; }, 60))
            return state.SkipWithError("not every job printed");
        // Settled: nothing more comes than was sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (app.sink().Labels() != want) return state.SkipWithError("a job printed twice");
        const double s = std::chrono::duration<double>(app.sink().LastByte() - start).count();
        state.SetIterationTime(s);
        labels += want;
        seconds += s;
    }
    state.counters["labels_per_s"] = seconds > 0 ? labels / seconds : 0;
    // How long the clients took to send their jobs, of the time to the last byte.
    state.counters["sending_share"] = seconds > 0 ? sending / seconds : 0;
}

void BM_HundredJobs(benchmark::State& state) { ManyJobs(state, 1, 100); }
BENCHMARK(BM_HundredJobs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FourClientsAtOnce(benchmark::State& state) { ManyJobs(state, 4, 100); }
BENCHMARK(BM_FourClientsAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
