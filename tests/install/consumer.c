/* An application of liblqrx built with CMake: it checks the version macros
   and prints one label into the file it is given. */
#include <stdio.h>

#include <lqrx.h>

#if !defined(LQRX_VERSION_NUMBER) || LQRX_VERSION_NUMBER < 410
#  error "lqrx.h gives no LQRX_VERSION_NUMBER that #if can test"
#endif

int main(int argc, char** argv) {
    int rc;
    if (argc != 2) {
        fprintf(stderr, "usage: consumer OUTPUT\n");
        return 2;
    }
    if (K_Get_DLL_VersionA(0) != LQRX_VERSION_NUMBER) {
        fprintf(stderr, "consumer: the library is version %d, its header %d\n", K_Get_DLL_VersionA(0),
                LQRX_VERSION_NUMBER);
        return 1;
    }
    rc = K_CreatePrn(0, argv[1]);
    if (rc != 0) {
        fprintf(stderr, "consumer: cannot open %s (code %d)\n", argv[1], rc);
        return 1;
    }
    rc = K_Print_Out(1, 1, 1, 1);
    K_ClosePrn();
    return rc == 0 ? 0 : 1;
}
