#pragma once

// A complex value as two consecutive f64, real part first. Lengths count elements.
struct Complex64 {
    double re;
    double im;
};
static_assert(sizeof(Complex64) == 16);
