// A MinGW program linked with lqrx.dll's import library (liblqrx.dll.a), as
// a client that includes lqrx.h builds: its calls, the C++ one included, reach
// the DLL by the names the DLL exports. Exits 0 when every call arrived.
#include <cstdio>

#include "lqrx.h"

namespace {
int messages = 0;
void CountMessage(int, const char*, const char*, int, void*) { ++messages; }
}  // namespace

int main() {
    int faults = 0;
    auto expect = [&faults](const char* call, int got, int wanted) {
        if (got != wanted) {
            std::fprintf(stderr, "%s returned %d, not %d\n", call, got, wanted);
            ++faults;
        }
    };
    K_Set_MessageSink(CountMessage, nullptr);
    expect("K_Get_DLL_VersionA(0)", K_Get_DLL_VersionA(0), LQRX_VERSION_NUMBER);
    // Without a job both refuse their arguments, each with its own code and one message.
    expect("K_Prn_Text without a job", K_Prn_Text(0, 0, 1, 2, 0, 1, 1, 'N', 0, "x"), LQRX_PRN_TEXT_ARGUMENT);
    expect("K_Get_Graphic_ColorBMP_Mem without a job",
           K_Get_Graphic_ColorBMP_Mem(0, 0, 8, 8, 1, 'B', "pic", nullptr), LQRX_COLOR_BMP_MEM_ARGUMENT);
    expect("messages", messages, 2);
    K_Set_MessageSink(nullptr, nullptr);
    return faults ? 1 : 0;
}
