// Planted: graphics reaches up into commands.
#pragma once
#include "commands/head.h"
