/*
 * Tests by logarithm whether a length is a power of two and gives its order.
 */
#include "dsp/power_of_two.h"

#include <cmath>

PowerOfTwoTest testPowerOfTwo(int64_t length) {
    if (length <= 0) return {false, 0};
    const double r = std::log(static_cast<double>(length)) / std::log(2.0);
    // Length 1000 gives r near 9.97 and c = 9, so it fails.
    const double c = std::trunc(r);
    return {std::fabs(c - r) < 1e-8, static_cast<int32_t>(c)};
}
