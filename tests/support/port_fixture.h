// Fixtures for the tests of the default port library: the library loaded
// directly, its switches put back before each test, a temporary folder, and
// standard error caught where a test reads the port library's reports.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "default_port.h"
#include "fixture.h"
#include "platform/port_library.h"

namespace lqrxtest {

class PortTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = DefaultPort();
        ASSERT_NE(port, nullptr) << dlerror();
        port->Close();
        port->ErrorDialogOff();
        port->ProcessDialogOff();
        port->SetTimeouts(0, 0, 0, 0, 500);
        port->SetSerial(5, 8, 0, 0, 0, 0, 0);
        // Never browse DNS-SD, and no printers of the machine's own files.
        setenv("LQRX_DNSSD", "0", 1);
        unsetenv("LQRX_NET_PRINTERS");
        setenv("LQRX_SYSTEM_PRINTERS", "/nonexistent/printers", 1);
        dir = TempDir();
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        unsetenv("LQRX_DEV_ROOT");
        unsetenv("LQRX_SYSFS_ROOT");
    }
    void TearDown() override {
        if (port) {
            port->Close();
            port->ErrorDialogOff();
            port->ProcessDialogOn();
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    int Write(const std::string& bytes, unsigned short label = 1) {
        return port->Write(label, static_cast<unsigned>(bytes.size()),
                           reinterpret_cast<const unsigned char*>(bytes.data()), 0);
    }
    std::string Read(unsigned room) {
        std::string buffer(room, '\0');
        int n = port->Read(reinterpret_cast<unsigned char*>(buffer.data()), room);
        buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return buffer;
    }

    const lqrx::port::Api* port = nullptr;
    std::string dir;
};

// Standard error into a file while it lives (in a folder of its own that
// goes with it).
class StderrCapture {
public:
    StderrCapture() : dir_(TempDir()), path_(dir_ + "/stderr") {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StderrCapture() {
        Restore();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string Text() {
        Restore();
        return ReadFile(path_);
    }

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::string dir_;
    std::string path_;
    int saved_ = -1;
};

// liblqrx loads the default port library instead of the recording one while
// this lives.
class UseDefaultPort {
public:
    UseDefaultPort() {
        const char* old = std::getenv("LQRX_PORT_LIBRARY");
        old_ = old ? old : "";
        setenv("LQRX_PORT_LIBRARY", LQRXPORT_PATH, 1);
        lqrx::port::testing::Forget();
    }
    ~UseDefaultPort() {
        if (const lqrx::port::Api* api = lqrx::port::IfLoaded()) api->Close();
        setenv("LQRX_PORT_LIBRARY", old_.c_str(), 1);
        lqrx::port::testing::Forget();
    }

private:
    std::string old_;
};

}  // namespace lqrxtest
