// Allowed: symbols on the frame.
#pragma once
#include "frame/state.h"
