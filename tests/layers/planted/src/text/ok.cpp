// Allowed: text sits on every other layer.
#include "frame/state.h"
#include "graphics/records.h"
#include "platform/files.h"
#include "symbols/fields.h"
