// Composition of one record in the LineBuffer.
//
// A Line starts at the beginning of the LineBuffer and appends pieces; a
// piece that would pass the buffer's 2047 bytes of text marks the line as
// overflowed and is dropped, so that the caller refuses the call instead of
// appending a cut record.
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

    Line() { LineBuffer[0] = '\0'; }

    Line& Put(char c) {
        if (Reserve(1)) {
            LineBuffer[size_++] = c;
            LineBuffer[size_] = '\0';
        }
        return *this;
    }
    Line& Put(std::string_view text) { return Put(text.data(), text.size()); }
    Line& Put(const char* bytes, std::size_t count) {
        if (Reserve(count)) {
            std::memcpy(LineBuffer + size_, bytes, count);
            size_ += static_cast<uint32_t>(count);
            LineBuffer[size_] = '\0';
        }
        return *this;
    }
    Line& Crlf() { return Put("\r\n", 2); }
    Line& Digit(int value) { return Put(static_cast<char>('0' + value)); }
    Line& Factor(int value) { return Put(FactorChar(value)); }
    Line& Dec(unsigned long long value) {
        char digits[20];
        return Put(digits, static_cast<std::size_t>(Decimal(value, digits)));
    }
    Line& Pad2(long long value) { return Fmt(ZeroPad2, value); }
    Line& Pad3(long long value) { return Fmt(ZeroPad3, value); }
    Line& Pad4(long long value) { return Fmt(ZeroPad4, value); }
    Line& Pad5(long long value) { return Fmt(ZeroPad5, value); }
    Line& Hex2(long long value) { return Fmt(ZeroPadHex2, value); }

    // False when a piece did not fit. The text is NUL-terminated after every piece.
    bool ok() const { return !overflow_; }
    uint32_t size() const { return size_; }
    const char* data() const { return LineBuffer; }
    std::string_view view() const { return {LineBuffer, size_}; }

private:
    bool Reserve(std::size_t count) {
        if (overflow_ || count > kRoom - size_) {
            overflow_ = true;
            return false;
        }
        return true;
    }
    Line& Fmt(int (*format)(long long, char*), long long value) {
        char digits[8];
        return Put(digits, static_cast<std::size_t>(format(value, digits)));
    }

    uint32_t size_ = 0;
    bool overflow_ = false;
};

}  // namespace lqrx
