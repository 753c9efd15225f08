// Composition of one record.
//
// A Line appends pieces to a text of at most 2047 bytes and keeps its own
// promise: it either holds exactly the record its pieces make, or it is
// failed (ok() false) and the export refuses the call instead of appending
// a cut or wrong record. A line fails for good when
//   - a piece would pass the 2047 bytes (the piece is dropped),
//   - a formatter is given a value it cannot write (Digit(12), Pad4(10000),
//     Pad2(-1), Factor(26), Hex2(100): nothing is written),
//   - a newer Line took over the LineBuffer it was composed in.
//
// A Line composes in its job's LineBuffer, which one Line holds at a time: each
// new Line takes the buffer over, and the Line it took it from is failed
// from then on, reading as empty, so that its text, overwritten, is never
// sent. A record that must stay whole while another is composed goes into
// a LocalLine, which composes in storage of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "frame/format.h"
#include "frame/job_state.h"

namespace lqrx {

class Line {
public:
    static constexpr uint32_t kRoom = LQRX_LINE_BUFFER_SIZE - 1;

    // An empty line in the LineBuffer; the Line that held the buffer is failed.
    Line() : Line(Job()) {}
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // The bytes as they are. A piece that does not fit fails the line.
    Line& Put(char c) {
        if (Reserve(1)) {
            text_[size_++] = c;
            text_[size_] = '\0';
        }
        return *this;
    }
    Line& Put(std::string_view text) { return Put(text.data(), text.size()); }
    Line& Put(const char* bytes, std::size_t count) {
        if (Reserve(count)) {
            std::memcpy(text_ + size_, bytes, count);
            size_ += static_cast<uint32_t>(count);
            text_[size_] = '\0';
        }
        return *this;
    }
    Line& Crlf() { return Put("\r\n", 2); }

    // The formatters. Each writes its value or, for a value outside its
    // range, nothing and fails the line.
    // One decimal digit: 0..9.
    Line& Digit(int value) { return value >= 0 && value <= 9 ? Put(static_cast<char>('0' + value)) : Fail(); }
    // The factor code of FactorChar: 0..kMaxFactor.
    Line& Factor(int value) { return IsFactor(value) ? Put(FactorChar(value)) : Fail(); }
    // The decimal digits of any value, without padding.
    Line& Dec(unsigned long long value) {
        char digits[20];
        return Put(digits, static_cast<std::size_t>(Decimal(value, digits)));
    }
    // Zero-padded decimals: 0..99, 0..999, 0..9999, 0..99999.
    Line& Pad2(long long value) { return Fmt(ZeroPad2, value); }
    Line& Pad3(long long value) { return Fmt(ZeroPad3, value); }
    Line& Pad4(long long value) { return Fmt(ZeroPad4, value); }
    Line& Pad5(long long value) { return Fmt(ZeroPad5, value); }
    // Two lower-case hexadecimal digits of 0..99 (ZeroPadHex2).
    Line& Hex2(long long value) { return Fmt(ZeroPadHex2, value); }

    // Fails the line: for a composer that finds a value it cannot write.
    Line& Fail() {
        failed_ = true;
        return *this;
    }

    // False once the line failed (see the head of this file).
    bool ok() const { return !failed_ && Holds(); }
    // The text so far, NUL-terminated after every piece. A line that lost the
    // LineBuffer reads as empty; one that failed otherwise keeps the pieces
    // it took before.
    uint32_t size() const { return Holds() ? size_ : 0; }
    const char* data() const { return Holds() ? text_ : ""; }
    std::string_view view() const { return {data(), size()}; }

protected:
    // A line in `storage` of LQRX_LINE_BUFFER_SIZE bytes that no other Line uses.
    explicit Line(char* storage) : text_(storage), lease_(0), leases_(nullptr) { text_[0] = '\0'; }

private:
    // The job is looked up once, when the line is made: every piece then
    // compares with its lease through leases_.
    explicit Line(JobState& job)
        : text_(job.LineBuffer), lease_(++job.LineBufferLease), leases_(&job.LineBufferLease) {
        text_[0] = '\0';
    }

    bool Holds() const { return lease_ == 0 || lease_ == *leases_; }
    bool Reserve(std::size_t count) {
        if (!ok() || count > kRoom - size_) {
            failed_ = true;
            return false;
        }
        return true;
    }
    Line& Fmt(int (*format)(long long, char*), long long value) {
        char digits[8];
        const int n = format(value, digits);
        return n > 0 ? Put(digits, static_cast<std::size_t>(n)) : Fail();
    }

    char* text_;
    uint64_t lease_;  // 0 for storage of its own
    const uint64_t* leases_;  // the LineBufferLease of the job the line was made on
    uint32_t size_ = 0;
    bool failed_ = false;
};

namespace detail {
struct LocalLineStorage {
    char text[LQRX_LINE_BUFFER_SIZE];
};
}  // namespace detail

// A Line in storage of its own: it stays whole while other Lines are composed.
class LocalLine : private detail::LocalLineStorage, public Line {
public:
    LocalLine() : Line(LocalLineStorage::text) {}
};

}  // namespace lqrx
