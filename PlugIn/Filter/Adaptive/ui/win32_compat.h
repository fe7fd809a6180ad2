#pragma once

// Win32 types and message constants for builds without the platform headers (same values).
#include <cstdint>

struct HWND__;
using HWND = HWND__*;
