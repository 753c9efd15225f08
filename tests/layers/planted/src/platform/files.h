// Allowed: a header of its own folder.
#pragma once
#include <cstddef>
