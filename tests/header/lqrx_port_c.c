/* Compiles the public header alone, and pins its numbers. */
#include "lqrx_port.h"
#include "lqrx_port_pins.h"

int lqrx_port_header_check_c(void);
int lqrx_port_header_check_c(void) { return 0; }
