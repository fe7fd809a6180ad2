#pragma once

// The window handle type the panel slot returns: the platform's own on Windows; elsewhere the
// same opaque pointer type, which the window framework's headless backend hands out.
#if defined(_WIN32)
#include <windows.h>
#else
struct HWND__;
using HWND = HWND__*;
#endif
