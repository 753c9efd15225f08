// The symbol commands with arbitrary numbers, letters and data: a call
// either appends one whole record (at most one line long, ending in CR LF)
// or appends nothing.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/job_state.h"
#include "lqrx.h"
#include "memory_port.h"

namespace {

// Deals the fuzz input out as call arguments. Once the input is used up Byte() returns 0, so a
// call begun near the end still gets a full set of arguments.
class Input {
public:
    Input(const uint8_t* data, std::size_t size) : data_(data), left_(size) {}
    bool empty() const { return left_ == 0; }
    uint8_t Byte() {
        if (!left_) return 0;
        --left_;
        return *data_++;
    }
    char Letter() { return static_cast<char>(Byte()); }
    unsigned Word() {
        // Read in a statement of its own because the operands of | have no fixed order; bytes 34
        // 12 (hex) give 0x1234.
        const unsigned low = Byte();
        return low | unsigned{Byte()} << 8;
    }
    // Mostly small values around the limits, now and then the extremes.
    int Number() {
        const uint8_t kind = Byte();
        const int16_t small = static_cast<int16_t>(Word());
        switch (kind & 7) {
            case 0: return INT_MIN;
            case 1: return INT_MAX;
            case 2: return small;
            // Five of the eight kinds end here. The remainder keeps the sign of small, so the
            // range is -255 to 255: -300 gives -44.
            default: return small % 256;
        }
    }
    // A text of up to 4095 bytes, or null.
    const char* Text(std::string& storage) {
        // The value 0xfff stands for a null pointer, yet its bytes are still taken from the input.
        // Otherwise the result points into storage and is valid only until that string changes or
        // goes away.
        const unsigned length = Word() & 0xfff;
        const bool null = length == 0xfff;
        storage.clear();
        while (storage.size() < length && left_) storage.push_back(static_cast<char>(Byte()));
        return null ? nullptr : storage.c_str();
    }

private:
    const uint8_t* data_;
    std::size_t left_;
};

int Call(Input& in) {
    std::string a, b;
    const uint8_t which = in.Byte() % 8;
    int n[10];
    // All ten numbers and four letters are read whichever call is chosen, so the text starts at
    // the same offset for each of them.
    for (int& v : n) v = in.Number();
    const char c1 = in.Letter(), c2 = in.Letter(), c3 = in.Letter(), c4 = in.Letter();
    const char* data = in.Text(a);
    switch (which) {
        case 0: return K_Bar2d_Maxi(n[0], n[1], n[2], n[3], n[4], n[5], c1, n[6], data);
        case 1: return K_Bar2d_Maxi_Ori(n[0], n[1], n[2], n[3], n[4], n[5], n[6], c1, n[7], data);
        case 2: return K_Bar2d_PDF417(n[0], n[1], n[2], n[3], c1, n[4], n[5], n[6], n[7], c2, n[8], data);
        case 3: return K_Bar2d_PDF417_Ori(n[0], n[1], n[2], n[3], n[4], c1, n[5], n[6], n[7], n[8], c2, n[9], data);
        case 4: return K_Bar2d_QR_M(n[0], n[1], n[2], c1, n[3], n[4], c2, n[5], c3, c4, n[6], data);
        case 5: return K_Bar2d_QR_A(n[0], n[1], n[2], c1, n[3], c2, n[4], data);
        case 6: return K_Bar2d_DataMatrix(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], c1, n[9], data);
        // The second text needs its own string: reading it into a would invalidate data.
        default: return K_Bar2d_RSS(n[0], n[1], n[2], n[3], n[4], c1, n[5], n[6], data, in.Text(b));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool ready = [] {
        memport::SetUpQuietProcess();
        return true;
    }();
    (void)ready;
    K_CreatePrn(0, "fuzz");
    Input in(data, size);
    lqrx::FixedBuffer& fields = lqrx::Job().FieldBuffer;
    // Ends because Call() takes at least one byte each time. Records pile up on one label, so
    // later calls may also be refused for a full field buffer.
    while (!in.empty()) {
        const uint32_t before = fields.length;
        const int rc = Call(in);
        // Unsigned, so a buffer that shrank would wrap to a huge count and fail the checks below.
        const uint32_t added = fields.length - before;
        if (rc != 0 && added != 0) std::abort();
        if (rc == 0) {
            // The upper bound is 2047, the line buffer without its NUL. The lower bound keeps the
            // comparison of the last two bytes inside what this call added.
            if (added < 2 || added > LQRX_LINE_BUFFER_SIZE - 1) std::abort();
            if (std::memcmp(fields.block + fields.length - 2, "\r\n", 2) != 0) std::abort();
        }
    }
    K_Print_Out(1, 1, 1, 1);
    K_ClosePrn();
    return 0;
}
