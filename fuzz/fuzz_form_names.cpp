// The form-name list of K_Print_Form: any bytes as the list. Whatever the
// list, the call stays inside it and either sends exactly the label that a
// plain model of the list rules predicts, or refuses and sends nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/job_state.h"
#include "lqrx.h"
#include "memory_port.h"

namespace {

std::string g_written;
int g_writes = 0;

int Capture(unsigned short, unsigned int length, const unsigned char* bytes, int) {
    g_written.assign(reinterpret_cast<const char*>(bytes), length);
    ++g_writes;
    return static_cast<int>(length);
}

// The list rules, written plainly: names end at commas, ";," belongs to the
// name (the semicolon dropped), a name of 100 or more characters, a leading
// comma or a last name without comma sends the whole rest; ",," behind a
// name refuses the list.
bool Model(const std::string& list, std::string& lines) {
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t comma = list.find(',', at);
        if (comma == at || comma == std::string::npos || comma - at >= 100) {
            lines += "r" + list.substr(at) + "\r\n";
            return true;
        }
        while (comma != std::string::npos && list[comma - 1] == ';') comma = list.find(',', comma + 1);
        const std::size_t end = comma == std::string::npos ? list.size() : comma;
        if (end + 1 < list.size() && list[end + 1] == ',') return false;
        std::string name;
        for (std::size_t i = at; i < end; ++i)
            if (!(list[i] == ';' && i + 1 < end && list[i + 1] == ',')) name += list[i];
        lines += "r" + name + "\r\n";
        at = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool ready = [] {
        setenv("LQRX_COMMANDLOG", "/nonexistent-dir/commandlog.dat", 1);
        memport::Install();
        static lqrx::port::Api api = *lqrx::port::Get();
        api.Write = Capture;
        lqrx::port::testing::Install(api);
        K_Set_DebugDialog(0);
        return true;
    }();
    (void)ready;
    // The list exactly as long as the input, so that a read past it is caught.
    std::vector<char> list(data, data + size);
    list.push_back('\0');
    const std::string text(list.data());

    K_CreatePrn(0, "fuzz");
    g_writes = 0;
    const int rc = K_Print_Form(1, 1, 1, 1, list.data());

    std::string lines;
    const bool listed = Model(text, lines);
    int expected = LQRX_OK;
    if (text.empty()) expected = LQRX_PRINT_FORM_ARGUMENT;
    else if (!listed) expected = LQRX_PRINT_FORM_COMMAS;
    // The recall lines and the size record D11 go into the label header
    // behind its label start.
    else if (lines.size() + 5 > LQRX_LABEL_HEADER_SIZE - 4) expected = LQRX_PRINT_FORM_ARGUMENT;
    if (rc != expected) std::abort();
    if (rc == LQRX_OK) {
        if (g_writes != 1 || g_written != "\x02L\r\n" + lines + "D11\r\n^01\r\nQ0001\r\nE\r\n") std::abort();
    } else if (g_writes != 0) {
        std::abort();
    }
    K_ClosePrn();
    return 0;
}
