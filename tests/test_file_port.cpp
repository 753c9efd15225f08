// The default port library's file selection, called as liblqrx calls it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fixture.h"
#include "lqrx_port.h"

namespace {

// Loads the port library at run time and takes its four entry points by name, each typed from its
// declaration in the header. Members are initialised in the order they are declared, so handle has
// to stay first: the four dlsym calls read it.
struct PortLibrary {
    void* handle = dlopen(LQRXPORT_PATH, RTLD_NOW | RTLD_LOCAL);
    decltype(&::PortOpen) open = reinterpret_cast<decltype(&::PortOpen)>(dlsym(handle, "PortOpen"));
    decltype(&::PortWrite) write = reinterpret_cast<decltype(&::PortWrite)>(dlsym(handle, "PortWrite"));
    decltype(&::PortRead) read = reinterpret_cast<decltype(&::PortRead)>(dlsym(handle, "PortRead"));
    decltype(&::PortClose) close = reinterpret_cast<decltype(&::PortClose)>(dlsym(handle, "PortClose"));
    int Open(int selection, const char* name) { return open(selection, name, 0, 0, 0, 0, 0, 0, 0, 1); }
    int Write(const std::string& bytes) {
        // The length goes along separately, so a zero byte inside a record does not cut it short.
        return write(1, static_cast<unsigned>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0);
    }
};

class FilePort : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(port.handle, nullptr) << dlerror(); }
    void TearDown() override {
        // Runs after every test, including those that closed the port themselves, so a close with
        // nothing open has to be harmless.
        port.close();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    PortLibrary port;
    std::string dir = lqrxtest::TempDir();
};

TEST_F(FilePort, TruncatesAtOpenAndAppendsEveryWrite) {
    std::string path = dir + "/out.lqrx";
    // The old text shows the truncation: if the open kept it, the file would still hold it at the
    // end.
    lqrxtest::WriteFile(path, "old content");
    ASSERT_EQ(port.Open(0, path.c_str()), 0);
    EXPECT_EQ(port.Write("\x02L\r\n"), 4);
    EXPECT_EQ(port.Write("E\r\n"), 3);
    unsigned char answer[8];
    EXPECT_EQ(port.read(answer, sizeof answer), 0);  // a file never answers
    port.close();
    EXPECT_BYTES(lqrxtest::ReadFile(path), "\x02L\r\nE\r\n");
}

TEST_F(FilePort, DashIsStandardOutput) {
    ASSERT_EQ(port.Open(0, "-"), 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(port.Write("to stdout"), 9);
    port.close();  // standard output stays open
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to stdout");
    // A write of no bytes prints nothing, but on a closed descriptor it returns -1.
    EXPECT_NE(write(STDOUT_FILENO, "", 0), -1);
}

// What the application has already printed to standard output comes before
// the label, not after it.
TEST_F(FilePort, StandardOutputKeepsTheApplicationsOrder) {
    ASSERT_EQ(port.Open(0, "-"), 0);
    ::testing::internal::CaptureStdout();
    // This line can still sit in the stdio buffer when the port writes. The order holds only if
    // that buffer is emptied first.
    std::fputs("application line\n", stdout);
    EXPECT_EQ(port.Write("\x02L\r\n"), 4);
    std::fputs("after\n", stdout);
    EXPECT_BYTES(::testing::internal::GetCapturedStdout(), "application line\n\x02L\r\nafter\n");
}

TEST_F(FilePort, AReaderThatWentAwayIsAFailedWriteNotTheEndOfTheProgram) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With no reader left, a write to the pipe raises SIGPIPE, which by default ends the process.
    close(fds[0]);
    // Empties the buffer while descriptor 1 still leads to the real output; otherwise earlier test
    // output would go into the broken pipe.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    ASSERT_EQ(port.Open(0, "-"), 0);
    // The result is kept and checked only after standard output is restored, so that a failure
    // message can be seen.
    const int written = port.Write("\x02L\r\n");
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(written, 0);
}

TEST_F(FilePort, RefusalsOpenNothing) {
    struct Row {
        int selection;
        const char* name;
        int result;
    } rows[] = {
        /* 0 */ {0, nullptr, LQRX_PORT_NO_NAME},
        /* 1 */ {0, "", LQRX_PORT_NO_NAME},
        /* 2 */ {0, "/nonexistent-dir/out", LQRX_PORT_CANNOT_OPEN},
        /* 3 */ {7, "x", LQRX_PORT_BAD_SELECTION},
        /* 4 */ {-1, "x", LQRX_PORT_BAD_SELECTION},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(port.Open(row.selection, row.name), row.result) << row.selection;
        EXPECT_EQ(port.Write("x"), 0) << "nothing may be open";
    }
}

// A new open closes the port that was open.
TEST_F(FilePort, OpeningAgainClosesThePreviousPort) {
    std::string first = dir + "/first", second = dir + "/second";
    ASSERT_EQ(port.Open(0, first.c_str()), 0);
    port.Write("1");
    ASSERT_EQ(port.Open(0, second.c_str()), 0);
    // If the first port were still in use, "first" would hold "12" and "second" nothing.
    port.Write("2");
    port.close();
    EXPECT_EQ(lqrxtest::ReadFile(first), "1");
    EXPECT_EQ(lqrxtest::ReadFile(second), "2");
}

}  // namespace
