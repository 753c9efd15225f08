/*
 * The results of lqrx_port.h, written out: a change to any of them stops
 * the build here. Included by the C and the C++ check of the header.
 */
#ifndef LQRX_PORT_PINS_H
#define LQRX_PORT_PINS_H

#include "lqrx_port.h"

#ifdef __cplusplus
#  define LQRX_PORT_PIN(name, number) static_assert(name == number, #name " stays " #number)
#else
#  define LQRX_PORT_PIN(name, number) _Static_assert(name == number, #name " stays " #number)
#endif

LQRX_PORT_PIN(LQRX_PORT_OK, 0);
LQRX_PORT_PIN(LQRX_PORT_BAD_SELECTION, 1);
LQRX_PORT_PIN(LQRX_PORT_NO_NAME, 2);
LQRX_PORT_PIN(LQRX_PORT_CANNOT_OPEN, 3);
LQRX_PORT_PIN(LQRX_PORT_NOT_AVAILABLE, 4);
LQRX_PORT_PIN(LQRX_PORT_BAD_SETTING, 5);
LQRX_PORT_PIN(LQRX_PORT_UNKNOWN_HOST, 6);
LQRX_PORT_PIN(LQRX_PORT_TIMED_OUT, 7);

#undef LQRX_PORT_PIN

#endif
