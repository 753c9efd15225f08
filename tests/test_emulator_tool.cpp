// lqrx-render as a program: a stream from a file or standard input, from a
// loopback network connection and from a FIFO becomes one PNG per label.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../tools/render_options.h"
#include "emulator_streams.h"
#include "fixture.h"
#include "render_tool.h"

namespace {

using namespace emutest;
using lqrxtest::PngSize;
using lqrxtest::Tool;

// Gives each test a directory of its own, so that label-0001.png and the errors file of one test
// can't be taken for those of another.
class EmulatorTool : public ::testing::Test {
protected:
    void SetUp() override { dir = lqrxtest::TempDir(); }
    void TearDown() override {
        // With an error code remove_all reports a failure here and does not throw, so a directory
        // that can't be removed doesn't fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // Two labels, the second printed in three copies.
    static std::string Stream() {
        return Download("LOGO", Pcx(16, 8, [](int x, int y) { return (x + y) % 2 == 0; })) +
               Label({"1Y1100000100010LOGO"}) + "\x02KW0200\r\n" + Label({"1X1100000000000l00500005"}, 3);
    }
    std::string dir;
};

TEST_F(EmulatorTool, AFileBecomesOnePictureACopyAtTheChosenResolution) {
    const std::string file = dir + "/job.lqrx";
    lqrxtest::WriteFile(file, Stream());
    Tool tool({"--out", dir + "/out", "--dpi", "300", file});
    ASSERT_TRUE(tool.started());
    // The tool prints the path of each picture on a line of its own, in order, and makes the
    // output directory if it is missing. The three zeros in the name fit numbers of one digit
    // only.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(tool.Line(), dir + "/out/label-000" + std::to_string(i) + ".png");
    EXPECT_EQ(tool.Wait(), 0);
    EXPECT_EQ(PngSize(dir + "/out/label-0001.png"), std::make_pair(1200, 300));
    // 600 dots at 300 dpi are 2 inches, which is the 200 of KW0200 in hundredths of an inch. The
    // first label came before that command and is 300 dots high.
    EXPECT_EQ(PngSize(dir + "/out/label-0004.png"), std::make_pair(1200, 600));
    // The numbers run on across labels and copies, so a fifth file would mean a copy too many.
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/label-0005.png"));
}

TEST_F(EmulatorTool, ThePictureSaysWhatItShowsOnlyApproximately) {
    const std::string file = dir + "/text.lqrx";
    lqrxtest::WriteFile(file, Label({"121100000100010RESIDENT"}));
    Tool tool({"--out", dir, file});
    EXPECT_EQ(tool.Line(), dir + "/label-0001.png");
    EXPECT_EQ(tool.Wait(), 0);
    const std::string png = lqrxtest::ReadFile(dir + "/label-0001.png");
    // The length is given because a zero byte parts the keyword from the text: 11 characters, the
    // zero and 48 more make 60. A tEXt chunk is not compressed, so the words can be looked for in
    // the raw file.
    EXPECT_NE(png.find(std::string("tEXtComment\0resident font 2 approximated by a monospace face", 60)),
              std::string::npos);
}

// The name "-" stands for standard input. The second argument of Tool names the file that takes
// standard error, which keeps messages apart from the lines on standard output.
TEST_F(EmulatorTool, StandardInputWithSummaries) {
    Tool tool({"--out", dir, "--summary", "-"}, dir + "/errors");
    ASSERT_TRUE(tool.started());
    const std::string stream = Stream();
    tool.Write(stream + "\x02Zz\r\n");
    // The tool reads until its input ends, so without this Wait would not return.
    tool.CloseInput();
    EXPECT_EQ(tool.Line(), dir + "/label-0001.png");
    EXPECT_EQ(tool.Wait(), lqrxtest::kRenderNotUnderstood);
    // The bad command comes right after the good stream, so its offset is the length of that
    // stream. The labels before it are still drawn.
    EXPECT_EQ(lqrxtest::ReadFile(dir + "/errors"),
              "lqrx-render: offset " + std::to_string(stream.size()) + ": system command not understood: Zz\n");
    // The place comes from the record's head: 0010 is the row and 0010 the column. With --summary
    // the same kind of text goes to standard output and to a .txt file beside each picture.
    EXPECT_NE(tool.rest().find("graphic (type Y) at x 10 y 10"), std::string::npos) << tool.rest();
    // Picture 4 is the third copy of the second label, as the first label takes number 1.
    const std::string summary = lqrxtest::ReadFile(dir + "/label-0004.txt");
    EXPECT_NE(summary.find("copy 3 of 3"), std::string::npos) << summary;
    // The second label has no LOGO record, but its summary still names the graphic, since a label
    // holds all that was stored when it was made.
    EXPECT_NE(summary.find("graphic A LOGO: 16 x 8"), std::string::npos) << summary;
}

TEST_F(EmulatorTool, ALoopbackNetworkPrinter) {
    // A port alone listens on 127.0.0.1; 0 picks a free one.
    Tool tool({"--out", dir, "--listen", "0", "--once"});
    ASSERT_TRUE(tool.started());
    // With port 0 the system picks the number, so it has to be read from what the tool prints
    // before a connection can be made.
    const int port = lqrxtest::ListenPort(tool);
    ASSERT_GT(port, 0);
    const int fd = lqrxtest::ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    const std::string stream = Stream();
    // In two pieces, the first ending inside the picture.
    ASSERT_EQ(send(fd, stream.data(), 100, 0), 100);
    ASSERT_EQ(send(fd, stream.data() + 100, stream.size() - 100, 0), ssize_t(stream.size() - 100));
    // Closing the connection marks the end of the stream, and with --once also the end of the
    // tool's work.
    close(fd);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(tool.Line(), dir + "/label-000" + std::to_string(i) + ".png");
    EXPECT_EQ(tool.Wait(), 0);
}

TEST_F(EmulatorTool, OtherAddressesOnlyWhenAllowed) {
    Tool tool({"--out", dir, "--listen", "0.0.0.0:0", "--once"}, dir + "/errors");
    ASSERT_TRUE(tool.started());
    EXPECT_EQ(tool.Wait(), 1);
    EXPECT_EQ(tool.rest(), "");
    EXPECT_EQ(lqrxtest::ReadFile(dir + "/errors"),
              "lqrx-render: 0.0.0.0 is not a loopback address; give --allow-remote to listen there\n");
}

TEST_F(EmulatorTool, AFifo) {
    const std::string fifo = dir + "/printer";
    Tool tool({"--out", dir, "--fifo", fifo, "--once"});
    ASSERT_TRUE(tool.started());
    // The tool makes the FIFO itself. Waiting for this line matters: before it the path may not
    // exist yet, and stat and open below would fail.
    EXPECT_EQ(tool.Line(), "reading from " + fifo);
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Opening a FIFO for writing blocks until a reader has it open, so this also waits for the
    // tool.
    const int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string stream = Label({"1X1100000000000l00500005"});
    ASSERT_EQ(write(fd, stream.data(), stream.size()), ssize_t(stream.size()));
    // The tool sees the end of the stream when the last writer closes, and --once then lets it
    // finish.
    close(fd);
    EXPECT_EQ(tool.Line(), dir + "/label-0001.png");
    EXPECT_EQ(tool.Wait(), 0);
}

// Status 2 is for a command line that can't be used, 1 for a good one whose file can't be read.
// "300dpi" begins with a number the tool takes, so it proves that the whole value is checked.
TEST_F(EmulatorTool, RefusesWhatItCannotUse) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"--dpi", "150"}, 2},
        {{"--frobnicate"}, 2},
        {{"--out"}, 2},
        {{"--width", "wide"}, 2},
        {{"--width", "0"}, 2},
        {{"--max-copies", "0"}, 2},
        {{"--dpi", "300dpi"}, 2},
        {{"/nonexistent/stream"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(lqrxtest::ExitStatus(c.args), c.status);
    }
}

// When a stream is wrong in two ways the smaller status wins: not understood goes before ended
// inside. Bytes can all be understood and still give the status for not drawn, when there is no
// label or a limit leaves some out.
TEST_F(EmulatorTool, TheExitStatusSaysWhetherTheStreamWasUnderstood) {
    using namespace lqrxtest;
    const std::string label = Label({"1X1100000000000l00500005"});
    const std::string picture = Download("LOGO", Pcx(16, 8, [](int x, int y) { return (x + y) % 2 == 0; }));
    struct Case {
        const char* what;
        std::string stream;
        std::vector<std::string> args;
        int status;
    };
    // /dev/null is not a directory, so no path below it can be made, whatever rights the test runs
    // with.
    const Case cases[] = {
        {"every byte understood, every label drawn", picture + label + label, {}, kRenderDrawn},
        {"a system command not understood", label + "\x02Zz\r\n", {}, kRenderNotUnderstood},
        {"a label line not understood", Label({"Hxx", "1X1100000000000l00500005"}), {}, kRenderNotUnderstood},
        {"ended inside a label format", label + std::string(1, STX) + "L\r\n1X1100000000000l00500005\r\n", {},
         kRenderEndedInside},
        {"ended inside a picture", label + picture.substr(0, picture.size() - 10), {}, kRenderEndedInside},
        {"not understood and ended inside: the smaller", "\x02Zz\r\n" + label + std::string(1, STX) + "L\r\n", {},
         kRenderNotUnderstood},
        {"no bytes", "", {}, kRenderNotDrawn},
        {"settings but no label", "\x02KW0200\r\n", {}, kRenderNotDrawn},
        {"copies left out", Label({"1X1100000000000l00500005"}, 3), {"--max-copies", "2"}, kRenderNotDrawn},
        {"labels left out", label + label, {"--max-labels", "1"}, kRenderNotDrawn},
        {"a picture that cannot be written", label, {"--out", "/dev/null/out"}, kRenderFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir + "/stream";
        lqrxtest::WriteFile(file, c.stream);
        std::vector<std::string> args = {"--out", dir + "/out"};
        // The case's options go after the default --out, so that the /dev/null/out of the last
        // case replaces it.
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(file);
        Tool tool(args, dir + "/errors");
        ASSERT_TRUE(tool.started());
        EXPECT_EQ(tool.Wait(), c.status) << lqrxtest::ReadFile(dir + "/errors");
        // What was wrong is said on standard error; a clean stream says nothing.
        EXPECT_EQ(lqrxtest::ReadFile(dir + "/errors").empty(), c.status == kRenderDrawn || c.stream.empty() ||
                                                                   c.what == std::string("settings but no label"))
            << lqrxtest::ReadFile(dir + "/errors");
    }
}

// With --once the one connection gives the status, even when it is empty. A listener that goes on
// leaves empty connections out, so a probe between two good streams changes nothing, and with no
// connection at all the status is that of success.
TEST_F(EmulatorTool, AListenersStatusIsTheWorstOfItsStreams) {
    using namespace lqrxtest;
    struct Case {
        const char* what;
        std::vector<std::string> streams;  // one connection each, in turn
        bool once;                          // else stopped by SIGTERM once the labels are drawn
        int labels;
        int status;
        // Has a default, so only the case that needs it spells it out.
        bool last_open = false;  // the last connection is still open when stopped
    };
    const std::string label = Label({"1X1100000000000l00500005"});
    // A label format without its E line: it adds no picture, and its stream ends inside a record.
    const std::string cut = std::string(1, STX) + "L\r\n1X1100000000000l00500005\r\n";
    const Case cases[] = {
        {"--once: one good connection", {label}, true, 1, kRenderDrawn},
        {"--once: one connection not understood", {label + "\x02Zz\r\n"}, true, 1, kRenderNotUnderstood},
        {"--once: one empty connection", {""}, true, 0, kRenderNotDrawn},
        {"good connections and a probe that sends nothing", {label, "", label}, false, 2, kRenderDrawn},
        {"the worst of them", {label, label + cut, label + "\x02Zz\r\n", label}, false, 4, kRenderNotUnderstood},
        {"one ended inside a record", {label, label + cut}, false, 2, kRenderEndedInside},
        {"stopped before any connection", {}, false, 0, kRenderDrawn},
        {"stopped while a connection is inside a record", {label + cut}, false, 1, kRenderEndedInside, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--out", dir, "--listen", "0"};
        if (c.once) args.push_back("--once");
        Tool tool(args, dir + "/errors");
        ASSERT_TRUE(tool.started());
        const int port = lqrxtest::ListenPort(tool);
        ASSERT_GT(port, 0);
        int open_fd = -1;
        for (const std::string& stream : c.streams) {
            const int fd = lqrxtest::ConnectLoopback(port);
            ASSERT_GE(fd, 0);
            // An empty stream stands for a client that connects and closes without sending.
            if (!stream.empty()) {
                ASSERT_EQ(send(fd, stream.data(), stream.size(), 0), ssize_t(stream.size()));
            }
            if (c.last_open) {
                // Kept open until the tool has ended; closing it here would turn the case into an
                // ordinary end of stream.
                open_fd = fd;
            } else {
                close(fd);
            }
        }
        // Waiting for every picture before the signal keeps the case from depending on how fast
        // the tool reads.
        for (int i = 0; i < c.labels; ++i) EXPECT_NE(tool.Line(), "");
        if (!c.once) {
            // The labels are drawn; what is left of the connections is
            // read, and an open one ends where it is.
            tool.Signal(SIGTERM);
        }
        EXPECT_EQ(tool.Wait(), c.status) << lqrxtest::ReadFile(dir + "/errors");
        // Closed only after Wait, when the status is settled.
        if (open_fd >= 0) close(open_fd);
    }
}

// The parser's own table of options drives the test, so a new entry without help text or a manual
// entry fails here with no change to the test.
TEST_F(EmulatorTool, TheHelpAndTheManualPageNameEveryOptionTheParserTakes) {
    Tool help({"--help"});
    ASSERT_TRUE(help.started());
    EXPECT_EQ(help.Wait(), 0);
    const std::string usage = help.rest();
    const std::string manual = lqrxtest::ReadFile(std::string(LQRX_TEST_DATA) + "/../../tools/lqrx-render.1");
    ASSERT_FALSE(manual.empty());
    for (const lqrxrender::OptionEntry& option : lqrxrender::kOptions) {
        const std::string name = option.name;
        SCOPED_TRACE(name);
        // The help gives each option on a line of its own, indented by two spaces, with the name
        // of its value if it takes one.
        EXPECT_NE(usage.find("\n  " + name + (option.value ? " " + std::string(option.value) : "")), std::string::npos)
            << usage;
        std::string roff;  // the name as the manual page writes it
        // The page writes each hyphen of an option as \-, so --out is looked for as \-\-out.
        for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        // The macro depends on what follows the name: .B for the name alone, .BI or .BR when more
        // text comes after it in another face.
        const bool entry = manual.find(".TP\n.B " + roff) != std::string::npos ||
                           manual.find(".TP\n.BI " + roff + " ") != std::string::npos ||
                           manual.find(".TP\n.BR " + roff + " ") != std::string::npos;
        EXPECT_TRUE(entry) << "the manual page has no entry for " << roff;
        // The parser takes it (with a value it accepts) and goes on to the
        // next option.
        std::vector<std::string> args = {name};
        if (option.value) args.push_back(option.example);
        // --version ends the run with status 0 and no stream is needed, but it is reached only if
        // the option before it and its value were taken.
        args.push_back("--version");
        Tool tool(args, dir + "/errors");
        ASSERT_TRUE(tool.started());
        EXPECT_EQ(tool.Wait(), 0) << lqrxtest::ReadFile(dir + "/errors");
        EXPECT_EQ(lqrxtest::ReadFile(dir + "/errors"), "");
    }
    // The manual page documents every exit status the help gives.
    for (const char* status : {"0", "1", "2", "3", "4", "5"}) {
        // The line break and the spaces around the digit keep it from matching a number elsewhere
        // in the text.
        EXPECT_NE(usage.find("\n  " + std::string(status) + "  "), std::string::npos) << status;
        EXPECT_NE(manual.find(".B " + std::string(status) + "\n"), std::string::npos) << status;
    }
}

TEST_F(EmulatorTool, TheVersionIsTheProjects) {
    Tool tool({"--version"});
    ASSERT_TRUE(tool.started());
    EXPECT_EQ(tool.Wait(), 0);
    const std::string out = tool.rest();
    // rfind with position 0 looks only at the start of the text, so nothing may come before the
    // name.
    ASSERT_EQ(out.rfind("lqrx-render ", 0), 0u) << out;
    int major = -1, minor = -1, patch = -1;
    // sscanf returns how many numbers it read, so 3 means that all parts are there. The -1 values
    // stay in place for any part that is missing.
    EXPECT_EQ(std::sscanf(out.c_str(), "lqrx-render %d.%d.%d\n", &major, &minor, &patch), 3) << out;
    EXPECT_GE(major, 4);
}

// Cut to 16 bits, 65536 would become 0 and pick a free port, and 99999 would become 34463, so the
// tool would listen somewhere nobody asked for. The forms cover a port alone, an IPv4 address, an
// IPv6 address in brackets and an empty host.
TEST_F(EmulatorTool, AListenPortIsANumberAPortCanHold) {
    // Refused before anything listens, with the usage status: a port the
    // system would cut to 16 bits, a sign, a service name or nothing.
    const char* const bad[] = {"127.0.0.1:99999", "127.0.0.1:65536", ":-1", "127.0.0.1:", "127.0.0.1:http",
                               "[::1]:1x", "99999", "[::1]:123456"};
    for (const char* where : bad) {
        SCOPED_TRACE(where);
        Tool tool({"--out", dir, "--listen", where, "--once"}, dir + "/errors");
        ASSERT_TRUE(tool.started());
        EXPECT_EQ(tool.Wait(), 2);
        EXPECT_EQ(tool.rest(), "");
        const std::string errors = lqrxtest::ReadFile(dir + "/errors");
        // The message quotes the port as it was given, which differs from case to case, so only
        // the text before and after it is compared.
        EXPECT_EQ(errors.rfind("lqrx-render: --listen: the port \"", 0), 0u) << errors;
        EXPECT_NE(errors.find("\" is not a number from 0 to 65535\n"), std::string::npos) << errors;
    }
}

}  // namespace
