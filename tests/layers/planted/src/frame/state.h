// Allowed: the frame includes the platform layer.
#pragma once
#include "platform/files.h"
