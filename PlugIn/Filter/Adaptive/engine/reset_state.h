#pragma once

#include <cstdint>

// Values of PlugIn::resetState.
inline constexpr int32_t RESET_NONE = 0;
inline constexpr int32_t RESET_PENDING = 2;
