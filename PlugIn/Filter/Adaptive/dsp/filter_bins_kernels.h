#pragma once

#include <cstdint>

#include "complex64.h"

// The loops of filter_bins.h, one set per instruction-set level (arguments checked).
struct FilterBinKernels {
    void (*mulTo)(const Complex64* a, const Complex64* b, Complex64* dst, int32_t count);
    void (*gradient)(const Complex64* x, Complex64* e, double* power, int32_t count, double mu);
};

extern const FilterBinKernels filterBinKernelsScalar;
extern const FilterBinKernels filterBinKernelsSse2;
extern const FilterBinKernels filterBinKernelsAvx2;
