// Transforms of 1 to 32 points, unrolled by the compiler from one radix-2 template. Their only
// constants are cos and sin of multiples of pi/16.
#include "dsp/fft_internal.h"

namespace {

// cos(2*pi*t/32) for t = 0..8.
constexpr double kCos32[9] = {
    1.0,
    0x1.f6297cff75cb0p-1,  // cos(pi/16)
    0x1.d906bcf328d46p-1,  // cos(pi/8)
    0x1.a9b66290ea1a3p-1,  // cos(3pi/16)
    0x1.6a09e667f3bcdp-1,  // cos(pi/4)
    0x1.1c73b39ae68c8p-1,  // sin(3pi/16)
    0x1.87de2a6aea963p-2,  // sin(pi/8)
    0x1.8f8b83c69a60bp-3,  // sin(pi/16)
    0.0,
};

constexpr double cos32(int t) {
    return t <= 8 ? kCos32[t] : -kCos32[16 - t];
}
constexpr double sin32(int t) {
    return t <= 8 ? kCos32[8 - t] : kCos32[t - 8];
}

template <int N, bool Inverse, int K>
inline void butterflies(Complex64* out) {
    if constexpr (K < N / 2) {
        constexpr int t = K * (32 / N);
        const Complex64 e = out[K];
        const Complex64 o = out[K + N / 2];
        Complex64 w{};
        if constexpr (t == 0) {
            w = o;
        } else if constexpr (t == 8) {
            // Multiplying by -i (forward) or +i (inverse) only moves parts.
            w = Inverse ? Complex64{-o.im, o.re} : Complex64{o.im, -o.re};
        } else {
            constexpr double c = cos32(t);
            constexpr double s = Inverse ? sin32(t) : -sin32(t);
            w = {o.re * c - o.im * s, o.re * s + o.im * c};
        }
        out[K] = {e.re + w.re, e.im + w.im};
        out[K + N / 2] = {e.re - w.re, e.im - w.im};
        butterflies<N, Inverse, K + 1>(out);
    }
}

template <int N, bool Inverse>
inline void decimateInTime(const Complex64* in, int stride, Complex64* out) {
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        decimateInTime<N / 2, Inverse>(in, 2 * stride, out);
        decimateInTime<N / 2, Inverse>(in + stride, 2 * stride, out + N / 2);
        butterflies<N, Inverse, 0>(out);
    }
}

template <int N, bool Inverse, bool Scaled>
void smallKernel(const Complex64* src, Complex64* dst, double factor) {
    // A private copy of the input lets dst be the same array as src.
    Complex64 input[N];
    for (int i = 0; i < N; ++i) input[i] = src[i];
    decimateInTime<N, Inverse>(input, 1, dst);
    if constexpr (Scaled) {
        for (int i = 0; i < N; ++i) dst[i] = {dst[i].re * factor, dst[i].im * factor};
    } else {
        (void)factor;
    }
}

}  // namespace

// Sizes 1 and 2 are the same in both directions.
const FftSmallKernel fftSmallKernelsFwd[6] = {
    smallKernel<1, false, false>, smallKernel<2, false, false>,  smallKernel<4, false, false>,
    smallKernel<8, false, false>, smallKernel<16, false, false>, smallKernel<32, false, false>,
};
const FftSmallKernel fftSmallKernelsFwdScaled[6] = {
    smallKernel<1, false, true>, smallKernel<2, false, true>,  smallKernel<4, false, true>,
    smallKernel<8, false, true>, smallKernel<16, false, true>, smallKernel<32, false, true>,
};
const FftSmallKernel fftSmallKernelsInv[6] = {
    smallKernel<1, false, false>, smallKernel<2, false, false>, smallKernel<4, true, false>,
    smallKernel<8, true, false>,  smallKernel<16, true, false>, smallKernel<32, true, false>,
};
const FftSmallKernel fftSmallKernelsInvScaled[6] = {
    smallKernel<1, false, true>, smallKernel<2, false, true>, smallKernel<4, true, true>,
    smallKernel<8, true, true>,  smallKernel<16, true, true>, smallKernel<32, true, true>,
};
