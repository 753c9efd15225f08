/* Compiles the public header alone, and pins its numbers. */
#include "lqrx.h"
#include "lqrx_registry_pins.h"

int lqrx_header_check_c(void);
int lqrx_header_check_c(void) { return 0; }
