/*
 * Collects the text of one traced call in memory and writes it to the command log when the record
 * dies. The constructor opens the log and holds the descriptor, the chained methods add one line
 * each to the text, and the destructor hands the text over and gives up the descriptor. When the
 * log does not open, the descriptor stays negative and the chained calls do nothing. A
 * process-wide time of the last failed open spares later records the attempt for a short while.
 */
#include "frame/trace.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace lqrx {

namespace {

constexpr uint64_t kRecheckNanoseconds = 1000000;  // look again after 1 ms

// When the log was last found absent (0: not known to be absent), shared by
// every thread: one thread's look finds it absent for all of them.
std::atomic<uint64_t> g_absent_since{0};

// Digits come out lowest first and are then appended backwards. The do loop runs at least once, so
// 0 gives "0"; the largest 64-bit value has 20 digits, which fit the 24 bytes.
void AppendDecimal(std::string& out, unsigned long long value, bool negative) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    if (negative) out.push_back('-');
    while (n) out.push_back(digits[--n]);
}

}  // namespace

const char* CommandLogPath() {
    const char* path = std::getenv("LQRX_COMMANDLOG");
    return path && *path ? path : platform::kDefaultCommandLog;
}

TraceRecord::TraceRecord(const char* header) : fd_(-1) {
    // While the log is known to be absent, neither the environment nor the
    // file system is asked again for a millisecond.
    const uint64_t now = platform::MonotonicNanoseconds();
    const uint64_t absent_since = g_absent_since.load(std::memory_order_relaxed);
    // The stored time is one more than the clock reading, so that a reading of 0 is not taken for
    // "not known". If another thread stored a time later than now, the unsigned difference wraps
    // to a huge value and the log is simply looked for again.
    if (absent_since != 0 && now - (absent_since - 1) < kRecheckNanoseconds) return;
    fd_ = platform::OpenCommandLog(CommandLogPath());
    if (fd_ < 0) {
        g_absent_since.store(now + 1, std::memory_order_relaxed);
        return;
    }
    g_absent_since.store(0, std::memory_order_relaxed);
    text_.append(header).append("\r\n");
}

TraceRecord::~TraceRecord() {
    if (fd_ >= 0) platform::AppendAndClose(fd_, text_.data(), text_.size());
}

void TraceRecord::Key(const char* key) {
    text_.push_back('\t');
    text_.append(key).append(": ");
}

TraceRecord& TraceRecord::Int(const char* key, long long value) {
    if (fd_ < 0) return *this;
    Key(key);
    // Negating in unsigned arithmetic also holds for the smallest long long, whose magnitude has
    // no signed counterpart.
    unsigned long long magnitude =
        value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    AppendDecimal(text_, magnitude, value < 0);
    text_.append("\r\n");
    return *this;
}

TraceRecord& TraceRecord::Unsigned(const char* key, unsigned long long value) {
    if (fd_ < 0) return *this;
    Key(key);
    AppendDecimal(text_, value, false);
    text_.append("\r\n");
    return *this;
}

TraceRecord& TraceRecord::Char(const char* key, char value) {
    if (fd_ < 0) return *this;
    Key(key);
    text_.push_back(value);
    text_.append("\r\n");
    return *this;
}

TraceRecord& TraceRecord::Text(const char* key, const char* text) {
    if (fd_ < 0) return *this;
    Key(key);
    text_.append(text ? text : "(NULL)");
    text_.append("\r\n");
    return *this;
}

// The count rules, so zero bytes inside the data are logged as they are; for a null pointer the
// count is ignored.
TraceRecord& TraceRecord::Bytes(const char* key, const void* bytes, std::size_t count) {
    if (fd_ < 0) return *this;
    Key(key);
    if (bytes)
        text_.append(static_cast<const char*>(bytes), count);
    else
        text_.append("(NULL)");
    text_.append("\r\n");
    return *this;
}

TraceRecord& TraceRecord::Address(const char* key, const void* address) {
    if (fd_ < 0) return *this;
    text_.push_back('\t');
    text_.append(key).append(" address: 0x");
    static const char kHex[] = "0123456789ABCDEF";
    auto value = reinterpret_cast<uintptr_t>(address);
    char digits[2 * sizeof value];
    // Filled from the right with leading zeros kept, two digits per byte: with 8-byte pointers,
    // 0x1F gives fourteen zeros and then "1F".
    for (int i = static_cast<int>(sizeof digits) - 1; i >= 0; --i, value >>= 4) digits[i] = kHex[value & 15];
    text_.append(digits, sizeof digits);
    text_.append("\r\n");
    return *this;
}

TraceRecord& TraceRecord::IntRef(const char* key, const int* value) {
    if (fd_ < 0) return *this;
    if (!value) return Text(key, nullptr);
    return Int(key, *value);
}

namespace testing {
void ForgetCommandLogState() { g_absent_since.store(0, std::memory_order_relaxed); }
}  // namespace testing

}  // namespace lqrx
