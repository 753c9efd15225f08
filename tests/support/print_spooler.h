// A private CUPS scheduler for the print-queue tests: cupsd runs in the
// foreground as a child of the test, on a configuration of its own in a
// temporary folder, listening on 127.0.0.1 only, with browsing and DNS-SD
// off. Either with one raw queue whose device is a socket address on the
// loopback interface (the printer emulator), or with no queue and all of
// CUPS' filters and backends, for driverless queues a test adds with lpadmin.
// The destructor stops it by its process id and removes its folder; a test
// that ends without it takes the scheduler with it. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "files.h"
#include "loopback.h"

extern char** environ;

namespace lqrxtest {

class PrintSpooler {
public:
    static constexpr const char* kCupsd = "/usr/sbin/cupsd";
    static constexpr const char* kServerBin = "/usr/lib/cups";

    // What the scheduler runs for a raw job: the helper that starts
    // programs, the filter that passes a job of several documents through,
    // and the backend that sends to a socket address.
    static constexpr const char* kPrograms[] = {"daemon/cups-exec", "filter/gziptoany", "backend/socket"};

    // True when the scheduler and those programs are installed.
    static bool Installed() {
        if (access(kCupsd, X_OK) != 0) return false;
        for (const char* program : kPrograms)
            if (access((std::string(kServerBin) + "/" + program).c_str(), X_OK) != 0) return false;
        return true;
    }

    // device: "127.0.0.1:port" of the printer.
    PrintSpooler(const std::string& queue, const std::string& device) : dir_(TempDir()) {
        Start("<Printer " + queue + ">\nDeviceURI socket://" + device + "\nState Idle\nAccepting Yes\nShared No\n</Printer>\n",
              false);
    }

    // What a driverless queue needs beside the scheduler: lpadmin, which
    // has the queue's PPD made from the printer's IPP attributes, lp, the
    // filters that turn a PDF into the raster the printer takes
    // (cups-filters, with Ghostscript) and the IPP backend.
    static constexpr const char* kDriverlessPrograms[] = {
        "/usr/sbin/lpadmin",
        "/usr/bin/lp",
        "/usr/lib/cups/filter/pdftopdf",
        "/usr/lib/cups/filter/gstoraster",
        "/usr/lib/cups/filter/rastertopwg",
        "/usr/lib/cups/backend/ipp",
        "/usr/bin/gs",
    };
    // The first of them that is missing ("" when all are there).
    static std::string MissingForDriverless() {
        for (const char* program : kDriverlessPrograms)
            if (access(program, X_OK) != 0) return program;
        return "";
    }
    struct Driverless {};
    // No queue; every program CUPS installed is the scheduler's to run.
    explicit PrintSpooler(Driverless) : dir_(TempDir()) { Start("", true); }

    ~PrintSpooler() {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    bool ok() const { return ready_; }
    // For CUPS_SERVER.
    std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }
    // What the scheduler said, for a failing test.
    std::string Log() const { return ReadFile(dir_ + "/log/error_log") + ReadFile(dir_ + "/log/stderr"); }

    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        ready_ = false;
    }

private:
    void Start(const std::string& printers, bool all_programs) {
        namespace fs = std::filesystem;
        port_ = FreeLoopbackPort();
        if (port_ <= 0) return;
        for (const char* sub : {"conf", "bin/backend", "bin/daemon", "bin/filter", "spool", "cache", "state", "log", "tmp"})
            fs::create_directories(dir_ + "/" + sub);
        // A scheduler run as root runs filter and backend as user lp, which
        // must reach them below this folder.
        chmod(dir_.c_str(), 0755);
        // Filters write their temporary files to TempDir, as user lp under
        // a scheduler run as root.
        chmod((dir_ + "/tmp").c_str(), 01777);
        if (!all_programs)
            for (const char* program : kPrograms)
                fs::create_symlink(std::string(kServerBin) + "/" + program, dir_ + "/bin/" + program);
        WriteFile(dir_ + "/conf/cupsd.conf",
                  "Listen 127.0.0.1:" + std::to_string(port_) +
                      "\n"
                      "Browsing No\n"
                      "BrowseLocalProtocols none\n"
                      "DefaultAuthType None\n"
                      "WebInterface No\n"
                      "LogLevel warn\n"
                      "MaxLogSize 0\n"
                      "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
                      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        WriteFile(dir_ + "/conf/cups-files.conf",
                  "ServerRoot " + dir_ + "/conf\nServerBin " + (all_programs ? std::string(kServerBin) : dir_ + "/bin") +
                      "\nDataDir /usr/share/cups\n" +
                      "RequestRoot " + dir_ + "/spool\nCacheDir " + dir_ + "/cache\nStateDir " + dir_ + "/state\n" +
                      "TempDir " + dir_ + "/tmp\nAccessLog " + dir_ + "/log/access_log\nErrorLog " + dir_ +
                      "/log/error_log\nPageLog " + dir_ + "/log/page_log\nPrintcap " + dir_ + "/printcap\n");
        WriteFile(dir_ + "/conf/printers.conf", printers);
        const std::string conf = dir_ + "/conf/cupsd.conf", files = dir_ + "/conf/cups-files.conf";
        const std::string out = dir_ + "/log/stderr";
        const char* argv[] = {kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
        // The scheduler ends with the test even when the test does not get
        // to stop it (a crash, or the time limit of ctest): it is told to
        // stop when the thread that started it ends. Between fork and exec
        // only async-signal-safe calls, as the test has threads of its own.
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(127);
            execve(kCupsd, const_cast<char**>(argv), environ);
            _exit(127);
        }
        if (pid_ > 0) ready_ = WaitUntilListening(10000);
    }

    bool WaitUntilListening(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;  // it ended: a configuration it did not take
                return false;
            }
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port_));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(fd);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string dir_;
    int port_ = -1;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace lqrxtest
