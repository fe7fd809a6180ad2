#pragma once

// The window handle type the panel slot returns: the platform's own on Windows, the
// window framework's stand-in elsewhere.
#if defined(_WIN32)
#include <windows.h>
#else
#include "../ui/win32_compat.h"
#endif
