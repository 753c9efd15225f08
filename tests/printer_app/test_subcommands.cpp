// PAPPL's sub-commands against the test's server, which they find by the
// socket in the test's own folder (SNAP_COMMON): submit prints the label,
// and printers, jobs, options, status and shutdown answer. PAPPL 1.3's
// submit drops -n; -o copies=N is how its copies are asked for.
#include "app_fixture.h"

namespace {

using namespace apptest;

class SubCommands : public PrinterApp {
protected:
    // The sub-command's exit status and output, within twenty seconds. In a
    // sanitizer build its leaks are not looked for: PAPPL's client code, all
    // a sub-command runs, leaves its connection and options to the process's
    // end.
    std::pair<int, std::string> Run(const std::vector<std::string>& args) {
        const std::string out = dir_ + "/sub-command.out";
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string saved = asan != nullptr ? asan : "";
        setenv("ASAN_OPTIONS", (saved.empty() ? "detect_leaks=0" : saved + ":detect_leaks=0").c_str(), 1);
        const int rc = RunToFile(LQRX_PRINTER_APP_PATH, args, out, 20, dir_ + "/sub-command-errors");
        if (asan != nullptr) setenv("ASAN_OPTIONS", saved.c_str(), 1);
        else unsetenv("ASAN_OPTIONS");
        return {rc, ReadAll(out)};  // its errors stay in sub-command-errors
    }
};

TEST_F(SubCommands, SubmitPrintsAPngAsItsLabel) {
    const Gray picture = TestPicture();
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", picture));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/lqrx-printer-app.sock"));
    const auto [rc, out] = Run({"submit", "-d", "lab", dir_ + "/picture.png"});
    ASSERT_EQ(rc, 0) << out << Log();
    EXPECT_EQ(out, "lab-1\n");  // the printer and the job
    ASSERT_TRUE(NextLabelIs(picture, "label: copy 1 of 1"));
    // Copies are the label quantity here too.
    ASSERT_EQ(Run({"submit", "-d", "lab", "-o", "copies=2", dir_ + "/picture.png"}).first, 0);
    EXPECT_EQ(NextLabel().second, "label: copy 1 of 2");
    EXPECT_EQ(NextLabel().second, "label: copy 2 of 2");
}

TEST_F(SubCommands, PrintersJobsOptionsStatusAndShutdownAnswer) {
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", TestPicture()));
    ASSERT_EQ(Run({"submit", "-d", "lab", dir_ + "/picture.png"}).first, 0);
    ASSERT_NE(NextLabel().first, "");
    struct Case {
        std::vector<std::string> args;
        std::string starts;  // what the output begins with
        std::string holds;   // and holds
    } cases[] = {
        {{"printers"}, "lab\n", ""},
        {{"status"}, "Running, ", ""},
        {{"options", "-d", "lab"}, "Print job options:\n", "-o media=oe_label-2x1_2x1in (2x1in or 50x25mm) (default)\n"},
        {{"jobs", "-d", "lab", "-o", "which-jobs=completed"}, "1 completed ", "picture.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const auto [rc, out] = Run(c.args);
        EXPECT_EQ(rc, 0) << out;
        EXPECT_EQ(out.substr(0, c.starts.size()), c.starts) << out;
        EXPECT_NE(out.find(c.holds), std::string::npos) << out;
    }
    // shutdown: PAPPL answers at once and ends the server at the next turn
    // of its main loop, up to 30 seconds later (the fixture's SIGTERM ends
    // it sooner); its end is not waited for here.
    EXPECT_EQ(Run({"shutdown"}).first, 0) << Log();
}

}  // namespace
