// The printer application's web interface: PAPPL's pages and ours read in a
// real browser (Debian's chromium, headless; skipped where it is missing),
// the test label's button pressed there through chromium's DevTools
// protocol, the preview's PNG fetched over HTTP and compared with the label
// lqrx-render draws for the same job, and the forms posted with and without
// the page's session token.
//
// LQRX_WEB_SCREENSHOT=FILE also writes a screenshot of the preview page to
// FILE (scripts/web-screenshot.sh makes the one in docs/).
#include <cups/cups.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <regex>

#include "app.h"
#include "app_fixture.h"

extern char** environ;

namespace {

using namespace apptest;

constexpr const char* kChromium = "/usr/bin/chromium";

// The first match of the expression's first group in text ("" when none).
std::string Find(const std::string& text, const std::string& expression) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(expression)) ? m[1].str() : "";
}

// Headless chromium with a fresh profile (profile.errors its standard
// error, out its standard output), in a process group of its own; with
// pipes, its DevTools protocol on descriptors 3 and 4. The pid, -1 when it
// did not start.
pid_t StartChromium(const std::string& profile, const std::vector<std::string>& more, const std::string& out,
                    int commands = -1, int answers = -1) {
    std::error_code ignored;
    std::filesystem::remove_all(profile, ignored);
    std::filesystem::create_directories(profile);
    std::vector<std::string> args{kChromium,
                                  "--headless",
                                  "--disable-gpu",
                                  "--disable-quic",
                                  "--no-first-run",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--user-data-dir=" + profile};
    if (geteuid() == 0) args.push_back("--no-sandbox");  // chromium's sandbox refuses root
    args.insert(args.end(), more.begin(), more.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (profile + ".errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (commands >= 0) {
        posix_spawn_file_actions_adddup2(&actions, commands, 3);
        posix_spawn_file_actions_adddup2(&actions, answers, 4);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, kChromium, &actions, &attr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return pid;
}

// Waits for it to end, at most until `end`; kills its group whatever
// happens (what it left behind too). Its exit status, -1 when it was killed.
int EndChromium(pid_t pid, std::chrono::steady_clock::time_point end) {
    int status = -1;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(20000);
    }
    kill(-pid, SIGKILL);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One run of chromium for a page, at most 30 seconds.
class Chromium {
public:
    explicit Chromium(const std::string& dir) : profile_(dir + "/chromium-profile") {}

    // What --dump-dom prints for the URL ("" when it fails).
    std::string Dom(const std::string& url) {
        const std::string out = profile_ + ".dom";
        return Run({"--dump-dom", url}, out) ? ReadAll(out) : "";
    }
    bool Screenshot(const std::string& url, const std::string& file) {
        return Run({"--screenshot=" + file, "--window-size=1000,1200", "--hide-scrollbars", url}, profile_ + ".out") &&
               std::filesystem::exists(file);
    }

private:
    bool Run(const std::vector<std::string>& more, const std::string& out) {
        const pid_t pid = StartChromium(profile_, more, out);
        if (pid < 0) return false;
        const int status = EndChromium(pid, std::chrono::steady_clock::now() + std::chrono::seconds(30));
        EXPECT_EQ(status, 0) << "chromium failed or ran for more than 30 s: " << ReadAll(profile_ + ".errors");
        return status == 0;
    }

    std::string profile_;
};

// Chromium driven through its DevTools protocol (JSON messages, each ended
// by a NUL byte, on a pipe): one page, whose scripts the test runs as a
// user's clicks. Every answer is waited for ten seconds at most; the whole
// browser lives at most a minute.
class Browser {
public:
    explicit Browser(const std::string& dir) : profile_(dir + "/devtools-profile") {
        int commands[2], answers[2];
        if (pipe2(commands, O_CLOEXEC) != 0) return;
        if (pipe2(answers, O_CLOEXEC) != 0) {
            close(commands[0]);
            close(commands[1]);
            return;
        }
        // Above 4, so that placing them on 3 and 4 clears close-on-exec.
        const int theirs_in = fcntl(commands[0], F_DUPFD_CLOEXEC, 10), theirs_out = fcntl(answers[1], F_DUPFD_CLOEXEC, 10);
        close(commands[0]);
        close(answers[1]);
        pid_ = StartChromium(profile_, {"--remote-debugging-pipe", "about:blank"}, profile_ + ".out", theirs_in, theirs_out);
        close(theirs_in);
        close(theirs_out);
        to_ = commands[1];
        from_ = answers[0];
        end_ = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    }
    ~Browser() {
        if (pid_ > 0) {
            if (!session_.empty()) Call("Browser.close", "{}", false);
            EndChromium(pid_, std::min(end_, std::chrono::steady_clock::now() + std::chrono::seconds(5)));
        }
        if (to_ >= 0) close(to_);
        if (from_ >= 0) close(from_);
    }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Opens a page at the URL and waits for it to load.
    bool Open(const std::string& url) {
        const std::string target = Find(Call("Target.createTarget", "{\"url\":\"" + url + "\"}", false),
                                        "\"targetId\":\"([^\"]+)\"");
        if (target.empty()) return false;
        session_ = Find(Call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}", false),
                        "\"sessionId\":\"([^\"]+)\"");
        // A new page is about:blank, complete, until the URL's document
        // takes its place.
        return !session_.empty() && WaitFor("location.href + ' ' + document.readyState", url + " complete");
    }
    // The value of a script in the page, as a string ("" on failure).
    std::string Evaluate(const std::string& script) {
        std::string quoted;
        for (char c : "String(" + script + ")") quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        const std::string answer = Call("Runtime.evaluate", "{\"expression\":\"" + quoted + "\"}", true);
        return Find(answer, "\"value\":\"((?:[^\"\\\\]|\\\\.)*)\"");
    }
    // Runs the script until its value is `want`, ten seconds at most; its
    // last value.
    bool WaitFor(const std::string& script, const std::string& want) {
        for (int i = 0; i < 200; ++i) {
            if (Evaluate(script) == want) return true;
            usleep(50000);
        }
        return false;
    }

private:
    // Sends a command and reads until its answer (events are skipped).
    std::string Call(const std::string& method, const std::string& params, bool in_page) {
        if (pid_ <= 0) return "";
        const int id = ++last_id_;
        std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
        if (in_page) message += ",\"sessionId\":\"" + session_ + "\"";
        message += "}";
        message.push_back('\0');
        if (write(to_, message.data(), message.size()) != ssize_t(message.size())) return "";
        const auto end = std::min(end_, std::chrono::steady_clock::now() + std::chrono::seconds(10));
        const std::string want = "{\"id\":" + std::to_string(id) + ",";
        for (;;) {
            for (std::size_t nul; (nul = buffer_.find('\0')) != std::string::npos;) {
                std::string answer = buffer_.substr(0, nul);
                buffer_.erase(0, nul + 1);
                if (answer.rfind(want, 0) == 0) return answer;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{from_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) {
                ADD_FAILURE() << method << ": no answer from chromium in time";
                return "";
            }
            char buf[65536];
            const ssize_t n = read(from_, buf, sizeof buf);
            if (n <= 0) return "";
            buffer_.append(buf, std::size_t(n));
        }
    }

    std::string profile_;
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    int last_id_ = 0;
    std::string session_, buffer_;
    std::chrono::steady_clock::time_point end_;
};

// What the server answered over HTTP.
struct Reply {
    http_status_t status = HTTP_STATUS_ERROR;
    std::string body;
};

// One request over HTTP to the server: its status and body, within ten
// seconds.
Reply Http(int port, const std::string& path, const std::string& form = "") {
    Reply reply;
    http_t* http = httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
    if (http == nullptr) return reply;
    httpSetTimeout(http, 10.0, nullptr, nullptr);
    httpClearFields(http);
    bool sent;
    if (form.empty()) {
        sent = httpGet(http, path.c_str()) == 0;
    } else {
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/x-www-form-urlencoded");
        httpSetLength(http, form.size());
        sent = httpPost(http, path.c_str()) == 0 && httpWrite2(http, form.data(), form.size()) == ssize_t(form.size());
    }
    if (sent) {
        http_status_t status;
        while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
        }
        reply.status = status;
        char buf[65536];
        ssize_t n;
        while ((n = httpRead2(http, buf, sizeof buf)) > 0) reply.body.append(buf, std::size_t(n));
    }
    httpClose(http);
    return reply;
}

// An attribute's value as the DOM serializes it, entities decoded (the
// HTTP client encodes the path as a browser does).
std::string AttributeValue(std::string s) {
    static const std::pair<const char*, const char*> kEntities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, text] : kEntities)
        for (std::size_t at; (at = s.find(entity)) != std::string::npos;) s.replace(at, std::strlen(entity), text);
    return s;
}

class WebPages : public PrinterApp {
protected:
    // Waits (ten seconds at most) until the printer's page shows its last
    // job and the printer idle again, and gives the page ("" when it does
    // not).
    std::string PageAfterJob(const std::string& printer_path) {
        for (int i = 0; i < 200; ++i) {
            const Reply page = Http(port_, printer_path + "/label");
            if (page.body.find("id=\"last-job\">Job") != std::string::npos &&
                page.body.find("id=\"printer-state\">idle<") != std::string::npos)
                return page.body;
            usleep(50000);
        }
        return "";
    }
    // The fields of the next label's summary, each "kind: data" (a box
    // without its data).
    std::vector<std::string> NextFields() {
        std::vector<std::string> fields;
        if (NextLabel().first.empty()) return {"(no label)"};
        for (std::string line = render_->Line(); !line.empty() && line != "stored objects:"; line = render_->Line()) {
            const std::string kind = Find(line, R"(^  \d+\. (.*?) \(type)");
            if (kind.empty()) continue;
            fields.push_back(kind == "box" ? kind : kind + ": " + line.substr(line.rfind(": ") + 2));
        }
        return fields;
    }
};

// The pages PAPPL gives and ours, as the browser builds them: the printer's
// name and state, its options, its jobs and the preview of its last job,
// whose picture is the label lqrx-render draws for the same job.
TEST_F(WebPages, TheBrowserShowsThePrinterItsOptionsAndThePreviewOfItsLastJob) {
    if (access(kChromium, X_OK) != 0) GTEST_SKIP() << kChromium << " is missing";
    // A printer whose lqrx-render draws the labels at their width, as the
    // preview does.
    std::filesystem::create_directory(dir_ + "/labels2");
    Tool render2({"--out", dir_ + "/labels2", "--width", std::to_string(kWidth), "--listen", "0", "--idle-timeout", "30"},
                 dir_ + "/render2-errors");
    const int render2_port = lqrxtest::ListenPort(render2);
    ASSERT_GT(render2_port, 0);
    const std::string name = "shipping";
    ASSERT_EQ(AddPrinter(name, "socket://127.0.0.1:" + std::to_string(render2_port)), 0) << Log();
    const std::string path = "/" + name;
    const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;

    ASSERT_TRUE(WritePng(dir_ + "/picture.png", TestPicture()));
    ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 2, "auto", name), 0) << ReadAll(dir_ + "/ipptool-errors");
    const std::string drawn = render2.Line();
    ASSERT_EQ(drawn.rfind(dir_ + "/labels2/label-", 0), 0u) << drawn << ReadAll(dir_ + "/render2-errors");
    ASSERT_NE(PageAfterJob("/" + name), "") << Log();

    Chromium chromium(dir_);
    struct Page {
        std::string path;
        std::vector<std::string> holds;
    };
    const Page pages[] = {
        {"/", {">shipping</a>", "shipping/icon-md.png\">Idle"}},
        {path + "/", {"Test Label</a>", "Print Test Page", ">Completed at"}},
        {path + "/media", {"value=\"gap\"", "value=\"mark\"", "value=\"continuous\"", "name=\"ready0-top-offset\"",
                           "name=\"ready0-left-offset\"", "value=\"oe_label-2x1_2x1in\" selected"}},
        {path + "/printing", {"name=\"print-darkness\"", "name=\"print-speed\"", "name=\"print-content-optimize\""}},
        {path + "/label",
         {"<td id=\"printer-name\">shipping</td>", "<td id=\"printer-state\">idle</td>",
          "value=\"Print test label\"", "name=\"session\"", " 1 label.</p>", "label 1, 2 copies",
          "<option value=\"tear-off\" selected=\"\">", "<option value=\"50\" selected=\"\">50%</option>"}},
    };
    std::string preview;
    for (const Page& page : pages) {
        SCOPED_TRACE(page.path);
        const std::string dom = chromium.Dom("http://127.0.0.1:" + std::to_string(port_) + page.path);
        ASSERT_NE(dom, "");
        for (const std::string& text : page.holds) EXPECT_NE(dom.find(text), std::string::npos) << text << "\n" << dom;
        if (page.path == path + "/label") preview = dom;
    }

    // The preview's picture, fetched as the page names it.
    const std::string src = AttributeValue(Find(preview, R"(<img class="preview" id="preview-1" src="([^"]+)\")"));
    ASSERT_NE(src, "") << preview;
    ASSERT_EQ(src.rfind("/" + name + "/label.png?", 0), 0u) << src;
    const Reply png = Http(port_, src);
    ASSERT_EQ(png.status, HTTP_STATUS_OK) << src;
    Gray shown_label, label;
    ASSERT_TRUE(DecodePng(png.body, shown_label));
    ASSERT_TRUE(ReadPng(drawn, label));
    ASSERT_EQ(std::make_pair(shown_label.width, shown_label.height), std::make_pair(label.width, label.height));
    EXPECT_EQ(Differences(shown_label, label), "");
    // The label that was printed: the picture, reduced to one bit.
    EXPECT_EQ(Differences(shown_label, TestPicture()), "");

    // The picture for the README: the page after a test label.
    if (const char* file = std::getenv("LQRX_WEB_SCREENSHOT")) {
        const std::string session = Find(preview, R"re(name="session" value="([0-9a-f]+)")re");
        ASSERT_NE(Http(port_, path, "session=" + session + "&action=print-test-page").body.find("Test page printed."),
                  std::string::npos);
        ASSERT_NE(render2.Line(), "");
        for (int i = 0; i < 200 && PageAfterJob(path).find("id=\"last-job\">Job 2,") == std::string::npos; ++i)
            usleep(50000);
        EXPECT_TRUE(chromium.Screenshot(url + "/label", file)) << file;
    }
}

// The button as a user presses it in the browser: the label prints, PAPPL's
// page says so, and the printer's page then shows the label's picture,
// which the browser decodes.
TEST_F(WebPages, PressingPrintTestLabelInTheBrowserPrintsAndPreviewsIt) {
    if (access(kChromium, X_OK) != 0) GTEST_SKIP() << kChromium << " is missing";
    Browser browser(dir_);
    const std::string page = "http://127.0.0.1:" + std::to_string(port_) + "/lab/label";
    ASSERT_TRUE(browser.Open(page));
    EXPECT_EQ(browser.Evaluate("document.getElementById('last-job').textContent"),
              "No job has been printed since the server started.");
    EXPECT_EQ(browser.Evaluate("document.getElementById('print-test-label').click()"), "undefined");
    const std::vector<std::string> want{"box", "text: \"LQRX test label\"", "text: \"lab, LQRX 203 dpi direct thermal\"",
                                        "Code 128: \"LQRX-TEST\""};
    EXPECT_EQ(NextFields(), want);
    EXPECT_TRUE(browser.WaitFor("document.querySelector('.banner') && document.querySelector('.banner').textContent",
                                "Test page printed."))
        << browser.Evaluate("document.body.innerText");
    ASSERT_NE(PageAfterJob("/lab"), "") << Log();
    ASSERT_TRUE(browser.Open(page));
    // The 2 x 1 inch label at 203 dpi, as the browser decoded it.
    EXPECT_TRUE(browser.WaitFor("(() => { const i = document.getElementById('preview-1');"
                                " return i && i.complete ? i.naturalWidth + 'x' + i.naturalHeight : 'loading'; })()",
                                std::to_string(kWidth) + "x" + std::to_string(kHeight)))
        << browser.Evaluate("document.body.innerHTML");
}

// A job of many labels: the page draws the first eight, each the label
// lqrx-render drew for its page, in order.
TEST_F(WebPages, TheFirstEightLabelsOfAJobAreShownInOrder) {
    std::vector<Gray> pages;
    for (int k = 0; k < 9; ++k) {
        Gray page{kWidth, kHeight, std::vector<unsigned char>(std::size_t(kWidth) * kHeight, 255)};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 40 * k; x < 40 * k + 20; ++x) page.pixels[std::size_t(y) * kWidth + x] = 0;
        pages.push_back(page);
    }
    ASSERT_TRUE(WritePwgRaster(dir_ + "/pages.pwg", pages));
    ASSERT_EQ(Print(dir_ + "/pages.pwg", "image/pwg-raster", 1), 0) << ReadAll(dir_ + "/ipptool-errors");
    std::vector<std::string> drawn;
    for (int k = 0; k < 9; ++k) drawn.push_back(NextLabel().first);
    ASSERT_NE(drawn.back(), "") << Log();
    const std::string page = PageAfterJob("/lab");
    ASSERT_NE(page, "") << Log();
    EXPECT_NE(page.find(" 9 labels (the first 8 drawn).</p>"), std::string::npos) << page;
    const std::string job = Find(page, R"(id="last-job">Job (\d+),)");
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        const std::string src = "/lab/label.png?job=" + job + "&amp;label=" + std::to_string(k);
        EXPECT_EQ(page.find("id=\"preview-" + std::to_string(k) + "\" src=\"" + src + "\"") != std::string::npos, k <= 8);
        const Reply png = Http(port_, AttributeValue(src));
        ASSERT_EQ(png.status, HTTP_STATUS_OK);
        Gray shown, label;
        ASSERT_TRUE(DecodePng(png.body, shown));
        ASSERT_TRUE(ReadPng(drawn[std::size_t(k - 1)], label));
        // lqrx-render draws four inches wide, the preview the label's two.
        EXPECT_EQ(shown.width, kWidth);
        EXPECT_EQ(Differences(label, shown), "");
        EXPECT_EQ(Differences(shown, pages[std::size_t(k - 1)]), "");
    }
    EXPECT_EQ(Http(port_, "/lab/label.png?label=10").status, HTTP_STATUS_NOT_FOUND);
}

// Every resolution: the preview draws a job as lqrx-render does at the
// resolution it draws (203 or 300 dpi; a 600 dpi printer's at 300) on the
// loaded label's width in the printer's dots.
TEST_F(WebPages, ThePreviewDrawsEveryResolutionAsLqrxRenderDoes) {
    struct Case {
        const char* driver;
        int dpi;    // lqrx-render's
        int width;  // the 2 x 1 inch label's, in the printer's dots
    };
    const Case cases[] = {{"lqrx_203dpi_dt", 203, 406}, {"lqrx_300dpi_tt", 300, 600}, {"lqrx_600dpi_dt", 300, 1200}};
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", TestPicture()));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        const std::string name = "res" + std::to_string(++n), out = dir_ + "/labels-" + name;
        std::filesystem::create_directory(out);
        Tool render({"--out", out, "--dpi", std::to_string(c.dpi), "--width", std::to_string(c.width), "--listen", "0"},
                    dir_ + "/render-" + name + "-errors");
        const int render_port = lqrxtest::ListenPort(render);
        ASSERT_GT(render_port, 0);
        ASSERT_EQ(AddPrinter(name, "socket://127.0.0.1:" + std::to_string(render_port), c.driver), 0) << Log();
        ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 1, "auto", name), 0) << ReadAll(dir_ + "/ipptool-errors");
        const std::string drawn = render.Line();
        ASSERT_EQ(drawn.rfind(out + "/label-", 0), 0u) << drawn;
        ASSERT_NE(PageAfterJob("/" + name), "") << Log();
        const Reply png = Http(port_, "/" + name + "/label.png");
        ASSERT_EQ(png.status, HTTP_STATUS_OK);
        Gray shown, label;
        ASSERT_TRUE(DecodePng(png.body, shown));
        ASSERT_TRUE(ReadPng(drawn, label));
        ASSERT_EQ(std::make_pair(shown.width, shown.height), std::make_pair(label.width, label.height));
        EXPECT_EQ(Differences(shown, label), "");
    }
}

// A name with markup in it stays text on the page, the preview's address too.
TEST_F(WebPages, ThePrintersNameIsEscaped) {
    ASSERT_EQ(AddPrinter("\"x<i>&y\"", "socket://127.0.0.1:" + std::to_string(render_port_)), 0) << Log();
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", TestPicture()));
    ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 1, "auto", "x%3Ci%3E%26y"), 0) << ReadAll(dir_ + "/ipptool-errors");
    ASSERT_NE(NextLabel().first, "") << Log();
    const std::string page = PageAfterJob("/x<i>&y");
    ASSERT_NE(page, "") << Log();
    EXPECT_EQ(page.find("<i>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td id=\"printer-name\">x&lt;i>&amp;y</td>"), std::string::npos) << page;
    EXPECT_NE(page.find(" src=\"/x&lt;i>&amp;y/label.png?job=1&amp;label=1\""), std::string::npos) << page;
    EXPECT_EQ(Http(port_, "/x<i>&y/label.png?job=1&label=1").status, HTTP_STATUS_OK);
}

// Pictures of a job other than the last, of a label it lacks, or of a
// printer that has printed nothing are not there.
TEST_F(WebPages, ThePreviewServesOnlyTheLastJobsLabels) {
    EXPECT_EQ(Http(port_, "/lab/label.png").status, HTTP_STATUS_NOT_FOUND);
    EXPECT_NE(Http(port_, "/lab/label").body.find("No job has been printed"), std::string::npos);
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", TestPicture()));
    ASSERT_EQ(PrintPng(dir_ + "/picture.png", 1), 0);
    ASSERT_NE(NextLabel().first, "") << Log();
    const std::string page = PageAfterJob("/lab");
    const std::string job = Find(page, R"(id="last-job">Job (\d+),)");
    ASSERT_NE(job, "") << page;
    struct Case {
        std::string query;
        http_status_t status;
    };
    const Case cases[] = {
        {"", HTTP_STATUS_OK},
        {"?job=" + job + "&label=1", HTTP_STATUS_OK},
        {"?label=2", HTTP_STATUS_NOT_FOUND},
        {"?label=0", HTTP_STATUS_NOT_FOUND},
        {"?label=x", HTTP_STATUS_NOT_FOUND},
        {"?label=99999999999999999999", HTTP_STATUS_NOT_FOUND},
        {"?job=" + std::to_string(std::stoi(job) + 1), HTTP_STATUS_NOT_FOUND},
    };
    for (const Case& c : cases) EXPECT_EQ(Http(port_, "/lab/label.png" + c.query).status, c.status) << c.query;
    EXPECT_EQ(Http(port_, "/nosuchprinter/label").status, HTTP_STATUS_NOT_FOUND);
}

// The button posts the page's session token to PAPPL's printer page, which
// prints a label of the library's calls through the job path; a form
// without the token prints nothing.
TEST_F(WebPages, TheTestLabelButtonPrintsALabelOfTextABarcodeAndABox) {
    const Reply page = Http(port_, "/lab/label");
    ASSERT_EQ(page.status, HTTP_STATUS_OK);
    const std::string form = Find(page.body, R"re(<form action="([^"]+)"[^>]*>\s*<input type="hidden" name="session" value="[0-9a-f]+">\s*<input type="hidden" name="action" value="print-test-page">)re");
    const std::string session = Find(page.body, R"re(name="session" value="([0-9a-f]+)")re");
    ASSERT_EQ(form, "/lab") << page.body;
    ASSERT_NE(session, "");

    const Reply refused = Http(port_, form, "session=0123&action=print-test-page");
    EXPECT_NE(refused.body.find("Invalid form submission."), std::string::npos) << refused.body;
    const Reply printed = Http(port_, form, "session=" + session + "&action=print-test-page");
    EXPECT_NE(printed.body.find("Test page printed."), std::string::npos) << printed.body;
    const std::vector<std::string> want{"box", "text: \"LQRX test label\"", "text: \"lab, LQRX 203 dpi direct thermal\"",
                                        "Code 128: \"LQRX-TEST\""};
    EXPECT_EQ(NextFields(), want);
    // The one label the refused form did not print: the preview is of the
    // test label's job, which is the server's first.
    const std::string after = PageAfterJob("/lab");
    EXPECT_NE(after.find("id=\"last-job\">Job 1,"), std::string::npos) << after;
    EXPECT_NE(after.find(" 1 label.</p>"), std::string::npos) << after;
}

// The label settings PAPPL's pages leave out, on ours: a form with the
// page's session token changes them, and the next label is printed so;
// without the token, or with a value the printer does not offer, nothing
// changes.
TEST_F(WebPages, TheLabelSettingsFormSetsTheLabelModeAndThePrintersDarkness) {
    const Reply page = Http(port_, "/lab/label");
    const std::string session = Find(page.body, R"re(name="session" value="([0-9a-f]+)")re");
    ASSERT_NE(session, "") << page.body;
    EXPECT_NE(page.body.find("<option value=\"tear-off\" selected>"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("<option value=\"50\" selected>"), std::string::npos) << page.body;
    struct Case {
        std::string form;
        std::string says;
    };
    const Case cases[] = {
        {"session=0123&label-mode-configured=cutter&printer-darkness-configured=70", "Invalid form submission."},
        {"label-mode-configured=cutter&printer-darkness-configured=70", "Invalid form submission."},
        {"session=" + session + "&label-mode-configured=rewind&printer-darkness-configured=70",
         "This label mode is not offered."},
        {"session=" + session + "&printer-darkness-configured=70", "This label mode is not offered."},
        {"session=" + session + "&label-mode-configured=cutter&printer-darkness-configured=101",
         "This darkness is not offered."},
        {"session=" + session + "&label-mode-configured=cutter&printer-darkness-configured=72",
         "This darkness is not offered."},
        {"session=" + session + "&label-mode-configured=cutter&printer-darkness-configured=7x",
         "This darkness is not offered."},
        {"session=" + session + "&label-mode-configured=cutter", "This darkness is not offered."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const Reply refused = Http(port_, "/lab/label", c.form);
        EXPECT_NE(refused.body.find("<div class=\"banner\">" + c.says + "</div>"), std::string::npos) << refused.body;
        EXPECT_NE(refused.body.find("<option value=\"tear-off\" selected>"), std::string::npos);
        EXPECT_NE(refused.body.find("<option value=\"50\" selected>"), std::string::npos);
    }
    const Reply saved =
        Http(port_, "/lab/label", "session=" + session + "&label-mode-configured=cutter&printer-darkness-configured=70");
    EXPECT_NE(saved.body.find("<div class=\"banner\">Changes saved.</div>"), std::string::npos) << saved.body;
    EXPECT_NE(saved.body.find("<option value=\"cutter\" selected>"), std::string::npos) << saved.body;
    EXPECT_NE(saved.body.find("<option value=\"70\" selected>"), std::string::npos) << saved.body;
    // 70 of 100 is heat 14 of 20; the cutter cuts after every label.
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", TestPicture()));
    ASSERT_EQ(PrintPng(dir_ + "/picture.png", 1), 0);
    const std::string settings = NextSettings();
    EXPECT_NE(settings.find(", darkness 14,"), std::string::npos) << settings;
    EXPECT_NE(settings.find(", cut every 1"), std::string::npos) << settings;
    // The test label too: it is printed with the printer's settings.
    ASSERT_NE(Http(port_, "/lab", "session=" + session + "&action=print-test-page").body.find("Test page printed."),
              std::string::npos);
    const std::string test_label = NextSettings();
    EXPECT_NE(test_label.find(", darkness 14,"), std::string::npos) << test_label;
    EXPECT_NE(test_label.find(", cut every 1"), std::string::npos) << test_label;
    EXPECT_NE(test_label.find(", sensor e"), std::string::npos) << test_label;
}

// A deleted printer's page is gone, and a printer made again under its name
// shows none of the old one's jobs.
TEST_F(WebPages, ADeletedPrintersPageAndLastJobGoWithIt) {
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", TestPicture()));
    ASSERT_EQ(PrintPng(dir_ + "/picture.png", 1), 0);
    ASSERT_NE(NextLabel().first, "") << Log();
    ASSERT_NE(PageAfterJob("/lab"), "") << Log();
    ASSERT_EQ(Ipp("system", "delete-printer.test",
                  "{\n OPERATION Delete-Printer\n GROUP operation-attributes-tag\n"
                  " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                  " ATTR uri system-uri $uri\n ATTR name requesting-user-name test\n ATTR integer printer-id 1\n"
                  " STATUS successful-ok\n}\n"),
              0)
        << Log();
    EXPECT_EQ(Http(port_, "/lab/label").status, HTTP_STATUS_NOT_FOUND);
    EXPECT_EQ(Http(port_, "/lab/label.png").status, HTTP_STATUS_NOT_FOUND);
    ASSERT_EQ(AddPrinter("lab", "socket://127.0.0.1:" + std::to_string(render_port_)), 0) << Log();
    const Reply page = Http(port_, "/lab/label");
    EXPECT_EQ(page.status, HTTP_STATUS_OK);
    EXPECT_NE(page.body.find("No job has been printed since the server started."), std::string::npos) << page.body;
    EXPECT_EQ(Http(port_, "/lab/label.png").status, HTTP_STATUS_NOT_FOUND);
}

// The printers a restarted server loads from its state have their pages
// too; the last job, kept in memory only, is gone.
TEST_F(WebPages, ThePrintersOfTheSavedStateHaveTheirPages) {
    ASSERT_TRUE(WritePng(dir_ + "/picture.png", TestPicture()));
    ASSERT_EQ(PrintPng(dir_ + "/picture.png", 1), 0);
    ASSERT_NE(NextLabel().first, "") << Log();
    ASSERT_NE(PageAfterJob("/lab"), "") << Log();
    server_->Signal(SIGTERM);
    ASSERT_EQ(server_->Wait(), 0) << ReadAll(dir_ + "/server-errors");
    server_ = std::make_unique<Tool>(std::vector<std::string>{"server"}, dir_ + "/server-errors", LQRX_PRINTER_APP_PATH);
    Reply page;
    for (int i = 0; i < 200 && page.status != HTTP_STATUS_OK; ++i) {
        page = Http(port_, "/lab/label");
        if (page.status != HTTP_STATUS_OK) usleep(50000);
    }
    ASSERT_EQ(page.status, HTTP_STATUS_OK) << Log();
    EXPECT_NE(page.body.find("<td id=\"printer-name\">lab</td>"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("No job has been printed since the server started."), std::string::npos) << page.body;
}

// A job up to the bound is kept for the preview; a longer one keeps only
// its length, and its page says so.
TEST_F(WebPages, AJobLongerThanTheBoundIsNotKept) {
    Sink sink;
    ASSERT_EQ(AddPrinter("sink", "socket://127.0.0.1:" + std::to_string(sink.port())), 0) << Log();
    struct Case {
        std::size_t bytes;
        std::string says;
    };
    const Case cases[] = {
        {lqrxapp::kMaxKeptJob, " 0 labels; the virtual printer did not understand everything"},
        {lqrxapp::kMaxKeptJob + 1, "bytes, more than the " + std::to_string(lqrxapp::kMaxKeptJob) + " a preview keeps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        {
            std::ofstream(dir_ + "/raw.lqrx", std::ios::binary) << std::string(c.bytes, 'x');
        }
        ASSERT_EQ(Print(dir_ + "/raw.lqrx", "application/vnd.lqrx", 1, "auto", "sink"), 0);
        EXPECT_EQ(sink.Receive().size(), c.bytes);
        const std::string page = PageAfterJob("/sink");
        EXPECT_NE(page.find(std::to_string(c.bytes) + " bytes"), std::string::npos) << page;
        EXPECT_NE(page.find(c.says), std::string::npos) << page;
        EXPECT_EQ(Http(port_, "/sink/label.png").status, HTTP_STATUS_NOT_FOUND);
    }
}

}  // namespace
