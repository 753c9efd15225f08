/* Compiles the public header alone. */
#include "lqrx.h"

int lqrx_header_check_c(void);
int lqrx_header_check_c(void) { return 0; }
