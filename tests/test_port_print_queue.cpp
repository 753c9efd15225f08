// Selection 12 of the default port library against a real CUPS scheduler
// (started privately on the loopback interface by the test) with a raw queue
// whose device is the printer emulator; and print queues that cannot be
// reached, which need no scheduler.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "lqrx_port.h"
#include "port_fixture.h"
#include "print_spooler.h"
#include "printer_emulator.h"

namespace {

using lqrxtest::PrinterEmulator;
using lqrxtest::PrintSpooler;
using Clock = std::chrono::steady_clock;

// The states of the jobs of a queue, oldest first.
std::vector<ipp_jstate_t> JobStates(const char* queue) {
    cupsSetServer(nullptr);
    cups_job_t* jobs = nullptr;
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    std::vector<ipp_jstate_t> states;
    for (int i = n - 1; i >= 0; --i) states.push_back(jobs[i].state);  // newest come first
    cupsFreeJobs(n, jobs);
    return states;
}

bool Finished(ipp_jstate_t state) { return state >= IPP_JSTATE_CANCELED; }

class PrintQueue : public lqrxtest::PortTest {
protected:
    void SetUp() override {
        PortTest::SetUp();
        if (!PrintSpooler::Installed()) GTEST_SKIP() << "the CUPS scheduler is not installed";
        ASSERT_TRUE(printer.ok());
        spooler = std::make_unique<PrintSpooler>("lqrx", printer.Address());
        ASSERT_TRUE(spooler->ok()) << spooler->Log();
        setenv("CUPS_SERVER", spooler->Server().c_str(), 1);
    }
    void TearDown() override {
        if (port) port->Close();
        spooler.reset();
        unsetenv("CUPS_SERVER");
        PortTest::TearDown();
    }
    // Waits (bounded) until every job of the queue has ended, and gives
    // their states.
    std::vector<ipp_jstate_t> EndedJobs() {
        std::vector<ipp_jstate_t> states;
        for (int i = 0; i < 300; ++i) {
            states = JobStates("lqrx");
            if (std::all_of(states.begin(), states.end(), Finished)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return states;
    }

    PrinterEmulator printer{{}};
    std::unique_ptr<PrintSpooler> spooler;
};

// Each write is a document of the one job; the close lets the job print.
TEST_F(PrintQueue, WritesGoIntoOneJobThatPrintsAtTheClose) {
    ASSERT_EQ(port->Open(12, "lqrx", 0, 0, 0, 0, 0, 0, 0, 1), 0);
    const std::string first = "\x02L\r\nD11\r\nE\r\n", second = "\x02L\r\nD23\r\nE\r\n";
    EXPECT_EQ(Write(first, 1), static_cast<int>(first.size()));
    EXPECT_EQ(Write(second, 2), static_cast<int>(second.size()));
    port->Close();
    EXPECT_EQ(EndedJobs(), std::vector<ipp_jstate_t>{IPP_JSTATE_COMPLETED}) << spooler->Log();
    EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return printer.BytesReceived() == first.size() + second.size(); },
                                           10000));
    EXPECT_BYTES(printer.Received(), first + second);
}

TEST_F(PrintQueue, AJobWithoutDocumentsIsCancelled) {
    ASSERT_EQ(port->Open(12, "lqrx", 0, 0, 0, 0, 0, 0, 0, 1), 0);
    port->Close();
    EXPECT_EQ(EndedJobs(), std::vector<ipp_jstate_t>{IPP_JSTATE_CANCELED}) << spooler->Log();
    EXPECT_EQ(printer.Accepted(), 0);
}

TEST_F(PrintQueue, AQueueTheSpoolerDoesNotHave) {
    port->ErrorDialogOn();
    lqrxtest::StderrCapture err;
    EXPECT_EQ(port->Open(12, "nosuch", 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_CANNOT_OPEN);
    const std::string text = err.Text();
    EXPECT_EQ(text.rfind("lqrxport: print queue nosuch: ", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(Write("x"), 0);
}

// A spooler that goes away during the job: the writes fail within their
// time-out, the close is safe, and SIGPIPE never reaches the application.
TEST_F(PrintQueue, TheSpoolerGoesAwayDuringTheJob) {
    signal(SIGPIPE, SIG_DFL);  // as an application that leaves it alone has it
    port->SetTimeouts(0, 0, 0, 0, 500);
    ASSERT_EQ(port->Open(12, "lqrx", 0, 0, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(Write("taken"), 5);
    // It goes away while a long document is on its way.
    std::thread stop([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        spooler->Stop();
    });
    auto start = Clock::now();
    EXPECT_EQ(Write(std::string(256 << 20, 'n')), 0);  // without SIGPIPE ending the test
    stop.join();
    EXPECT_EQ(Write("nor this"), 0);
    port->Close();
    struct sigaction now;
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);  // libcups did not change it for the application
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 3000);
}

// Through liblqrx: port type 6 opens the queue, a label is one document.
class PrintQueueJob : public lqrxtest::LqrxTest {
protected:
    lqrxtest::UseDefaultPort use_default;
};

TEST_F(PrintQueueJob, ALabelOnAPrintQueue) {
    if (!PrintSpooler::Installed()) GTEST_SKIP() << "the CUPS scheduler is not installed";
    PrinterEmulator printer({});
    PrintSpooler spooler("labels", printer.Address());
    ASSERT_TRUE(spooler.ok()) << spooler.Log();
    setenv("CUPS_SERVER", spooler.Server().c_str(), 1);
    ASSERT_EQ(K_CreatePort(6, 0, "labels"), 0);
    EXPECT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    K_ClosePrn();
    EXPECT_TRUE(PrinterEmulator::WaitUntil([&] { return printer.BytesReceived() == lqrxtest::kEmptyLabel.size(); },
                                           15000))
        << spooler.Log();
    EXPECT_BYTES(printer.Received(), lqrxtest::kEmptyLabel);
    unsetenv("CUPS_SERVER");
}

// Without a scheduler: names that are no queue, and a spooler address where
// nothing listens.
class PrintQueueNames : public lqrxtest::PortTest {};

TEST_F(PrintQueueNames, NamesAndSpoolersThatCannotBeUsed) {
    PrinterEmulator closed({});
    const std::string nowhere = "127.0.0.1:" + std::to_string(closed.port());
    closed.Refuse();
    setenv("CUPS_SERVER", nowhere.c_str(), 1);
    struct Row {
        const char* name;
        int result;
    } rows[] = {
        /* 0 */ {nullptr, LQRX_PORT_NO_NAME},
        /* 1 */ {"", LQRX_PORT_NO_NAME},
        /* 2 */ {"two words", LQRX_PORT_CANNOT_OPEN},
        /* 3 */ {"a/b", LQRX_PORT_CANNOT_OPEN},
        /* 4 */ {"q?x", LQRX_PORT_CANNOT_OPEN},
        /* 5 */ {"q#1", LQRX_PORT_CANNOT_OPEN},
        /* 6 */ {"lqrx", LQRX_PORT_CANNOT_OPEN},  // a fine name, but no spooler there
    };
    auto start = Clock::now();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name ? row.name : "(null)");
        EXPECT_EQ(port->Open(12, row.name, 0, 0, 0, 0, 0, 0, 0, 1), row.result);
        EXPECT_EQ(Write("x"), 0);
    }
    EXPECT_EQ(port->Open(12, std::string(128, 'q').c_str(), 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_CANNOT_OPEN);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 3000);
    unsetenv("CUPS_SERVER");
}

}  // namespace
