// Planted: the platform layer reaches up into the frame.
#include "frame/state.h"
