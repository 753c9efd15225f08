// Compiles the public header alone.
#include "lqrx.h"

int lqrx_header_check_cxx();
int lqrx_header_check_cxx() { return 0; }
