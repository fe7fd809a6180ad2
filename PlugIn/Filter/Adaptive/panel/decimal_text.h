#pragma once

#include <cstdint>

// The numbers the panel's fields hold, read as the run's settings. Leading white space is
// skipped, then the longest prefix of the form is taken; text without one gives 0.
//   integer: [+-]digits                          (beyond the int32 range: saturated)
//   real:    [+-]digits[.digits][(e|E)[+-]digits] (digits on either side of the point)
// The decimal point is always '.', whatever the process locale says.
int32_t parseDecimalInt(const char* text);
double parseDecimalReal(const char* text);
