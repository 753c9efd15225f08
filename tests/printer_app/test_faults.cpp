// Printers that are away: a job to a printer on the library's network port
// waits while nothing listens there, the printer shows "offline" over IPP,
// and the job completes, its label printed once, when lqrx-render comes on
// that port; a printer that drops the connection mid-label gets the label
// again, whole, once it is back; two printers print at once, and one that is
// away holds up no other.
#include "app_fixture.h"

namespace {

using namespace apptest;

class PrinterAway : public PrinterApp {
protected:
    // Printer name's device: the library's network port on port.
    void AddNetworkPrinter(const std::string& name, int port) {
        ASSERT_EQ(AddPrinter(name, "lqrx-tcp://127.0.0.1:" + std::to_string(port)), 0) << Log();
    }
    // The one label that lqrx-render draws into labels is picture, and the
    // label after it comes from the next job: nothing was printed twice.
    void ExpectOneLabel(Tool& render, const std::string& labels, const Gray& picture, const std::string& printer,
                        int next_job) {
        const auto [path, copy] = NextLabelOf(render, labels);
        ASSERT_EQ(path, labels + "/label-0001.png") << Log();
        EXPECT_EQ(copy, "label: copy 1 of 1");
        Gray label;
        ASSERT_TRUE(ReadPng(path, label));
        EXPECT_EQ(Differences(label, picture), "");
        ASSERT_EQ(WaitForJob(printer, next_job - 1, 9), 0) << Log();
        ASSERT_EQ(Print(dir_ + "/second.png", "image/png", 1, "auto", printer), 0);
        EXPECT_EQ(NextLabelOf(render, labels).first, labels + "/label-0002.png") << Log();
        EXPECT_EQ(WaitForJob(printer, next_job, 9), 0) << Log();
    }
    void SetUp() override {
        PrinterApp::SetUp();
        if (HasFatalFailure()) return;
        picture_ = TestPicture();
        ASSERT_TRUE(WritePng(dir_ + "/picture.png", picture_));
        Gray second = picture_;
        for (auto& v : second.pixels) v = 255 - v;
        ASSERT_TRUE(WritePng(dir_ + "/second.png", second));
    }
    Gray picture_;
};

TEST_F(PrinterAway, AJobWaitsOfflineUntilThePrinterComesAndPrintsOnce) {
    const int port = FreePort();
    ASSERT_GT(port, 0);
    AddNetworkPrinter("away", port);
    ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 1, "auto", "away"), 0) << ReadAll(dir_ + "/ipptool-errors");
    ASSERT_EQ(WaitForPrinter("away", "printer-state-reasons", "keyword", "offline"), 0) << Log();
    EXPECT_EQ(JobStateIs("away", 1, 5), 0) << "the job is neither done nor given up while it waits";
    const std::string labels = dir_ + "/away-labels";
    auto render = StartRender(labels, port, dir_ + "/away-errors");
    ASSERT_NE(render, nullptr);
    ExpectOneLabel(*render, labels, picture_, "away", 2);
    EXPECT_EQ(WaitForPrinter("away", "printer-state-reasons", "keyword", "none"), 0) << Log();
}

// A label the printer never finished (the connection dropped part way) is
// sent again whole on a new connection; labels it took whole are not.
TEST_F(PrinterAway, ALabelCutOffMidStreamIsSentAgainWholeOnce) {
    DroppingSink sink;
    ASSERT_GT(sink.port(), 0);
    AddNetworkPrinter("drops", sink.port());
    ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 1, "auto", "drops"), 0);
    const std::string part = sink.TakeAndDrop(1000);
    ASSERT_EQ(part.size(), 1000u) << Log();
    EXPECT_EQ(part.substr(0, 1), "\x02") << "the label's stream from its start";
    ASSERT_EQ(WaitForPrinter("drops", "printer-state-reasons", "keyword", "offline"), 0) << Log();
    const std::string labels = dir_ + "/drops-labels";
    auto render = StartRender(labels, sink.port(), dir_ + "/drops-errors");
    ASSERT_NE(render, nullptr);
    ExpectOneLabel(*render, labels, picture_, "drops", 2);
}

// A cancelled job waits no longer and prints nothing; an idle printer
// shows its return.
TEST_F(PrinterAway, AWaitingJobCanBeCancelled) {
    const int port = FreePort();
    AddNetworkPrinter("away", port);
    ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 1, "auto", "away"), 0);
    ASSERT_EQ(WaitForPrinter("away", "printer-state-reasons", "keyword", "offline"), 0) << Log();
    ASSERT_EQ(CancelJob("away", 1), 0) << Log();
    EXPECT_EQ(WaitForJob("away", 1, 7), 0) << Log();
    // The printer stays offline with no job to find out; asked for its
    // state, it is looked at and shows its return. The next job is the
    // first to reach it.
    EXPECT_EQ(JobStateIs("away", 1, 7), 0);
    const std::string labels = dir_ + "/away-labels";
    auto render = StartRender(labels, port, dir_ + "/away-errors");
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(WaitForPrinter("away", "printer-state-reasons", "keyword", "none"), 0) << Log();
    ASSERT_EQ(Print(dir_ + "/second.png", "image/png", 1, "auto", "away"), 0);
    const auto [path, copy] = NextLabelOf(*render, labels);
    ASSERT_EQ(path, labels + "/label-0001.png") << Log();
    Gray label, second;
    ASSERT_TRUE(ReadPng(path, label));
    ASSERT_TRUE(ReadPng(dir_ + "/second.png", second));
    EXPECT_EQ(Differences(label, second), "");
}

// Two printers, two lqrx-render: while one printer is away the other prints
// its labels, and each printer gets exactly its own (job ids are a
// printer's own).
TEST_F(PrinterAway, TwoPrintersPrintAtOnceAndOneAwayHoldsUpNoOther) {
    AddNetworkPrinter("near", render_port_);
    const int far_port = FreePort();
    AddNetworkPrinter("far", far_port);
    ASSERT_EQ(Print(dir_ + "/second.png", "image/png", 1, "auto", "far"), 0);  // far's job 1: waits
    ASSERT_EQ(WaitForPrinter("far", "printer-state-reasons", "keyword", "offline"), 0) << Log();
    ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 1, "auto", "near"), 0);  // near's job 1
    ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 2, "auto", "near"), 0);  // near's job 2
    const std::string near = dir_ + "/labels";
    for (const char* want : {"/label-0001.png", "/label-0002.png", "/label-0003.png"}) {
        const auto [path, copy] = NextLabelOf(*render_, near);
        ASSERT_EQ(path, near + want) << Log();
        Gray label;
        ASSERT_TRUE(ReadPng(path, label));
        EXPECT_EQ(Differences(label, picture_), "") << want;
    }
    EXPECT_EQ(WaitForJob("near", 2, 9), 0) << Log();
    EXPECT_EQ(JobStateIs("far", 1, 5), 0) << "the far printer's job still waits";
    // The far printer comes: its one label, and none of the near printer's.
    const std::string far = dir_ + "/far-labels";
    auto render = StartRender(far, far_port, dir_ + "/far-errors");
    ASSERT_NE(render, nullptr);
    Gray second;
    ASSERT_TRUE(ReadPng(dir_ + "/second.png", second));
    const auto [path, copy] = NextLabelOf(*render, far);
    ASSERT_EQ(path, far + "/label-0001.png") << Log();
    Gray label;
    ASSERT_TRUE(ReadPng(path, label));
    EXPECT_EQ(Differences(label, second), "");
    EXPECT_EQ(WaitForJob("far", 1, 9), 0) << Log();
    // Both at once now that both are there.
    ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 1, "auto", "far"), 0);
    ASSERT_EQ(Print(dir_ + "/second.png", "image/png", 1, "auto", "near"), 0);
    EXPECT_EQ(NextLabelOf(*render, far).first, far + "/label-0002.png") << Log();
    EXPECT_EQ(NextLabelOf(*render_, near).first, near + "/label-0004.png") << Log();
    EXPECT_EQ(WaitForJob("far", 2, 9), 0) << Log();
    EXPECT_EQ(WaitForJob("near", 3, 9), 0) << Log();
}

// A write the device refuses for good fails its job: a short raw document
// and a PNG to /dev/full (every write refused with "no space") through
// PAPPL's file device, where PAPPL's buffer held the short one, and through
// the library's file port, which waits for no printer, are aborted, never
// completed.
TEST_F(PrinterAway, AWriteRefusedForGoodAbortsTheJob) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    WriteText(dir_ + "/label.lqrx", "\x02L\r\nD11\r\n121100000100010short\r\nE\r\n");
    for (const char* uri : {"file:///dev/full", "lqrx-file:/dev/full"}) {
        SCOPED_TRACE(uri);
        const std::string printer = uri[0] == 'f' ? "pappl-file" : "library-file";
        ASSERT_EQ(AddPrinter(printer, uri), 0) << Log();
        ASSERT_EQ(Print(dir_ + "/label.lqrx", "application/vnd.lqrx", 1, "auto", printer), 0);
        EXPECT_EQ(WaitForJob(printer, 1, 8), 0) << Log();
        ASSERT_EQ(Print(dir_ + "/picture.png", "image/png", 1, "auto", printer), 0);
        EXPECT_EQ(WaitForJob(printer, 2, 8), 0) << Log();
    }
}

}  // namespace
