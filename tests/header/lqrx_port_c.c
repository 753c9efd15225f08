/* Compiles the public header alone. */
#include "lqrx_port.h"

int lqrx_port_header_check_c(void);
int lqrx_port_header_check_c(void) { return 0; }
