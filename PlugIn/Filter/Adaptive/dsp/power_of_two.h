#pragma once

#include <cstdint>

// The power-of-two test the engine applies to transform lengths: r = log(L)/log(2) in double
// precision, c = r truncated toward zero; L passes when |c - r| < 1e-8, with c as its order.
// A length of 0 or less never passes.
struct PowerOfTwoTest {
    bool passes;
    int32_t order;  // c; meaningful for lengths > 0
};

PowerOfTwoTest testPowerOfTwo(int64_t length);
