// Real-input transforms of 2N points on a complex transform of N points.
//
// Forward: z[m] = x[2m] + i x[2m + 1] has the transform Z; with a = Z[k], b = conj(Z[N - k]) the
// even and odd samples' spectra are (a + b)/2 and -i (a - b)/2, and X[k] = E + w^k O with
// w = e^(-2 pi i / 2N), while X[N - k] = conj(E - w^k O). The pass takes t = -i w^k from the
// table and folds s_f/2 into both halves. Bins 0 and N come from Z[0] alone.
// Inverse: the same pass with conj(t) and the factor s_i builds Z' = s_i (A + i w^-k B) with
// A = X[k] + conj(X[N - k]) and B = X[k] - conj(X[N - k]); the unscaled inverse complex
// transform of Z' is the signal, even samples in the real parts.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "dsp/dsp_memory.h"
#include "dsp/fft_kernel_set.h"
#include "dsp/fft_sine_table.h"
#include "dsp/fft_twiddles.h"
#include "dsp/real_fft.h"

namespace {

constexpr int64_t kHeaderBytes = (static_cast<int64_t>(sizeof(FftRealSpec)) + 63) & ~int64_t{63};

// t_k = -i e^(-2 pi i k / L) = (-sin(2 pi k / L), -cos(2 pi k / L)) for k = 0 .. N/2, from the
// quarter-wave sine table S of order `order` (S[j] = sin(2 pi j / L), j = 0 .. L/4 = N/2).
bool buildTwiddles(Complex64* t, int32_t order) {
    if (order == 1) {
        t[0] = {-0.0, -1.0};
        return true;
    }
    const int64_t quarter = int64_t{1} << (order - 2);
    const double* sine = fftSineTable;
    int32_t stride = 0;
    double* computed = nullptr;
    if (order > 10) {
        computed = static_cast<double*>(dspMalloc(8 * (quarter + 1)));
        if (computed == nullptr) return false;
        fftComputeSineTable(computed, order);
        sine = computed;
    } else {
        stride = 10 - order;
    }
    for (int64_t k = 0; k <= quarter; ++k) {
        t[k] = {-sine[k << stride], -sine[(quarter - k) << stride]};
    }
    dspFree(computed);
    return true;
}

bool validFlag(int32_t flag) {
    return flag == FFT_SCALE_FWD || flag == FFT_SCALE_INV || flag == FFT_SCALE_SQRT ||
           flag == FFT_SCALE_NONE;
}

// The work memory of a call: the caller's, none, or allocated here (then released by the caller
// of this helper through `owned`).
bool workFor(const FftRealSpec* spec, uint8_t* work, uint8_t*& area, uint8_t*& owned) {
    area = work;
    owned = nullptr;
    if (spec->workBytes > 0 && work == nullptr) {
        owned = static_cast<uint8_t*>(dspMalloc(int64_t{spec->workBytes} + 64));
        if (owned == nullptr) return false;
        area = owned;
    }
    return true;
}

int32_t checkSpec(const FftRealSpec* spec) {
    if (spec == nullptr) return DSP_STATUS_NULL_POINTER;
    if (spec->id != FFT_REAL_SPEC_ID) return DSP_STATUS_BAD_SPEC;
    return DSP_STATUS_OK;
}

int32_t forward(const double* src, Complex64* dst, const FftRealSpec* spec, uint8_t* work) {
    if (const int32_t status = checkSpec(spec); status != DSP_STATUS_OK) return status;
    if (src == nullptr || dst == nullptr) return DSP_STATUS_NULL_POINTER;
    uint8_t* area = nullptr;
    uint8_t* owned = nullptr;
    if (!workFor(spec, work, area, owned)) return DSP_STATUS_NO_MEMORY;

    const int32_t half = int32_t{1} << (spec->order - 1);
    const auto* z = reinterpret_cast<const Complex64*>(src);
    if (z == dst) {
        dspFftFwdInPlace(dst, spec->halfSpec, area);
    } else {
        dspFftFwd(z, dst, spec->halfSpec, area);
    }
    const double s = spec->scaleFwd == 1 ? spec->scale : 1.0;
    const Complex64 z0 = dst[0];
    dst[0] = {s * (z0.re + z0.im), 0.0};
    dst[half] = {s * (z0.re - z0.im), 0.0};
    fftActiveKernels().realFwdPass(dst, dst, half, spec->twiddles, 0.5 * s);

    dspFree(owned);
    return DSP_STATUS_OK;
}

int32_t inverse(const Complex64* src, double* dst, const FftRealSpec* spec, uint8_t* work) {
    if (const int32_t status = checkSpec(spec); status != DSP_STATUS_OK) return status;
    if (src == nullptr || dst == nullptr) return DSP_STATUS_NULL_POINTER;
    uint8_t* area = nullptr;
    uint8_t* owned = nullptr;
    if (!workFor(spec, work, area, owned)) return DSP_STATUS_NO_MEMORY;

    const int32_t half = int32_t{1} << (spec->order - 1);
    auto* z = reinterpret_cast<Complex64*>(dst);
    const double s = spec->scaleInv == 1 ? spec->scale : 1.0;
    // Bins 0 and N are read before anything is written (in place, z[0] is bin 0).
    const double first = src[0].re;
    const double last = src[half].re;
    fftActiveKernels().realInvPass(src, z, half, spec->twiddles, s);
    z[0] = {s * (first + last), s * (first - last)};
    dspFftInvInPlace(z, spec->halfSpec, area);

    dspFree(owned);
    return DSP_STATUS_OK;
}

}  // namespace

int32_t dspFftRealCreate(FftRealSpec** out, int32_t order, int32_t flag, int32_t hint) {
    if (out == nullptr) return DSP_STATUS_NULL_POINTER;
    if (order < FFT_REAL_MIN_ORDER || order > FFT_REAL_MAX_ORDER) return DSP_STATUS_BAD_ORDER;
    if (!validFlag(flag)) return DSP_STATUS_BAD_FLAG;

    FftSpec* half = nullptr;
    if (const int32_t status = dspFftCreate(&half, order - 1, FFT_SCALE_NONE, hint);
        status != DSP_STATUS_OK) {
        return status;
    }
    const int64_t twiddleCount = (int64_t{1} << order) / 4 + 1;
    auto* block = static_cast<unsigned char*>(dspMalloc(kHeaderBytes + 16 * twiddleCount));
    if (block == nullptr) {
        dspFftFree(half);
        return DSP_STATUS_NO_MEMORY;
    }
    auto* spec = reinterpret_cast<FftRealSpec*>(block);
    std::memset(spec, 0, sizeof(FftRealSpec));
    spec->twiddles = reinterpret_cast<Complex64*>(block + kHeaderBytes);
    if (!buildTwiddles(spec->twiddles, order)) {
        dspFree(block);
        dspFftFree(half);
        return DSP_STATUS_NO_MEMORY;
    }

    const double length = std::ldexp(1.0, order);
    spec->order = order;
    spec->hint = hint;
    switch (flag) {
        case FFT_SCALE_FWD:
            spec->scaleFwd = 1;
            spec->scale = 1.0 / length;
            break;
        case FFT_SCALE_INV:
            spec->scaleInv = 1;
            spec->scale = 1.0 / length;
            break;
        case FFT_SCALE_SQRT:
            spec->scaleFwd = 1;
            spec->scaleInv = 1;
            spec->scale = 1.0 / std::sqrt(length);
            break;
        default:
            break;
    }
    spec->workBytes = half->workBytes;
    spec->block = block;
    spec->halfSpec = half;
    spec->id = FFT_REAL_SPEC_ID;
    *out = spec;
    return DSP_STATUS_OK;
}

int32_t dspFftRealWorkSize(const FftRealSpec* spec, int32_t* out) {
    if (out == nullptr || spec == nullptr) return DSP_STATUS_NULL_POINTER;
    if (spec->id != FFT_REAL_SPEC_ID) return DSP_STATUS_BAD_SPEC;
    *out = spec->workBytes > 0 ? spec->workBytes + 64 : 0;
    return DSP_STATUS_OK;
}

int32_t dspFftRealFree(FftRealSpec* spec) {
    if (const int32_t status = checkSpec(spec); status != DSP_STATUS_OK) return status;
    spec->id = 0;
    dspFftFree(spec->halfSpec);
    dspFree(spec->block);
    return DSP_STATUS_OK;
}

int32_t dspFftRealFwd(const double* src, Complex64* dst, const FftRealSpec* spec, uint8_t* work) {
    return forward(src, dst, spec, work);
}

int32_t dspFftRealInv(const Complex64* src, double* dst, const FftRealSpec* spec, uint8_t* work) {
    return inverse(src, dst, spec, work);
}

int32_t dspFftRealFwdInPlace(Complex64* srcdst, const FftRealSpec* spec, uint8_t* work) {
    return forward(srcdst == nullptr ? nullptr : &srcdst->re, srcdst, spec, work);
}

int32_t dspFftRealInvInPlace(Complex64* srcdst, const FftRealSpec* spec, uint8_t* work) {
    return inverse(srcdst, srcdst == nullptr ? nullptr : &srcdst->re, spec, work);
}
