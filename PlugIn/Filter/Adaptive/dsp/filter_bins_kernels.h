/*
 * Puts the six loops behind one table of function pointers, so that a single choice switches them
 * together. The wider tables also hand leftover elements to narrower ones, so each entry must mean
 * the same in all three sets.
 */
#pragma once

#include <cstdint>

#include "complex64.h"

// The loops of filter_bins.h, one set per instruction-set level (arguments checked).
struct FilterBinKernels {
    void (*mulTo)(const Complex64* a, const Complex64* b, Complex64* dst, int32_t count);
    void (*gradient)(const Complex64* x, Complex64* e, double* power, int32_t count, double mu);
    double (*admit)(const double* in, double* out, int32_t count);
    bool (*subtract)(const double* desired, double* y, double* error, int32_t count, double bound);
    bool (*allFinite)(const double* values, int32_t count);
    void (*addTo)(const double* increment, double* values, int32_t count);
};

extern const FilterBinKernels filterBinKernelsScalar;
extern const FilterBinKernels filterBinKernelsSse2;
extern const FilterBinKernels filterBinKernelsAvx2;
