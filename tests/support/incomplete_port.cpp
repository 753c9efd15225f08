// A port library that lacks PortNetList: liblqrx must refuse to use it.
#include "lqrx_port.h"

#if defined(_WIN32)
#define INCOMPLETE_API __declspec(dllexport)
#else
#define INCOMPLETE_API __attribute__((visibility("default")))
#endif

extern "C" {
INCOMPLETE_API int LQRX_PORT_CALL PortOpen(int, const char*, int, int, int, int, int, int, int, int) { return 0; }
INCOMPLETE_API void LQRX_PORT_CALL PortClose(void) {}
INCOMPLETE_API int LQRX_PORT_CALL PortWrite(unsigned short, unsigned int length, const unsigned char*, int) {
    return static_cast<int>(length);
}
}
