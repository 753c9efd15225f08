// Allowed.
#pragma once
