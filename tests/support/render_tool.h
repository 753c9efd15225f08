// lqrx-render (or another program of the build) run by the tests as a
// program of its own, and the size of the PNG files lqrx-render writes.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"

extern char** environ;

namespace lqrxtest {

// lqrx-render's exit status, as its --help and manual page give them.
enum RenderExit {
    kRenderDrawn = 0,
    kRenderFailed = 1,
    kRenderUsage = 2,
    kRenderNotUnderstood = 3,
    kRenderEndedInside = 4,
    kRenderNotDrawn = 5,
};

// lqrx-render started with its standard input and output on pipes and its
// standard error in a file; every wait is bounded, and a program still
// running at the end is stopped.
class Tool {
public:
    explicit Tool(const std::vector<std::string>& args, const std::string& errors = "/dev/null",
                  const char* program = LQRX_RENDER_PATH) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~Tool() {
        CloseInput();
        if (stdout_ >= 0) close(stdout_);
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    void Write(const std::string& bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(stdin_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += std::size_t(n);
        }
    }
    void CloseInput() {
        if (stdin_ >= 0) close(stdin_);
        stdin_ = -1;
    }
    // The next line of its output ("" when none comes within the time).
    std::string Line() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (true) {
            const std::size_t nl = out_.find('\n');
            if (nl != std::string::npos) {
                std::string line = out_.substr(0, nl);
                out_.erase(0, nl + 1);
                return line;
            }
            if (!Read(end)) return "";
        }
    }
    // Its exit status, after the rest of its output.
    int Wait() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Read(end)) {
        }
        for (int i = 0; i < 2000 && status_ < 0; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            else usleep(10000);
        }
        return status_;
    }
    // Sends it a signal (SIGTERM asks it to stop).
    void Signal(int signal) {
        if (pid_ > 0 && status_ < 0) kill(pid_, signal);
    }
    const std::string& rest() const { return out_; }
    bool started() const { return pid_ > 0; }

private:
    bool Read(std::chrono::steady_clock::time_point end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{stdout_, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(stdout_, buf, sizeof buf);
        if (n <= 0) return false;
        out_.append(buf, std::size_t(n));
        return true;
    }

    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1, status_ = -1;
    std::string out_;
};

// The port from the banner of a listening lqrx-render.
inline int ListenPort(Tool& tool) {
    const std::string banner = tool.Line();
    EXPECT_EQ(banner.rfind("listening on 127.0.0.1 port ", 0), 0u) << banner;
    return banner.empty() ? 0 : std::stoi(banner.substr(banner.rfind(' ') + 1));
}
// A connection to the port, within five seconds; with wait false only
// begun (a client that never gets to send anything).
inline int ConnectLoopback(int port, bool wait = true) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int r = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (r != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    if (!wait) return fd;
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t len = sizeof error;
    if (r != 0 && (poll(&p, 1, 5000) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0)) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Sends wait at most five seconds too.
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return fd;
}

// The exit status of lqrx-render run with the arguments and an empty
// standard input.
inline int ExitStatus(const std::vector<std::string>& args) {
    Tool tool(args);
    tool.CloseInput();
    return tool.Wait();
}

// Width and height from a PNG file's header, {0, 0} when it is none.
inline std::pair<int, int> PngSize(const std::string& path) {
    const std::string png = lqrxtest::ReadFile(path);
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto be32 = [&](std::size_t at) {
        return int(uint8_t(png[at]) << 24 | uint8_t(png[at + 1]) << 16 | uint8_t(png[at + 2]) << 8 | uint8_t(png[at + 3]));
    };
    return {be32(16), be32(20)};
}

}  // namespace lqrxtest


namespace lqrxtest {

// A program of the build run to its end with its input from a file, for at
// most `seconds`, and stopped as soon as its resident memory is above
// kill_above_kb: its exit status (-1 when it was stopped) and the most
// memory it held, in kilobytes, as sampled every millisecond.
struct BoundedRun {
    int status = -1;
    long max_rss_kb = 0;
    bool stopped_for_memory = false;
};

inline BoundedRun RunBounded(const std::vector<std::string>& args, const std::string& input, const std::string& errors,
                             int seconds, long kill_above_kb, const char* program = LQRX_RENDER_PATH) {
    BoundedRun run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Under AddressSanitizer freed memory is held back for a while, which a
    // measure of what the program holds must not count.
    std::vector<std::string> env_strings;
    bool asan_options = false;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
            entry += ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
            asan_options = true;
        }
        env_strings.push_back(entry);
    }
    if (!asan_options) env_strings.push_back("ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
    std::vector<char*> env;
    for (auto& e : env_strings) env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    // The most it held, read from its status as it runs: the kernel's
    // figure at the end would count the memory of this process too, which
    // the child shared until it started the program.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const std::string status_file = "/proc/" + std::to_string(pid) + "/status";
    int status = 0;
    while (true) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (FILE* f = std::fopen(status_file.c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                long kb = 0;
                if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) run.max_rss_kb = std::max(run.max_rss_kb, kb);
            }
            std::fclose(f);
        }
        const bool too_big = run.max_rss_kb > kill_above_kb;
        if (too_big || std::chrono::steady_clock::now() > end) {
            run.stopped_for_memory = too_big;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        usleep(1000);
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return run;
}

}  // namespace lqrxtest
