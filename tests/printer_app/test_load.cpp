// Many clients at once: four clients, each on a connection of its own,
// send a hundred Print-Jobs each through libcups's IPP calls while the
// others do. Every job's picture is its own (its number drawn as a row of
// squares), so the labels lqrx-render draws tell which job each one is:
// every job must come out exactly once, with exactly its copies, each
// client's jobs in the order it sent them, and the server must still serve
// afterwards.
#include <cups/cups.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "app_fixture.h"

namespace {

using namespace apptest;

constexpr int kClients = 4, kJobsPerClient = 100;
constexpr int kIdBits = 10;  // room for every job number, and one more
constexpr int kSquare = 24, kGap = 12, kTop = 60;

// Job n's picture: a frame, and n in binary as squares (black a one), most
// significant bit on the left.
Gray JobPicture(int n) {
    Gray picture{kWidth, kHeight, std::vector<unsigned char>(std::size_t(kWidth) * kHeight, 255)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool frame = x < 2 || y < 2 || x >= kWidth - 2 || y >= kHeight - 2;
            const int slot = (x - kGap) / (kSquare + kGap), in_slot = (x - kGap) % (kSquare + kGap);
            const bool square = x >= kGap && slot < kIdBits && in_slot < kSquare && y >= kTop && y < kTop + kSquare &&
                                ((n >> (kIdBits - 1 - slot)) & 1);
            if (frame || square) picture.pixels[std::size_t(y) * kWidth + x] = 0;
        }
    return picture;
}

// The job number a label shows (-1 when it shows none), read from the
// centres of the squares; the caller then compares the whole label.
int JobShown(const Gray& label) {
    if (label.width < kWidth || label.height < kHeight) return -1;
    int n = 0;
    for (int bit = 0; bit < kIdBits; ++bit)
        n = n << 1 | (label.at(kGap + bit * (kSquare + kGap) + kSquare / 2, kTop + kSquare / 2) < 128);
    return n;
}

int Copies(int n) { return n % 10 == 3 ? 3 : n % 10 == 7 ? 2 : 1; }

struct Sent {
    int job = 0;
    std::string error;  // what went wrong, "" when the job was accepted
};

// One client: jobs first to first + count - 1, one after another on one
// connection.
std::vector<Sent> Client(int port, int first, int count, const std::vector<std::string>& pngs) {
    std::vector<Sent> sent;
    http_t* http = httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
    if (http == nullptr) return {{-1, "no connection"}};
    httpSetTimeout(http, 20.0, nullptr, nullptr);
    const std::string uri = "ipp://127.0.0.1:" + std::to_string(port) + "/ipp/print/load";
    for (int n = first; n < first + count; ++n) {
        const std::string& png = pngs[std::size_t(n)];
        ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "load");
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, std::to_string(n).c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "image/png");
        ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", Copies(n));
        // The length is the whole body's: the request and the document.
        http_status_t status = cupsSendRequest(http, request, "/ipp/print/load", ippLength(request) + png.size());
        if (status == HTTP_STATUS_CONTINUE)
            status = cupsWriteRequestData(http, png.data(), png.size());
        ipp_t* response = status == HTTP_STATUS_CONTINUE ? cupsGetResponse(http, "/ipp/print/load") : nullptr;
        Sent s{n, ""};
        if (response == nullptr) s.error = "no answer (HTTP " + std::to_string(int(status)) + ")";
        else if (ippGetStatusCode(response) != IPP_STATUS_OK)
            s.error = std::string(ippErrorString(ippGetStatusCode(response))) + ": " + cupsLastErrorString();
        ippDelete(response);
        ippDelete(request);
        sent.push_back(s);
    }
    httpClose(http);
    return sent;
}

TEST_F(PrinterApp, FourClientsAtOnceGetEveryJobPrintedOnceWithItsCopies) {
    constexpr int kJobs = kClients * kJobsPerClient;
    // A printer whose lqrx-render serves one connection at a time, so that
    // its labels come in the order the printer got them (the server opens a
    // new connection for a job when the one before has closed, and two
    // connections served at once would interleave their labels).
    auto serial = std::make_unique<Tool>(std::vector<std::string>{"--out", dir_ + "/labels", "--summary", "--listen", "0",
                                                                  "--idle-timeout", "30", "--max-connections", "1"},
                                         dir_ + "/serial-render-errors");
    const int serial_port = lqrxtest::ListenPort(*serial);
    ASSERT_GT(serial_port, 0);
    ASSERT_EQ(AddPrinter("load", "socket://127.0.0.1:" + std::to_string(serial_port)), 0) << Log();
    render_.swap(serial);  // NextLabel reads this one's labels
    std::vector<std::string> pngs;
    for (int n = 0; n <= kJobs; ++n) {
        const std::string path = dir_ + "/job.png";
        ASSERT_TRUE(WritePng(path, JobPicture(n)));
        pngs.push_back(ReadAll(path));
    }
    std::vector<std::vector<Sent>> sent(kClients);
    {
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&, c] { sent[std::size_t(c)] = Client(port_, c * kJobsPerClient, kJobsPerClient, pngs); });
        for (auto& t : clients) t.join();
    }
    int wanted = 0;
    for (const auto& client : sent)
        for (const Sent& s : client) {
            EXPECT_EQ(s.error, "") << "job " << s.job;
            wanted += Copies(s.job);
        }
    ASSERT_FALSE(HasFailure()) << Log();

    // The labels, in the order they came: every job's copies one after
    // another, "copy 1 of N" to "copy N of N".
    std::map<int, int> printed;  // job: its labels
    std::vector<std::string> faults;
    int previous = -1, expected_copy = 1;
    std::vector<int> last_of_client(kClients, -1);  // each client's jobs print in the order it sent them
    for (int label = 0; label < wanted; ++label) {
        const auto [path, copy] = NextLabel();
        if (path.empty()) {
            faults.push_back(std::to_string(label) + " labels of " + std::to_string(wanted) + " came");
            break;
        }
        Gray picture;
        if (!ReadPng(path, picture)) {
            faults.push_back(path + ": not readable");
            continue;
        }
        const int n = JobShown(picture);
        if (n < 0 || n >= kJobs) {
            faults.push_back(path + ": shows no job");
            continue;
        }
        if (const std::string d = Differences(picture, JobPicture(n)); !d.empty())
            faults.push_back(path + " (job " + std::to_string(n) + "): " + d);
        if (n != previous && expected_copy != 1)
            faults.push_back("job " + std::to_string(previous) + " stopped before its copy " + std::to_string(expected_copy));
        if (n != previous) {
            expected_copy = 1;
            int& last = last_of_client[std::size_t(n / kJobsPerClient)];
            if (n < last) faults.push_back("job " + std::to_string(n) + " came after job " + std::to_string(last));
            last = std::max(last, n);
        }
        const std::string want = "label: copy " + std::to_string(expected_copy) + " of " + std::to_string(Copies(n));
        if (copy != want) faults.push_back(path + " (job " + std::to_string(n) + "): \"" + copy + "\", not \"" + want + "\"");
        expected_copy = expected_copy == Copies(n) ? 1 : expected_copy + 1;
        previous = n;
        ++printed[n];
    }
    for (int n = 0; n < kJobs; ++n)
        if (printed[n] != Copies(n))
            faults.push_back("job " + std::to_string(n) + ": " + std::to_string(printed[n]) + " labels, not " +
                             std::to_string(Copies(n)));
    std::string report;
    for (std::size_t i = 0; i < faults.size() && i < 20; ++i) report += faults[i] + "\n";
    EXPECT_EQ(report, "") << faults.size() << " faults";

    // Still serving, and nothing more came: the next job's label is the next
    // one drawn.
    const auto after = Client(port_, kJobs, 1, pngs);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0].error, "");
    const auto [path, copy] = NextLabel();
    Gray picture;
    ASSERT_TRUE(ReadPng(path, picture)) << "no label after the load: " << path;
    EXPECT_EQ(JobShown(picture), kJobs);
}

}  // namespace
