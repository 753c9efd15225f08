// Printing over TCP to the loopback printer emulator: 1 000 labels of 2 KB
// each (labels per second) and one job of 20 MB (bytes per second), through
// liblqrx and the default port library, through the port library alone, and
// as a plain send loop of the same bytes for comparison. A round ends when
// the printer has received everything.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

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

PrinterEmulator& Printer() {
    static PrinterEmulator printer({.keep_data = false});
    return printer;
}

void WaitForPrinter(benchmark::State& state, uint64_t total) {
    if (!PrinterEmulator::WaitUntil([&] { return Printer().BytesReceived() >= total; }, 30000))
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

// The same with a socket of its own and send() alone.
void PlainPieces(benchmark::State& state, int count, std::size_t size) {
    const std::string piece(size, 'p');
    for (auto _ : state) {
        const uint64_t before = Printer().BytesReceived();
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(Printer().port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) state.SkipWithError("connect failed");
        for (int i = 0; i < count; ++i) {
            for (std::size_t done = 0; done < size;) {
                ssize_t n = send(fd, piece.data() + done, size - done, MSG_NOSIGNAL);
                if (n <= 0) {
                    state.SkipWithError("send failed");
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
        }
        close(fd);
        WaitForPrinter(state, before + uint64_t(count) * size);
    }
    Report(state, count > 1 ? count : 0, int64_t(count) * int64_t(size));
}

void BM_PortLabels(benchmark::State& state) { PortPieces(state, kLabels, kLabelBytes); }
void BM_PlainSendLabels(benchmark::State& state) { PlainPieces(state, kLabels, kLabelBytes); }
void BM_PortJob(benchmark::State& state) { PortPieces(state, 1, kJobBytes); }
void BM_PlainSendJob(benchmark::State& state) { PlainPieces(state, 1, kJobBytes); }
BENCHMARK(BM_PortLabels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSendLabels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PortJob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSendJob)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
