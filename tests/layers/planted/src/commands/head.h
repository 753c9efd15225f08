// Planted: commands and graphics include each other.
#pragma once
#include "frame/state.h"
#include "graphics/records.h"
