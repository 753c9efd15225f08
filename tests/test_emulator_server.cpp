// lqrx-render as a long-running printer: what a stream may make it hold is
// bounded, network clients are served at once with the one printer's
// memory, and a client that sends nothing is closed after a while.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "emulator_streams.h"
#include "fixture.h"
#include "render_tool.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

using namespace emutest;
using lqrxtest::ConnectLoopback;
using lqrxtest::ListenPort;
using lqrxtest::Tool;

class EmulatorServer : public ::testing::Test {
protected:
    void SetUp() override { dir = lqrxtest::TempDir(); }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    static void Send(int fd, const std::string& bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += std::size_t(n);
        }
    }
    std::string dir;
};

// A soft font of 1000 characters of 1 KB each, then labels that use it, each
// followed by one more small character: every label holds the font as it was.
std::string FontInTurnWithLabels() {
    std::string out = SoftFont(7, 7, 64, 128, {});
    auto glyph = [](int code, int w, int h) {
        std::string desc = {4, 0, 14, 1, 0, 0};
        desc += Be16(0) + Be16(h) + Be16(w) + Be16(h) + Be16(w * 4);
        const std::string bits(std::size_t((w + 7) / 8 * h), char(0x55));
        return "\x1b*c" + std::to_string(code) + "E\x1b(s" + std::to_string(desc.size() + bits.size()) + "W" + desc + bits;
    };
    for (int c = 0; c < 1000; ++c) out += glyph(c, 64, 128);
    for (int c = 1000; c < 1900; ++c) out += Label({"191100700100010" + std::string(1, char('A' + c % 26))}) + glyph(c, 8, 1);
    return out;
}

TEST_F(EmulatorServer, WhatAStreamMakesThePrinterHoldStaysBounded) {
    struct Case {
        const char* what;
        std::string stream;
        long limit_kb;
        int status;
    };
    // Escapes not understood: two notes each.
    std::string escapes;
    for (int i = 0; i < 1000000; ++i) escapes += "\x1bZZ";
    // A form of 1000 bad lines recalled 64 times into each of 100 labels.
    std::string form = std::string(1, STX) + "L\r\n";
    for (int i = 0; i < 1000; ++i) form += "Hxx\r\n";
    form += "sAF\r\n";
    std::string recalls = form;
    for (int i = 0; i < 100; ++i) recalls += Label(std::vector<std::string>(64, "rF"));
    // Monospace text in 200 sizes, one large character each.
    std::string sizes;
    for (int label = 0, n = 0; label < 4; ++label) {
        std::vector<std::string> lines;
        for (int f = 0; f < 50; ++f, ++n) lines.push_back("1:23" + std::to_string(300 + n) + "00100010M");
        sizes += Label(lines);
    }
    const Case cases[] = {
        {"notes", escapes, 100 << 10, lqrxtest::kRenderNotUnderstood},
        {"form recalls", recalls, 100 << 10, lqrxtest::kRenderNotUnderstood},
        {"soft font held by labels", FontInTurnWithLabels(), 150 << 10, lqrxtest::kRenderDrawn},
        {"glyph cache", sizes, 400 << 10, lqrxtest::kRenderDrawn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir + "/stream";
        lqrxtest::WriteFile(file, c.stream);
        const auto run = lqrxtest::RunBounded({"--out", dir, "-"}, file, dir + "/errors", 30, c.limit_kb);
        EXPECT_EQ(run.status, c.status);
        EXPECT_FALSE(run.stopped_for_memory);
        EXPECT_LT(run.max_rss_kb, c.limit_kb);
        EXPECT_LT(std::filesystem::file_size(dir + "/errors"), 200u << 10);
    }
}

TEST_F(EmulatorServer, PicturesAStreamDrawsAreBounded) {
    const std::string file = dir + "/stream";
    lqrxtest::WriteFile(file, Label({"1X1100000000000l00500005"}, 50) + Label({"1X1100000000000l00500005"}, 50));
    Tool tool({"--out", dir, "--max-labels", "3", file}, dir + "/errors");
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(tool.Line(), dir + "/label-000" + std::to_string(i) + ".png");
    EXPECT_EQ(tool.Wait(), lqrxtest::kRenderNotDrawn);
    EXPECT_FALSE(std::filesystem::exists(dir + "/label-0004.png"));
    EXPECT_EQ(lqrxtest::ReadFile(dir + "/errors"), "lqrx-render: 97 pictures beyond the 3 of a stream not drawn\n");
    // A stream past its memory budget is refused; the budget is the option's.
    const std::string big = dir + "/big";
    lqrxtest::WriteFile(big, Label({"1X1100000000000l00500005"}) + Label({"121100000100010" + std::string(3 << 20, 'x')}) +
                                 Label({"1X1100000000000l00500005"}));
    Tool refused({"--out", dir + "/refused", "--max-memory", "1M", big}, dir + "/errors");
    EXPECT_EQ(refused.Line(), dir + "/refused/label-0001.png");
    EXPECT_EQ(refused.Wait(), lqrxtest::kRenderNotUnderstood);
    EXPECT_FALSE(std::filesystem::exists(dir + "/refused/label-0002.png"));
    EXPECT_NE(lqrxtest::ReadFile(dir + "/errors").find("more than its memory budget of 1048576: the rest of it is not read"),
              std::string::npos)
        << lqrxtest::ReadFile(dir + "/errors");
}

TEST_F(EmulatorServer, ClientsAreServedAtOnceWithTheOnePrintersMemory) {
    Tool tool({"--out", dir, "--summary", "--listen", "0"}, dir + "/errors");
    const int port = ListenPort(tool);
    ASSERT_GT(port, 0);
    // Idle clients, and one that stopped inside a label.
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) idle.push_back(ConnectLoopback(port, false));
    const int slow = ConnectLoopback(port);
    ASSERT_GE(slow, 0);
    Send(slow, "\x02L\r\n1X11000000000");
    // A form stored over one connection is recalled over a later one.
    const int store = ConnectLoopback(port);
    ASSERT_GE(store, 0);
    Send(store, std::string(1, STX) + "L\r\n121100000100010stored text\r\nsAF\r\n" + Label({}));
    close(store);
    auto next_picture = [&] {
        std::string line;
        do line = tool.Line();
        while (!line.empty() && line.rfind(dir + "/label-", 0) != 0);
        return line;
    };
    EXPECT_EQ(next_picture(), dir + "/label-0001.png");
    const int print = ConnectLoopback(port);
    ASSERT_GE(print, 0);
    Send(print, Label({"rF"}));
    close(print);
    EXPECT_EQ(next_picture(), dir + "/label-0002.png");
    EXPECT_NE(lqrxtest::ReadFile(dir + "/label-0002.txt").find("\"stored text\", from form F"), std::string::npos);
    // The slow client's label is its own, read on where it stopped.
    Send(slow, "00l00500005\r\nE\r\n");
    close(slow);
    EXPECT_EQ(next_picture(), dir + "/label-0003.png");
    EXPECT_NE(lqrxtest::ReadFile(dir + "/label-0003.txt").find("line (type X) at x 0 y 0"), std::string::npos);
    for (int fd : idle)
        if (fd >= 0) close(fd);
}

TEST_F(EmulatorServer, PictureNamesStayUniqueAcrossConnections) {
    Tool tool({"--out", dir, "--summary", "--listen", "0"});
    const int port = ListenPort(tool);
    ASSERT_GT(port, 0);
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&, c] {
            const int fd = ConnectLoopback(port);
            for (int i = 0; i < 5; ++i) Send(fd, Label({"121100000100010client " + std::to_string(c)}, 1 + i % 2));
            close(fd);
        });
    for (auto& t : clients) t.join();
    // Each picture's line, then its summary, whole.
    std::set<std::string> names;
    const std::regex picture(dir + "/label-00[0-9][0-9]\\.png");
    for (int i = 0; i < 8 * 7; ++i) {
        const std::string line = tool.Line();
        ASSERT_TRUE(std::regex_match(line, picture)) << line;
        names.insert(line);
        ASSERT_EQ(tool.Line().rfind("label: copy ", 0), 0u);
        std::string rest;
        while ((rest = tool.Line()).rfind("drawn approximately", 0) != 0) ASSERT_NE(rest, "");
        ASSERT_EQ(tool.Line().rfind("  resident font 2 approximated", 0), 0u);
    }
    EXPECT_EQ(names.size(), 56u);
    EXPECT_EQ(*names.rbegin(), dir + "/label-0056.png");
}

TEST_F(EmulatorServer, AClientThatSendsNothingIsClosed) {
    Tool tool({"--out", dir, "--listen", "0", "--idle-timeout", "1"}, dir + "/errors");
    const int port = ListenPort(tool);
    ASSERT_GT(port, 0);
    const int quiet = ConnectLoopback(port);
    Send(quiet, "\x02L\r\n");
    // Closed by the printer: the read sees the end.
    char c;
    pollfd p{quiet, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    EXPECT_EQ(recv(quiet, &c, 1, 0), 0);
    close(quiet);
    EXPECT_EQ(lqrxtest::ReadFile(dir + "/errors"),
              "lqrx-render: a connection sent nothing for 1 s: closed\n"
              "lqrx-render: offset 0: the stream ends inside a label format (4 bytes not used)\n");
    const int next = ConnectLoopback(port);
    Send(next, Label({}));
    close(next);
    EXPECT_EQ(tool.Line(), dir + "/label-0001.png");
}

TEST_F(EmulatorServer, ConnectionsPastTheDescriptorLimitWaitTheirTurn) {
    // Twelve descriptors: standard input, output and error, the listener,
    // and a few connections. The idle clients hold every descriptor the
    // server has; once the server says so, one more client sends a label
    // and the idle ones go, and the label is drawn with descriptors to spare.
    if (!std::filesystem::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit";
    // The sanitizers' runtime opens a pipe to check what it reports on, and
    // with no descriptor left reports what it cannot check.
    if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own";
    Tool tool({"--nofile=12", LQRX_RENDER_PATH, "--out", dir, "--listen", "0", "--idle-timeout", "0"}, dir + "/errors",
              "/usr/bin/prlimit");
    const int port = ListenPort(tool);
    ASSERT_GT(port, 0);
    std::vector<int> idle;
    for (int i = 0; i < 12; ++i) idle.push_back(ConnectLoopback(port));
    const std::string waits = "lqrx-render: a connection waits: Too many open files\n";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lqrxtest::ReadFile(dir + "/errors").find(waits) == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(lqrxtest::ReadFile(dir + "/errors").find(waits), std::string::npos);
    const int print = ConnectLoopback(port);
    ASSERT_GE(print, 0);
    Send(print, Label({}));
    close(print);
    for (int fd : idle)
        if (fd >= 0) close(fd);
    EXPECT_EQ(tool.Line(), dir + "/label-0001.png");
}

TEST_F(EmulatorServer, AFifoWriterHasTheSameLimits) {
    const std::string fifo = dir + "/printer";
    Tool tool({"--out", dir, "--fifo", fifo, "--once", "--max-labels", "1"}, dir + "/errors");
    EXPECT_EQ(tool.Line(), "reading from " + fifo);
    const int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string stream = Label({}) + Label({});
    ASSERT_EQ(write(fd, stream.data(), stream.size()), ssize_t(stream.size()));
    close(fd);
    EXPECT_EQ(tool.Line(), dir + "/label-0001.png");
    EXPECT_EQ(tool.Wait(), lqrxtest::kRenderNotDrawn);
    EXPECT_EQ(lqrxtest::ReadFile(dir + "/errors"), "lqrx-render: 1 pictures beyond the 1 of a stream not drawn\n");
}

TEST_F(EmulatorServer, LimitOptionsTakeWholeNumbers) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"--max-memory", "10"}, 2},
        {{"--max-memory", "2X"}, 2},
        {{"--max-memory", "1048575"}, 2},
        {{"--max-memory", "1025G"}, 2},
        {{"--max-memory", "17179869184G"}, 2},
        {{"--max-memory", "1099511627777"}, 2},
        {{"--max-labels", "-1"}, 2},
        {{"--max-labels", "many"}, 2},
        {{"--max-connections", "0"}, 2},
        {{"--idle-timeout", "1.5"}, 2},
        // Plain bytes and every multiple, up to the bounds (the empty
        // stream then read draws no label).
        {{"--max-memory", "1048576"}, lqrxtest::kRenderNotDrawn},
        {{"--max-memory", "268435456"}, lqrxtest::kRenderNotDrawn},
        {{"--max-memory", "1099511627776"}, lqrxtest::kRenderNotDrawn},
        {{"--max-memory", "1024K"}, lqrxtest::kRenderNotDrawn},
        {{"--max-memory", "256m"}, lqrxtest::kRenderNotDrawn},
        {{"--max-memory", "1024G"}, lqrxtest::kRenderNotDrawn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--out", dir});
        EXPECT_EQ(lqrxtest::ExitStatus(args), c.status);
    }
}

}  // namespace
