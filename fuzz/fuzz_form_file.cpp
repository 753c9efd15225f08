// The store-line search of K_Set_Form: any bytes as the content of a form
// file. The search reads only inside the content, and the job receives the
// content up to the place found, then the store line.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "commands/forms.h"
#include "frame/job_state.h"
#include "lqrx.h"
#include "memory_port.h"

namespace {

// The place by the rules, written plainly.
std::size_t Model(std::string_view c) {
    for (std::size_t e = c.size(); e-- > 0;) {
        if (c[e] != 'E' || e == 0 || c[e - 1] != '\n' || e + 1 >= c.size() || c[e + 1] != '\r') continue;
        for (std::size_t q = e; q-- > 1;)
            if (c[q] == 'Q' && c[q - 1] == '\n' && c[q + 1] >= '0' && c[q + 1] <= '9') return q;
        return e;
    }
    const std::size_t crlf = c.rfind("\r\n");
    return crlf == std::string_view::npos ? c.size() : crlf + 2;
}

std::string FormPath() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/lqrx-fuzz-form-" + std::to_string(getpid());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        memport::SetUpQuietProcess();
        return FormPath();
    }();
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const std::size_t place = lqrx::StoreLinePlace(content);
    if (place != Model(content)) std::abort();

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    K_CreatePrn(0, "fuzz");
    if (K_Set_Form(path.c_str(), "FORM1", 2) != 0) std::abort();
    const lqrx::GrowBuffer& job = lqrx::Job().JobBuffer;
    const std::string expected = std::string(content.substr(0, place)) + "sBFORM1\r\n";
    if (job.length != expected.size() || std::memcmp(job.block, expected.data(), expected.size()) != 0)
        std::abort();
    K_ClosePrn();
    std::remove(path.c_str());
    return 0;
}
