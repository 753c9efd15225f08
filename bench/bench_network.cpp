// Printing over TCP to the loopback printer emulator: 1 000 labels of 2 KB
// each (labels per second) and one job of 20 MB (bytes per second), through
// liblqrx and the default port library (every write waits until the
// printer's TCP acknowledged it), through the port library alone, and as a
// plain send loop of the same bytes for comparison: one that only sends, one
// that also waits for each acknowledgement as the port does (asking the
// kernel without sleeping), and one that makes a round trip per label (a
// status request after each, its answer awaited). A round ends when the
// printer has received everything.
#include <benchmark/benchmark.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "default_port.h"
#include "lqrx.h"
#include "platform/port_library.h"
#include "printer_emulator.h"

namespace {

using lqrxtest::PrinterEmulator;

constexpr int kLabels = 1000;
constexpr std::size_t kLabelBytes = 2048;
// What K_Print_Out(1, 1, 1, 1) adds around the queued bytes of a label.
constexpr std::size_t kLabelFrame = sizeof("\x02L\r\nD11\r\n^01\r\nQ0001\r\nE\r\n") - 1;
constexpr std::size_t kJobBytes = 20u << 20;

// What the round-trip loop asks after each label, and the answer.
constexpr char kRequest[] = "\x02" "A";
constexpr char kAnswer[] = "0";

PrinterEmulator& Printer() {
    static PrinterEmulator printer({.keep_data = false});
    return printer;
}

// One that also answers the status request, for the round-trip loop alone.
PrinterEmulator& AnsweringPrinter() {
    static PrinterEmulator printer({.keep_data = false, .request = kRequest, .answer = kAnswer});
    return printer;
}

void WaitForPrinter(benchmark::State& state, uint64_t total, PrinterEmulator& printer = Printer()) {
    if (!PrinterEmulator::WaitUntil([&] { return printer.BytesReceived() >= total; }, 30000))
        state.SkipWithError("the printer did not receive everything");
}

void Report(benchmark::State& state, int64_t labels, int64_t bytes) {
    state.SetBytesProcessed(state.iterations() * bytes);
    if (labels)
        state.counters["labels_per_s"] =
            benchmark::Counter(static_cast<double>(state.iterations() * labels), benchmark::Counter::kIsRate);
}

// ---- through liblqrx ------------------------------------------------------

void UseDefaultPort() {
    setenv("LQRX_COMMANDLOG", "/nonexistent-dir/commandlog.dat", 1);  // tracing off
    setenv("LQRX_PORT_LIBRARY", LQRXPORT_PATH, 1);
    setenv("LQRX_DNSSD", "0", 1);
    lqrx::port::testing::Forget();
    K_Set_DebugDialog(0);
    K_Set_ProcessDlg(0);
}

void BM_LibraryLabels(benchmark::State& state) {
    UseDefaultPort();
    const std::string fields(kLabelBytes - kLabelFrame, 'f');
    const auto* bytes = reinterpret_cast<const unsigned char*>(fields.data());
    for (auto _ : state) {
        const uint64_t before = Printer().BytesReceived();
        if (K_CreatePrn(13, Printer().Address().c_str()) != 0) state.SkipWithError("open failed");
        for (int i = 0; i < kLabels; ++i) {
            K_WriteData(0, bytes, static_cast<unsigned>(fields.size()));
            if (K_Print_Out(1, 1, 1, 1) != 0) state.SkipWithError("print failed");
        }
        K_ClosePrn();
        WaitForPrinter(state, before + kLabels * kLabelBytes);
    }
    Report(state, kLabels, kLabels * kLabelBytes);
}
BENCHMARK(BM_LibraryLabels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibraryJob(benchmark::State& state) {
    UseDefaultPort();
    const std::string job(kJobBytes, 'j');
    for (auto _ : state) {
        const uint64_t before = Printer().BytesReceived();
        if (K_CreatePrn(13, Printer().Address().c_str()) != 0) state.SkipWithError("open failed");
        if (K_WriteData(1, reinterpret_cast<const unsigned char*>(job.data()), kJobBytes) != 0)
            state.SkipWithError("write failed");
        K_ClosePrn();
        WaitForPrinter(state, before + kJobBytes);
    }
    Report(state, 0, kJobBytes);
}
BENCHMARK(BM_LibraryJob)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the port library alone, and a plain send loop ------------------------

// Writes `count` pieces of `size` bytes through PortWrite.
void PortPieces(benchmark::State& state, int count, std::size_t size) {
    const lqrx::port::Api* port = lqrxtest::DefaultPort();
    if (!port) {
        state.SkipWithError("no port library");
        return;
    }
    port->ProcessDialogOff();
    port->SetTimeouts(0, 0, 0, 1000, 30000);
    const std::string piece(size, 'p');
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    for (auto _ : state) {
        const uint64_t before = Printer().BytesReceived();
        if (port->Open(13, Printer().Address().c_str(), 0, 0, 0, 0, 0, 0, 0, 1) != 0) state.SkipWithError("open failed");
        for (int i = 0; i < count; ++i)
            if (port->Write(static_cast<unsigned short>(i + 1), static_cast<unsigned>(size), bytes, 0) !=
                static_cast<int>(size))
                state.SkipWithError("short write");
        port->Close();
        WaitForPrinter(state, before + uint64_t(count) * size);
    }
    Report(state, count > 1 ? count : 0, int64_t(count) * int64_t(size));
}

// How a plain send loop ends each piece.
enum class Then { kNothing, kAcknowledged, kRoundTrip };

uint64_t BytesAcked(int fd) {
    tcp_info info{};
    socklen_t size = sizeof info;
    return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 ? info.tcpi_bytes_acked : 0;
}

// The same with a socket of its own and send() alone; kRoundTrip ends each
// piece with the status request (the last bytes of the piece) and waits for
// the answer.
void PlainPieces(benchmark::State& state, int count, std::size_t size, Then then) {
    std::string piece(size, 'p');
    if (then == Then::kRoundTrip && size >= 2) {
        piece[size - 2] = kRequest[0];
        piece[size - 1] = kRequest[1];
    }
    PrinterEmulator& printer = then == Then::kRoundTrip ? AnsweringPrinter() : Printer();
    for (auto _ : state) {
        const uint64_t before = printer.BytesReceived();
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(printer.port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) state.SkipWithError("connect failed");
        const uint64_t baseline = BytesAcked(fd);
        for (int i = 0; i < count; ++i) {
            for (std::size_t done = 0; done < size;) {
                ssize_t n = send(fd, piece.data() + done, size - done, MSG_NOSIGNAL);
                if (n <= 0) {
                    state.SkipWithError("send failed");
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
            if (then == Then::kAcknowledged) {
                const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (BytesAcked(fd) - baseline < uint64_t(i + 1) * size)
                    if (std::chrono::steady_clock::now() > give_up) {
                        state.SkipWithError("not acknowledged");
                        break;
                    }
            } else if (then == Then::kRoundTrip) {
                char answer;
                if (recv(fd, &answer, 1, 0) != 1) state.SkipWithError("no answer");
            }
        }
        close(fd);
        WaitForPrinter(state, before + uint64_t(count) * size, printer);
    }
    Report(state, count > 1 ? count : 0, int64_t(count) * int64_t(size));
}

void BM_PortLabels(benchmark::State& state) { PortPieces(state, kLabels, kLabelBytes); }
void BM_PlainSendLabels(benchmark::State& state) { PlainPieces(state, kLabels, kLabelBytes, Then::kNothing); }
void BM_PlainAckedLabels(benchmark::State& state) { PlainPieces(state, kLabels, kLabelBytes, Then::kAcknowledged); }
void BM_PlainRoundTripLabels(benchmark::State& state) { PlainPieces(state, kLabels, kLabelBytes, Then::kRoundTrip); }
void BM_PortJob(benchmark::State& state) { PortPieces(state, 1, kJobBytes); }
void BM_PlainSendJob(benchmark::State& state) { PlainPieces(state, 1, kJobBytes, Then::kNothing); }
void BM_PlainAckedJob(benchmark::State& state) { PlainPieces(state, 1, kJobBytes, Then::kAcknowledged); }
BENCHMARK(BM_PortLabels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSendLabels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainAckedLabels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRoundTripLabels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PortJob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSendJob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainAckedJob)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
