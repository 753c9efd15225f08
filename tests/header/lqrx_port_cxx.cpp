// Compiles the public header alone.
#include "lqrx_port.h"

int lqrx_port_header_check_cxx();
int lqrx_port_header_check_cxx() { return 0; }
