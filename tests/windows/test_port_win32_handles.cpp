// Ports of their own in the Windows port library: two handles on two
// printers on 127.0.0.1, written from two threads at once beside the default
// port; a printer that stalls holds back no other handle; time-outs are each
// handle's own.
#include <atomic>
#include <string>
#include <thread>

#include "loopback_printer.h"
#include "port_win32_library.h"

namespace port_win32 {
namespace {

// A handle, freed with its port at the end.
class Handle {
public:
    explicit Handle(const PortLibrary& port) : port_(port), handle_(port.NewHandle()) {}
    ~Handle() { port_.FreeHandle(handle_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool ok() const { return handle_ != nullptr; }
    int Open(int selection, const std::string& name) {
        return port_.OpenHandle(handle_, selection, name.c_str(), 0, 0, 0, 0, 0, 0, 0, 1);
    }
    void Close() { port_.CloseHandle(handle_); }
    int Write(const std::string& bytes) {
        return port_.WriteHandle(handle_, 1, static_cast<unsigned>(bytes.size()),
                                 reinterpret_cast<const unsigned char*>(bytes.data()), 0);
    }
    void SetTimeouts(int ri, int rm, int rc, int wm, int wc) {
        port_.SetTimeoutsHandle(handle_, ri, rm, rc, wm, wc);
    }
    void SetDialogs(int error, int process) { port_.SetDialogsHandle(handle_, error, process); }

private:
    const PortLibrary& port_;
    LqrxPort* handle_;
};

// A file of the temporary folder, removed at the end.
class TempFile {
public:
    explicit TempFile(const char* name) {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        path_ = std::string(base) + "lqrxport-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    }
    ~TempFile() { DeleteFileA(path_.c_str()); }
    const std::string& path() const { return path_; }
    std::string Read() const {
        std::string text;
        HANDLE h = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return text;
        char buffer[65536];
        DWORD n = 0;
        while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
        CloseHandle(h);
        return text;
    }

private:
    std::string path_;
};

using PortHandlesTest = PortTest;

TEST_F(PortHandlesTest, TwoHandlesWrittenFromTwoThreadsBesideTheDefaultPort) {
    const std::string job_a = Job(400000), job_b = Job(300001);
    LoopbackPrinter a, b;
    std::string got_a, got_b;
    a.Serve(1, [&](SOCKET s, int) { got_a = ReadToEnd(s); });
    b.Serve(1, [&](SOCKET s, int) { got_b = ReadToEnd(s); });
    Handle ha(port), hb(port);
    ASSERT_TRUE(ha.ok() && hb.ok());
    ha.SetTimeouts(0, 0, 0, 0, 10000);
    hb.SetTimeouts(0, 0, 0, 0, 10000);
    ASSERT_EQ(ha.Open(13, a.Address()), LQRX_PORT_OK);
    ASSERT_EQ(hb.Open(13, b.Address()), LQRX_PORT_OK);
    TempFile file("handles-default.prn");
    ASSERT_EQ(port.Open(0, file.path().c_str(), 0, 0, 0, 0, 0, 0, 0, 1), LQRX_PORT_OK);

    // Each thread writes its job in pieces, so that the writes interleave.
    auto pieces = [](Handle* h, const std::string* job, int* short_writes) {
        for (std::size_t at = 0; at < job->size(); at += 10007) {
            const std::string piece = job->substr(at, 10007);
            if (h->Write(piece) != static_cast<int>(piece.size())) ++*short_writes;
        }
    };
    int short_a = 0, short_b = 0;
    std::thread ta(pieces, &ha, &job_a, &short_a), tb(pieces, &hb, &job_b, &short_b);
    std::string plain;
    for (int i = 0; i < 200; ++i) {
        const std::string label = "\x02L\r\nplain " + std::to_string(i) + "\r\nE\r\n";
        EXPECT_EQ(Write(label), static_cast<int>(label.size()));
        plain += label;
    }
    ta.join();
    tb.join();
    EXPECT_EQ(short_a, 0);
    EXPECT_EQ(short_b, 0);
    ha.Close();
    hb.Close();
    port.Close();
    a.Join();
    b.Join();
    EXPECT_SAME_BYTES(got_a, job_a);
    EXPECT_SAME_BYTES(got_b, job_b);
    EXPECT_SAME_BYTES(file.Read(), plain);
}

// One printer reads nothing until the other handle's job is through: that
// job is not held back, and the stalled one goes out whole afterwards.
TEST_F(PortHandlesTest, AStalledPrinterHoldsBackNoOtherHandle) {
    const std::string stalled_job = Job(8 << 20), busy_job = Job(200000);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    LoopbackPrinter stalled(4096), busy;
    std::string got_stalled, got_busy;
    stalled.Serve(1, [&](SOCKET s, int) {
        WaitForSingleObject(go, kPrinterWaitMs);
        got_stalled = ReadToEnd(s);
    });
    busy.Serve(1, [&](SOCKET s, int) { got_busy = ReadToEnd(s); });
    Handle hs(port), hb(port);
    hs.SetTimeouts(0, 0, 0, 0, 30000);
    hb.SetTimeouts(0, 0, 0, 0, 10000);
    ASSERT_EQ(hs.Open(13, stalled.Address()), LQRX_PORT_OK);
    ASSERT_EQ(hb.Open(13, busy.Address()), LQRX_PORT_OK);

    std::atomic<bool> done{false};
    int taken = -1;
    std::thread writer([&] {
        taken = hs.Write(stalled_job);
        done = true;
    });
    Sleep(200);  // the stalled write is under way
    EXPECT_EQ(hb.Write(busy_job), static_cast<int>(busy_job.size()));
    hb.Close();
    busy.Join();
    EXPECT_SAME_BYTES(got_busy, busy_job);
    EXPECT_FALSE(done) << "the stalled write ended before its printer read";

    SetEvent(go);
    writer.join();
    EXPECT_EQ(taken, static_cast<int>(stalled_job.size()));
    hs.Close();
    stalled.Join();
    CloseHandle(go);
    EXPECT_SAME_BYTES(got_stalled, stalled_job);
}

// Two stalled printers: the handle of 200 ms gives up, the new handle (no
// limit) waits on until its printer reads, and the default port's time-out,
// set last, changed neither.
TEST_F(PortHandlesTest, TimeoutsAreEachHandlesOwn) {
    const std::string job = Job(8 << 20);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    LoopbackPrinter p_short(4096), p_initial(4096);
    std::string got_initial;
    p_short.Serve(1, [&](SOCKET s, int) {
        WaitForSingleObject(go, kPrinterWaitMs);
        ReadToEnd(s);
    });
    p_initial.Serve(1, [&](SOCKET s, int) {
        WaitForSingleObject(go, kPrinterWaitMs);
        got_initial = ReadToEnd(s);
    });
    Handle h_short(port), h_initial(port);
    h_short.SetDialogs(0, 0);
    h_short.SetTimeouts(0, 0, 0, 0, 200);
    port.SetTimeouts(0, 0, 0, 0, 300);
    ASSERT_EQ(h_short.Open(13, p_short.Address()), LQRX_PORT_OK);
    ASSERT_EQ(h_initial.Open(13, p_initial.Address()), LQRX_PORT_OK);

    std::atomic<bool> initial_done{false};
    int initial_taken = -1;
    std::thread waiting([&] {
        initial_taken = h_initial.Write(job);
        initial_done = true;
    });
    const ULONGLONG start = GetTickCount64();
    EXPECT_LT(h_short.Write(job), static_cast<int>(job.size()));
    const ULONGLONG ms = GetTickCount64() - start;
    EXPECT_GE(ms, 150u);
    EXPECT_LT(ms, 5000u);
    Sleep(500);
    EXPECT_FALSE(initial_done) << "a new handle's write gave up";

    SetEvent(go);
    waiting.join();
    EXPECT_EQ(initial_taken, static_cast<int>(job.size()));
    h_short.Close();
    h_initial.Close();
    p_short.Join();
    p_initial.Join();
    CloseHandle(go);
    EXPECT_SAME_BYTES(got_initial, job);
}

}  // namespace
}  // namespace port_win32
