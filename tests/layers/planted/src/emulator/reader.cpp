// Planted: the virtual printer reads job state.
#include "frame/state.h"
#include "emulator/reader.h"
