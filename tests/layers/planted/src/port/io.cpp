// Planted: the port library reaches into the platform layer.
#include "lqrx_port.h"
#include "platform/files.h"
#include "port/port.h"
