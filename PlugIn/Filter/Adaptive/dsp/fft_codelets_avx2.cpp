// The AVX2 + FMA codelets of fft_codelets.h: two complex values per 256-bit register. The leaf
// passes put two independent groups side by side (one per 128-bit lane), so that all their
// butterflies are lane-wise; the radix-16 passes hold the neighbouring columns k, k + 1.
// Compiled with -mavx2 -mfma and used only on processors that have both.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "fft_codelets.h"
#include "fft_twiddles.h"

namespace {

using V = __m256d;

inline V load(const Complex64* p) {
    return _mm256_loadu_pd(&p->re);
}
inline void store(Complex64* p, V v) {
    _mm256_storeu_pd(&p->re, v);
}
inline V add(V a, V b) {
    return _mm256_add_pd(a, b);
}
inline V sub(V a, V b) {
    return _mm256_sub_pd(a, b);
}
inline V swapParts(V a) {
    return _mm256_permute_pd(a, 0x5);
}

// Times -i (forward) or +i (inverse).
template <bool Inverse>
inline V rotate(V a) {
    const V sign =
        Inverse ? _mm256_set_pd(0.0, -0.0, 0.0, -0.0) : _mm256_set_pd(-0.0, 0.0, -0.0, 0.0);
    return _mm256_xor_pd(swapParts(a), sign);
}

// a times w (forward) or conj(w) (inverse), w's real and imaginary parts spread over the lanes.
template <bool Inverse>
inline V twiddle(V a, V re, V im) {
    const V cross = _mm256_mul_pd(swapParts(a), im);
    if constexpr (Inverse) {
        return _mm256_fmsubadd_pd(a, re, cross);
    } else {
        return _mm256_fmaddsub_pd(a, re, cross);
    }
}

// By one factor of a record (re, im) on every lane.
template <bool Inverse>
inline V twiddleBy(V a, const double* w) {
    return twiddle<Inverse>(a, _mm256_broadcast_sd(w), _mm256_broadcast_sd(w + 1));
}

// By the factors of a pair of columns in the split layout (real parts, then imaginary parts).
template <bool Inverse>
inline V twiddleSplit(V a, const double* f) {
    return twiddle<Inverse>(a, _mm256_loadu_pd(f), _mm256_loadu_pd(f + 4));
}

// The radix-4 butterfly of the kernel: t1 from block 1 (residue 2), t2 from block 2 (residue 1).
template <bool Inverse>
inline void butterfly4(V t0, V t1, V t2, V t3, V& y0, V& y1, V& y2, V& y3) {
    const V b0 = add(t0, t1);
    const V b1 = sub(t0, t1);
    const V c0 = add(t2, t3);
    const V c1 = rotate<Inverse>(sub(t2, t3));
    y0 = add(b0, c0);
    y2 = sub(b0, c0);
    y1 = add(b1, c1);
    y3 = sub(b1, c1);
}

// The first passes on a[0..G): the group's values in bit-reversed order, transformed in place
// into natural order. rec: the kernel records of length 2^m (record r holds w^r, w^2r, w^3r,
// w = e^(-2 pi i / 2^m)).
template <bool Inverse>
[[gnu::always_inline]] inline void leaf16(V* a, const double* rec, ptrdiff_t m16) {
#pragma GCC unroll 32
    for (int u = 0; u < 16; u += 4) {
        butterfly4<Inverse>(a[u], a[u + 1], a[u + 2], a[u + 3], a[u], a[u + 1], a[u + 2], a[u + 3]);
    }
#pragma GCC unroll 32
    for (int k = 0; k < 4; ++k) {
        V t1 = a[4 + k];
        V t2 = a[8 + k];
        V t3 = a[12 + k];
        if (k != 0) {
            const double* r = rec + 6 * k * m16;
            t1 = twiddleBy<Inverse>(t1, r + 2);
            t2 = twiddleBy<Inverse>(t2, r);
            t3 = twiddleBy<Inverse>(t3, r + 4);
        }
        butterfly4<Inverse>(a[k], t1, t2, t3, a[k], a[4 + k], a[8 + k], a[12 + k]);
    }
}

template <bool Inverse>
[[gnu::always_inline]] inline void leaf32(V* a, const double* rec, ptrdiff_t m32) {
    const double* w8 = rec + 6 * 4 * m32;
#pragma GCC unroll 32
    for (int g = 0; g < 32; g += 8) {
        butterfly4<Inverse>(a[g], a[g + 1], a[g + 2], a[g + 3], a[g], a[g + 1], a[g + 2], a[g + 3]);
        butterfly4<Inverse>(a[g + 4], a[g + 5], a[g + 6], a[g + 7], a[g + 4], a[g + 5], a[g + 6],
                            a[g + 7]);
        const V o1 = twiddleBy<Inverse>(a[g + 5], w8);
        const V o2 = rotate<Inverse>(a[g + 6]);
        const V o3 = twiddleBy<Inverse>(a[g + 7], w8 + 4);
        const V e0 = a[g];
        const V o0 = a[g + 4];
        a[g] = add(e0, o0);
        a[g + 4] = sub(e0, o0);
        const V e1 = a[g + 1];
        a[g + 1] = add(e1, o1);
        a[g + 5] = sub(e1, o1);
        const V e2 = a[g + 2];
        a[g + 2] = add(e2, o2);
        a[g + 6] = sub(e2, o2);
        const V e3 = a[g + 3];
        a[g + 3] = add(e3, o3);
        a[g + 7] = sub(e3, o3);
    }
#pragma GCC unroll 32
    for (int k = 0; k < 8; ++k) {
        V t1 = a[8 + k];
        V t2 = a[16 + k];
        V t3 = a[24 + k];
        if (k != 0) {
            const double* r = rec + 6 * k * m32;
            t1 = twiddleBy<Inverse>(t1, r + 2);
            t2 = twiddleBy<Inverse>(t2, r);
            t3 = twiddleBy<Inverse>(t3, r + 4);
        }
        butterfly4<Inverse>(a[k], t1, t2, t3, a[k], a[8 + k], a[16 + k], a[24 + k]);
    }
}

template <bool Inverse, int Bits>
[[gnu::always_inline]] inline void leafGroup(V* a, const double* rec, int32_t leafOrder) {
    const ptrdiff_t step = ptrdiff_t{1} << (leafOrder - Bits);
    if constexpr (Bits == 4) {
        leaf16<Inverse>(a, rec, step);
    } else {
        leaf32<Inverse>(a, rec, step);
    }
}

inline uint32_t reverseBits(uint32_t v, int32_t bits) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    v = (v >> 16) | (v << 16);
    return bits == 0 ? 0 : v >> (32 - bits);
}

constexpr int kRev4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
constexpr int kRev5[32] = {0, 16, 8, 24, 4, 20, 12, 28, 2, 18, 10, 26, 6, 22, 14, 30,
                           1, 17, 9, 25, 5, 21, 13, 29, 3, 19, 11, 27, 7, 23, 15, 31};

constexpr int kRev2[4] = {0, 2, 1, 3};
constexpr int kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

template <int Bits>
constexpr int reversedIndex(int t) {
    return Bits == 2 ? kRev2[t] : Bits == 3 ? kRev3[t] : Bits == 4 ? kRev4[t] : kRev5[t];
}

// Leaf groups straight from the natural-order source: group p of the bit-reversed array holds
// src[rev(p) + rev_Bits(t) * N / 2^Bits], t = 0 .. 2^Bits - 1, and the groups p with rev(p) = 2r
// and 2r + 1 read adjacent values, so one load fills both lanes. Large sources are read a whole
// cache line of every row at a time (the groups of 2r and 2r + 2 together): the rows lie a
// power of two apart and share a few cache sets, so a line left for later would be evicted.
template <bool Inverse, bool Scaled, int Bits>
[[gnu::always_inline]] inline void leafCopyGroups(V* a, Complex64* dst, ptrdiff_t r,
                                                  int32_t groupBits, ptrdiff_t upper,
                                                  const double* rec, int32_t leafOrder) {
    constexpr int G = 1 << Bits;
    leafGroup<Inverse, Bits>(a, rec, leafOrder);
    Complex64* y =
        dst + (static_cast<ptrdiff_t>(reverseBits(static_cast<uint32_t>(r), groupBits)) << Bits);
#pragma GCC unroll 32
    for (int t = 0; t < G; t += 2) {
        store(y + t, _mm256_permute2f128_pd(a[t], a[t + 1], 0x20));
        store(y + upper + t, _mm256_permute2f128_pd(a[t], a[t + 1], 0x31));
    }
}

template <bool Inverse, bool Scaled, int Bits>
void leafCopyT(const Complex64* src, Complex64* dst, int32_t order, int32_t leafOrder,
               const double* rec, double factor) {
    constexpr int G = 1 << Bits;
    const int32_t groupBits = order - Bits;
    const ptrdiff_t stride = ptrdiff_t{1} << groupBits;
    const ptrdiff_t upper = ptrdiff_t{1} << (order - 1);  // group p + 2^(groupBits-1), times G
    const V f = _mm256_set1_pd(factor);
    // The groups are taken in the order they are stored: stores that miss the cache are the
    // costly ones.
    if (order <= 11) {
        for (ptrdiff_t p = 0; p < stride / 2; ++p) {
            const ptrdiff_t r = reverseBits(static_cast<uint32_t>(p), groupBits);
            V a[G];
#pragma GCC unroll 32
            for (int t = 0; t < G; ++t) {
                a[t] = load(src + reversedIndex<Bits>(t) * stride + r);
                if constexpr (Scaled) a[t] = _mm256_mul_pd(a[t], f);
            }
            leafCopyGroups<Inverse, Scaled, Bits>(a, dst, r, groupBits, upper, rec, leafOrder);
        }
        return;
    }
    for (ptrdiff_t p = 0; p < stride / 4; ++p) {
        const ptrdiff_t r = reverseBits(static_cast<uint32_t>(p), groupBits);
        V a[G];
        V b[G];
#pragma GCC unroll 32
        for (int t = 0; t < G; ++t) {
            const Complex64* s = src + reversedIndex<Bits>(t) * stride + r;
            a[t] = load(s);
            b[t] = load(s + 2);
            if constexpr (Scaled) {
                a[t] = _mm256_mul_pd(a[t], f);
                b[t] = _mm256_mul_pd(b[t], f);
            }
        }
        leafCopyGroups<Inverse, Scaled, Bits>(a, dst, r, groupBits, upper, rec, leafOrder);
        leafCopyGroups<Inverse, Scaled, Bits>(b, dst, r + 2, groupBits, upper, rec, leafOrder);
    }
}

// Leaf groups of a bit-reversed array, two neighbouring groups side by side.
template <bool Inverse, bool Scaled, int Bits>
void leafInPlaceT(Complex64* x, int32_t leafOrder, const double* rec, double factor) {
    constexpr int G = 1 << Bits;
    const ptrdiff_t length = ptrdiff_t{1} << leafOrder;
    const V f = _mm256_set1_pd(factor);
    for (ptrdiff_t p = 0; p < length; p += 2 * G) {
        V a[G];
#pragma GCC unroll 32
        for (int t = 0; t < G; t += 2) {
            const V first = load(x + p + t);
            const V second = load(x + p + G + t);
            a[t] = _mm256_permute2f128_pd(first, second, 0x20);
            a[t + 1] = _mm256_permute2f128_pd(first, second, 0x31);
            if constexpr (Scaled) {
                a[t] = _mm256_mul_pd(a[t], f);
                a[t + 1] = _mm256_mul_pd(a[t + 1], f);
            }
        }
        leafGroup<Inverse, Bits>(a, rec, leafOrder);
#pragma GCC unroll 32
        for (int t = 0; t < G; t += 2) {
            store(x + p + t, _mm256_permute2f128_pd(a[t], a[t + 1], 0x20));
            store(x + p + G + t, _mm256_permute2f128_pd(a[t], a[t + 1], 0x31));
        }
    }
}

// The split copy of the stage of size 4q (fft_twiddles.h).
const double* splitStage(const double* rec, int32_t leafOrder, ptrdiff_t q) {
    const double* split = rec + fftSplitTwiddleOffset(leafOrder);
    for (ptrdiff_t s = fftFirstTwiddledStage(leafOrder); s < q; s *= 4) split += 12 * s;
    return split;
}

// One radix-4 stage of size 4q from in to out (in place when equal).
template <bool Inverse, ptrdiff_t q>
void pass4(const Complex64* in, Complex64* out, ptrdiff_t length, const double* split) {
    for (ptrdiff_t g = 0; g < length; g += 4 * q) {
        for (ptrdiff_t k = 0; k < q; k += 2) {
            const double* f = split + 12 * k;
            const Complex64* b = in + g + k;
            Complex64* y = out + g + k;
            V y0, y1, y2, y3;
            butterfly4<Inverse>(load(b), twiddleSplit<Inverse>(load(b + q), f + 8),
                                twiddleSplit<Inverse>(load(b + 2 * q), f),
                                twiddleSplit<Inverse>(load(b + 3 * q), f + 16), y0, y1, y2, y3);
            store(y, y0);
            store(y + q, y1);
            store(y + 2 * q, y2);
            store(y + 3 * q, y3);
        }
    }
}

// The radix-4 stages of sizes 4q and 16q in one pass from in to out (in place when equal).
template <bool Inverse, ptrdiff_t q>
void pass16(const Complex64* in, Complex64* out, ptrdiff_t length, const double* splitA,
            const double* splitB) {
    for (ptrdiff_t g = 0; g < length; g += 16 * q) {
        for (ptrdiff_t k = 0; k < q; k += 2) {
            const double* fa = splitA + 12 * k;
            const Complex64* b = in + g + k;
            V y[16];
#pragma GCC unroll 32
            for (int u = 0; u < 4; ++u) {
                const Complex64* s = b + 4 * u * q;
                butterfly4<Inverse>(load(s), twiddleSplit<Inverse>(load(s + q), fa + 8),
                                    twiddleSplit<Inverse>(load(s + 2 * q), fa),
                                    twiddleSplit<Inverse>(load(s + 3 * q), fa + 16), y[4 * u],
                                    y[4 * u + 1], y[4 * u + 2], y[4 * u + 3]);
            }
            Complex64* o = out + g + k;
#pragma GCC unroll 32
            for (int v = 0; v < 4; ++v) {
                const double* fb = splitB + 12 * (k + v * q);
                V z0, z1, z2, z3;
                butterfly4<Inverse>(y[v], twiddleSplit<Inverse>(y[4 + v], fb + 8),
                                    twiddleSplit<Inverse>(y[8 + v], fb),
                                    twiddleSplit<Inverse>(y[12 + v], fb + 16), z0, z1, z2, z3);
                Complex64* p = o + v * q;
                store(p, z0);
                store(p + 4 * q, z1);
                store(p + 8 * q, z2);
                store(p + 12 * q, z3);
            }
        }
    }
}

// The stages after the leaf pass: the first from in to out, the others in place on out.
template <bool Inverse>
void rest(const Complex64* in, Complex64* out, int32_t leafOrder, const double* rec) {
    const ptrdiff_t n = ptrdiff_t{1} << leafOrder;
    const auto split = [rec, leafOrder](ptrdiff_t q) { return splitStage(rec, leafOrder, q); };
    switch (leafOrder) {
        case 6:
            pass4<Inverse, 16>(in, out, n, split(16));
            break;
        case 7:
            pass4<Inverse, 32>(in, out, n, split(32));
            break;
        case 8:
            pass16<Inverse, 16>(in, out, n, split(16), split(64));
            break;
        case 9:
            pass16<Inverse, 32>(in, out, n, split(32), split(128));
            break;
        default:
            pass16<Inverse, 16>(in, out, n, split(16), split(64));
            pass4<Inverse, 256>(out, out, n, split(256));
            break;
    }
}

template <bool Inverse>
void leafCopy(const Complex64* src, Complex64* dst, int32_t order, int32_t leafOrder,
              const double* rec, double factor) {
    if (leafOrder % 2 == 1) {
        if (factor != 1.0) {
            leafCopyT<Inverse, true, 5>(src, dst, order, leafOrder, rec, factor);
        } else {
            leafCopyT<Inverse, false, 5>(src, dst, order, leafOrder, rec, factor);
        }
    } else if (factor != 1.0) {
        leafCopyT<Inverse, true, 4>(src, dst, order, leafOrder, rec, factor);
    } else {
        leafCopyT<Inverse, false, 4>(src, dst, order, leafOrder, rec, factor);
    }
}

template <bool Inverse>
void leafRest(Complex64* data, int32_t leafOrder, const double* rec) {
    rest<Inverse>(data, data, leafOrder, rec);
}

template <bool Inverse>
void leafInPlace(Complex64* data, int32_t leafOrder, const double* rec, double factor) {
    if (leafOrder % 2 == 1) {
        if (factor != 1.0) {
            leafInPlaceT<Inverse, true, 5>(data, leafOrder, rec, factor);
        } else {
            leafInPlaceT<Inverse, false, 5>(data, leafOrder, rec, factor);
        }
    } else if (factor != 1.0) {
        leafInPlaceT<Inverse, true, 4>(data, leafOrder, rec, factor);
    } else {
        leafInPlaceT<Inverse, false, 4>(data, leafOrder, rec, factor);
    }
    rest<Inverse>(data, data, leafOrder, rec);
}

// The whole transforms of orders 6..10 keep four columns' real parts in one register and their
// imaginary parts in another between the passes: buffer block b (8 f64) holds the real parts of
// points 4b .. 4b + 3, then their imaginary parts. A product by a factor then needs no shuffle,
// and a product by -i or +i is only a renaming. The leaf pass converts from the natural
// interleaved values, the last pass converts back.
struct Sc {
    V re;
    V im;
};

inline Sc scAdd(Sc a, Sc b) {
    return {add(a.re, b.re), add(a.im, b.im)};
}
inline Sc scSub(Sc a, Sc b) {
    return {sub(a.re, b.re), sub(a.im, b.im)};
}

// a times w (forward) or conj(w) (inverse).
template <bool Inverse>
inline Sc scTwiddle(Sc a, V wr, V wi) {
    if constexpr (Inverse) {
        return {_mm256_fmadd_pd(a.im, wi, _mm256_mul_pd(a.re, wr)),
                _mm256_fnmadd_pd(a.re, wi, _mm256_mul_pd(a.im, wr))};
    } else {
        return {_mm256_fnmadd_pd(a.im, wi, _mm256_mul_pd(a.re, wr)),
                _mm256_fmadd_pd(a.re, wi, _mm256_mul_pd(a.im, wr))};
    }
}

template <bool Inverse>
inline Sc scTwiddleBy(Sc a, const double* w) {
    return scTwiddle<Inverse>(a, _mm256_broadcast_sd(w), _mm256_broadcast_sd(w + 1));
}

// The radix-4 butterfly of the kernel; the product by -i (forward) or +i (inverse) of t2 - t3
// is folded into the sums.
template <bool Inverse>
inline void scButterfly4(Sc t0, Sc t1, Sc t2, Sc t3, Sc& y0, Sc& y1, Sc& y2, Sc& y3) {
    const Sc b0 = scAdd(t0, t1);
    const Sc b1 = scSub(t0, t1);
    const Sc c0 = scAdd(t2, t3);
    const Sc d = scSub(t2, t3);
    y0 = scAdd(b0, c0);
    y2 = scSub(b0, c0);
    if constexpr (Inverse) {
        // +i d = (-d.im, d.re)
        y1 = {sub(b1.re, d.im), add(b1.im, d.re)};
        y3 = {add(b1.re, d.im), sub(b1.im, d.re)};
    } else {
        // -i d = (d.im, -d.re)
        y1 = {add(b1.re, d.im), sub(b1.im, d.re)};
        y3 = {sub(b1.re, d.im), add(b1.im, d.re)};
    }
}

template <bool Inverse>
[[gnu::always_inline]] inline void scLeaf16(Sc* a, const double* rec, ptrdiff_t m16) {
#pragma GCC unroll 32
    for (int u = 0; u < 16; u += 4) {
        scButterfly4<Inverse>(a[u], a[u + 1], a[u + 2], a[u + 3], a[u], a[u + 1], a[u + 2],
                              a[u + 3]);
    }
#pragma GCC unroll 32
    for (int k = 0; k < 4; ++k) {
        Sc t1 = a[4 + k];
        Sc t2 = a[8 + k];
        Sc t3 = a[12 + k];
        if (k != 0) {
            const double* r = rec + 6 * k * m16;
            t1 = scTwiddleBy<Inverse>(t1, r + 2);
            t2 = scTwiddleBy<Inverse>(t2, r);
            t3 = scTwiddleBy<Inverse>(t3, r + 4);
        }
        scButterfly4<Inverse>(a[k], t1, t2, t3, a[k], a[4 + k], a[8 + k], a[12 + k]);
    }
}

// The first stage and the radix-2 stage on groups of eight (w8: record M/8).
template <bool Inverse>
[[gnu::always_inline]] inline void scGroups8(Sc* a, int count, const double* w8) {
#pragma GCC unroll 32
    for (int g = 0; g < count; g += 8) {
        scButterfly4<Inverse>(a[g], a[g + 1], a[g + 2], a[g + 3], a[g], a[g + 1], a[g + 2],
                              a[g + 3]);
        scButterfly4<Inverse>(a[g + 4], a[g + 5], a[g + 6], a[g + 7], a[g + 4], a[g + 5], a[g + 6],
                              a[g + 7]);
        const Sc o1 = scTwiddleBy<Inverse>(a[g + 5], w8);
        const Sc o2 = a[g + 6];
        // o2 times -i (forward) or +i (inverse), folded into the sums.
        const Sc r2 = Inverse ? Sc{_mm256_xor_pd(o2.im, _mm256_set1_pd(-0.0)), o2.re}
                              : Sc{o2.im, _mm256_xor_pd(o2.re, _mm256_set1_pd(-0.0))};
        const Sc o3 = scTwiddleBy<Inverse>(a[g + 7], w8 + 4);
        const Sc e0 = a[g];
        const Sc o0 = a[g + 4];
        a[g] = scAdd(e0, o0);
        a[g + 4] = scSub(e0, o0);
        const Sc e1 = a[g + 1];
        a[g + 1] = scAdd(e1, o1);
        a[g + 5] = scSub(e1, o1);
        const Sc e2 = a[g + 2];
        a[g + 2] = scAdd(e2, r2);
        a[g + 6] = scSub(e2, r2);
        const Sc e3 = a[g + 3];
        a[g + 3] = scAdd(e3, o3);
        a[g + 7] = scSub(e3, o3);
    }
}

template <bool Inverse>
[[gnu::always_inline]] inline void scLeaf32(Sc* a, const double* rec, ptrdiff_t m32) {
    scGroups8<Inverse>(a, 32, rec + 6 * 4 * m32);
#pragma GCC unroll 32
    for (int k = 0; k < 8; ++k) {
        Sc t1 = a[8 + k];
        Sc t2 = a[16 + k];
        Sc t3 = a[24 + k];
        if (k != 0) {
            const double* r = rec + 6 * k * m32;
            t1 = scTwiddleBy<Inverse>(t1, r + 2);
            t2 = scTwiddleBy<Inverse>(t2, r);
            t3 = scTwiddleBy<Inverse>(t3, r + 4);
        }
        scButterfly4<Inverse>(a[k], t1, t2, t3, a[k], a[8 + k], a[16 + k], a[24 + k]);
    }
}

// 4 x 4 transpose of f64 values.
inline void transpose4(V& r0, V& r1, V& r2, V& r3) {
    const V t0 = _mm256_unpacklo_pd(r0, r1);
    const V t1 = _mm256_unpackhi_pd(r0, r1);
    const V t2 = _mm256_unpacklo_pd(r2, r3);
    const V t3 = _mm256_unpackhi_pd(r2, r3);
    r0 = _mm256_permute2f128_pd(t0, t2, 0x20);
    r1 = _mm256_permute2f128_pd(t1, t3, 0x20);
    r2 = _mm256_permute2f128_pd(t0, t2, 0x31);
    r3 = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// The leaf groups on the four lanes, transformed and stored in split form: lane l's group
// starts laneStep * l f64 behind y. rec: the records of the kernel length 2^leafOrder.
template <bool Inverse, int Bits>
[[gnu::always_inline]] inline void scLeafStore(Sc* a, double* y, ptrdiff_t laneStep,
                                               const double* rec, int32_t leafOrder) {
    constexpr int G = 1 << Bits;
    if constexpr (Bits == 2) {
        scButterfly4<Inverse>(a[0], a[1], a[2], a[3], a[0], a[1], a[2], a[3]);
    } else if constexpr (Bits == 3) {
        scGroups8<Inverse>(a, 8, rec + 6 * (ptrdiff_t{1} << (leafOrder - 3)));
    } else if constexpr (Bits == 4) {
        scLeaf16<Inverse>(a, rec, ptrdiff_t{1} << (leafOrder - 4));
    } else {
        scLeaf32<Inverse>(a, rec, ptrdiff_t{1} << (leafOrder - 5));
    }
#pragma GCC unroll 32
    for (int b = 0; b < G; b += 4) {
        V re0 = a[b].re, re1 = a[b + 1].re, re2 = a[b + 2].re, re3 = a[b + 3].re;
        V im0 = a[b].im, im1 = a[b + 1].im, im2 = a[b + 2].im, im3 = a[b + 3].im;
        transpose4(re0, re1, re2, re3);
        transpose4(im0, im1, im2, im3);
        double* o = y + 2 * b;
        _mm256_storeu_pd(o, re0);
        _mm256_storeu_pd(o + 4, im0);
        _mm256_storeu_pd(o + laneStep, re1);
        _mm256_storeu_pd(o + laneStep + 4, im1);
        _mm256_storeu_pd(o + 2 * laneStep, re2);
        _mm256_storeu_pd(o + 2 * laneStep + 4, im2);
        _mm256_storeu_pd(o + 3 * laneStep, re3);
        _mm256_storeu_pd(o + 3 * laneStep + 4, im3);
    }
}

// The leaf pass from the natural-order source of 2^order points into the split buffer: the four
// groups p + l N / (4 G), l = 0..3, whose reversed indices are r .. r + 3, one per lane (the
// de-interleaving puts source r + l' on lane 0, 2, 1, 3 for l' = 0, 1, 2, 3, which is that
// order). The groups are taken in the order they are stored.
template <bool Inverse, bool Scaled, int Bits>
void scLeafT(const Complex64* src, double* buf, int32_t order, int32_t leafOrder, const double* rec,
             double factor) {
    constexpr int G = 1 << Bits;
    const int32_t groupBits = order - Bits;
    const ptrdiff_t stride = ptrdiff_t{1} << groupBits;
    const ptrdiff_t laneStep = 2 * (ptrdiff_t{1} << (order - 2));
    const V f = _mm256_set1_pd(factor);
    for (ptrdiff_t p = 0; p < stride / 4; ++p) {
        const ptrdiff_t r = reverseBits(static_cast<uint32_t>(p), groupBits);
        Sc a[G];
#pragma GCC unroll 32
        for (int t = 0; t < G; ++t) {
            const Complex64* s = src + reversedIndex<Bits>(t) * stride + r;
            V x0 = load(s);
            V x1 = load(s + 2);
            if constexpr (Scaled) {
                x0 = _mm256_mul_pd(x0, f);
                x1 = _mm256_mul_pd(x1, f);
            }
            a[t] = {_mm256_unpacklo_pd(x0, x1), _mm256_unpackhi_pd(x0, x1)};
        }
        scLeafStore<Inverse, Bits>(a, buf + 2 * p * G, laneStep, rec, leafOrder);
    }
}

// The same leaf pass on a piece already in bit-reversed order, in place: lane l takes group
// p + l P / (4 G) and its results go where it was read.
template <bool Inverse, bool Scaled, int Bits>
void scLeafInPlaceT(Complex64* x, int32_t leafOrder, const double* rec, double factor) {
    constexpr int G = 1 << Bits;
    const ptrdiff_t quarter = (ptrdiff_t{1} << leafOrder) / 4;  // points between lanes' groups
    const V f = _mm256_set1_pd(factor);
    for (ptrdiff_t p = 0; p < quarter / G; ++p) {
        const Complex64* s = x + p * G;
        Sc a[G];
#pragma GCC unroll 32
        for (int t = 0; t < G; ++t) {
            // [group 0 | group 2] and [group 1 | group 3]
            V x0 = _mm256_loadu2_m128d(&s[2 * quarter + t].re, &s[t].re);
            V x1 = _mm256_loadu2_m128d(&s[3 * quarter + t].re, &s[quarter + t].re);
            if constexpr (Scaled) {
                x0 = _mm256_mul_pd(x0, f);
                x1 = _mm256_mul_pd(x1, f);
            }
            a[t] = {_mm256_unpacklo_pd(x0, x1), _mm256_unpackhi_pd(x0, x1)};
        }
        scLeafStore<Inverse, Bits>(a, &x[p * G].re, 2 * quarter, rec, leafOrder);
    }
}

inline Sc scLoad(const double* buf, ptrdiff_t i) {
    return {_mm256_loadu_pd(buf + 2 * i), _mm256_loadu_pd(buf + 2 * i + 4)};
}

// Points i .. i + 3: to the split buffer, or interleaved to the output (Last).
template <bool Last>
inline void scStore(double* out, ptrdiff_t i, Sc v) {
    if constexpr (Last) {
        const V lo = _mm256_unpacklo_pd(v.re, v.im);  // points 0, 2
        const V hi = _mm256_unpackhi_pd(v.re, v.im);  // points 1, 3
        _mm256_storeu_pd(out + 2 * i, _mm256_permute2f128_pd(lo, hi, 0x20));
        _mm256_storeu_pd(out + 2 * i + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
    } else {
        _mm256_storeu_pd(out + 2 * i, v.re);
        _mm256_storeu_pd(out + 2 * i + 4, v.im);
    }
}

template <bool Inverse>
inline Sc scTwiddleQuad(Sc a, const double* f) {
    return scTwiddle<Inverse>(a, _mm256_loadu_pd(f), _mm256_loadu_pd(f + 4));
}

// The quad copy of the stage of size 4q.
const double* quadStage(const double* rec, int32_t order, ptrdiff_t q) {
    const double* quad = rec + fftQuadTwiddleOffset(order);
    for (ptrdiff_t s = fftFirstTwiddledStage(order); s < q; s *= 4) quad += 6 * s;
    return quad;
}

template <bool Inverse, bool Last, ptrdiff_t q>
void scPass4(const double* in, double* out, ptrdiff_t length, const double* quad) {
    for (ptrdiff_t g = 0; g < length; g += 4 * q) {
        for (ptrdiff_t k = 0; k < q; k += 4) {
            const double* f = quad + 6 * k;
            const ptrdiff_t i = g + k;
            Sc y0, y1, y2, y3;
            scButterfly4<Inverse>(scLoad(in, i), scTwiddleQuad<Inverse>(scLoad(in, i + q), f + 8),
                                  scTwiddleQuad<Inverse>(scLoad(in, i + 2 * q), f),
                                  scTwiddleQuad<Inverse>(scLoad(in, i + 3 * q), f + 16), y0, y1, y2,
                                  y3);
            scStore<Last>(out, i, y0);
            scStore<Last>(out, i + q, y1);
            scStore<Last>(out, i + 2 * q, y2);
            scStore<Last>(out, i + 3 * q, y3);
        }
    }
}

template <bool Inverse, bool Last, ptrdiff_t q>
void scPass16(const double* in, double* out, ptrdiff_t length, const double* quadA,
              const double* quadB) {
    for (ptrdiff_t g = 0; g < length; g += 16 * q) {
        for (ptrdiff_t k = 0; k < q; k += 4) {
            const double* fa = quadA + 6 * k;
            const ptrdiff_t i = g + k;
            Sc y[16];
#pragma GCC unroll 4
            for (int u = 0; u < 4; ++u) {
                const ptrdiff_t s = i + 4 * u * q;
                scButterfly4<Inverse>(scLoad(in, s),
                                      scTwiddleQuad<Inverse>(scLoad(in, s + q), fa + 8),
                                      scTwiddleQuad<Inverse>(scLoad(in, s + 2 * q), fa),
                                      scTwiddleQuad<Inverse>(scLoad(in, s + 3 * q), fa + 16),
                                      y[4 * u], y[4 * u + 1], y[4 * u + 2], y[4 * u + 3]);
            }
#pragma GCC unroll 4
            for (int v = 0; v < 4; ++v) {
                const double* fb = quadB + 6 * (k + v * q);
                Sc z0, z1, z2, z3;
                scButterfly4<Inverse>(y[v], scTwiddleQuad<Inverse>(y[4 + v], fb + 8),
                                      scTwiddleQuad<Inverse>(y[8 + v], fb),
                                      scTwiddleQuad<Inverse>(y[12 + v], fb + 16), z0, z1, z2, z3);
                const ptrdiff_t o = i + v * q;
                scStore<Last>(out, o, z0);
                scStore<Last>(out, o + 4 * q, z1);
                scStore<Last>(out, o + 8 * q, z2);
                scStore<Last>(out, o + 12 * q, z3);
            }
        }
    }
}

// The leaf of a kernel of order 6..10: orders 6 and 10 a 4-point leaf followed by radix-16
// passes, order 8 a 16-point leaf and one radix-16 pass, the odd orders an 8-point leaf, a
// radix-16 pass and (order 9) a radix-4 pass.
constexpr int32_t scLeafBits(int32_t leafOrder) {
    return leafOrder % 2 == 1 ? 3 : leafOrder == 8 ? 4 : 2;
}

template <bool Inverse>
void scLeafCopy(const Complex64* src, Complex64* dst, int32_t order, int32_t leafOrder,
                const double* rec, double factor) {
    double* buf = &dst->re;
    const bool scaled = factor != 1.0;
    switch (scLeafBits(leafOrder)) {
        case 2:
            (scaled ? scLeafT<Inverse, true, 2>
                    : scLeafT<Inverse, false, 2>)(src, buf, order, leafOrder, rec, factor);
            break;
        case 3:
            (scaled ? scLeafT<Inverse, true, 3>
                    : scLeafT<Inverse, false, 3>)(src, buf, order, leafOrder, rec, factor);
            break;
        default:
            (scaled ? scLeafT<Inverse, true, 4>
                    : scLeafT<Inverse, false, 4>)(src, buf, order, leafOrder, rec, factor);
            break;
    }
}

// The passes after the leaf, from the split buffer to interleaved values in out (in place when
// buf is out).
template <bool Inverse>
void scRest(double* buf, double* out, int32_t leafOrder, const double* rec) {
    const ptrdiff_t n = ptrdiff_t{1} << leafOrder;
    const auto quad = [rec, leafOrder](ptrdiff_t q) { return quadStage(rec, leafOrder, q); };
    switch (leafOrder) {
        case 6:
            scPass16<Inverse, true, 4>(buf, out, n, quad(4), quad(16));
            break;
        case 7:
            scPass16<Inverse, true, 8>(buf, out, n, quad(8), quad(32));
            break;
        case 8:
            scPass16<Inverse, true, 16>(buf, out, n, quad(16), quad(64));
            break;
        case 9:
            scPass16<Inverse, false, 8>(buf, buf, n, quad(8), quad(32));
            scPass4<Inverse, true, 128>(buf, out, n, quad(128));
            break;
        default:
            scPass16<Inverse, false, 4>(buf, buf, n, quad(4), quad(16));
            scPass16<Inverse, true, 64>(buf, out, n, quad(64), quad(256));
            break;
    }
}

template <bool Inverse>
void scLeafRest(Complex64* data, int32_t leafOrder, const double* rec) {
    scRest<Inverse>(&data->re, &data->re, leafOrder, rec);
}

template <bool Inverse>
void scLeafInPlace(Complex64* data, int32_t leafOrder, const double* rec, double factor) {
    const bool scaled = factor != 1.0;
    switch (scLeafBits(leafOrder)) {
        case 2:
            (scaled ? scLeafInPlaceT<Inverse, true, 2>
                    : scLeafInPlaceT<Inverse, false, 2>)(data, leafOrder, rec, factor);
            break;
        case 3:
            (scaled ? scLeafInPlaceT<Inverse, true, 3>
                    : scLeafInPlaceT<Inverse, false, 3>)(data, leafOrder, rec, factor);
            break;
        default:
            (scaled ? scLeafInPlaceT<Inverse, true, 4>
                    : scLeafInPlaceT<Inverse, false, 4>)(data, leafOrder, rec, factor);
            break;
    }
    scLeafRest<Inverse>(data, leafOrder, rec);
}

// Out of place the split values live in dst until the last pass converts them in place; in
// place they live in a scratch copy on the stack (at most 16 KiB).
template <bool Inverse>
void kernel(const Complex64* src, Complex64* dst, int32_t order, const double* rec, double factor) {
    alignas(64) Complex64 scratch[1 << 10];
    Complex64* buf = src == dst ? scratch : dst;
    scLeafCopy<Inverse>(src, buf, order, order, rec, factor);
    scRest<Inverse>(&buf->re, &dst->re, order, rec);
}

// a times w (forward) or conj(w) (inverse), w = (re, im) of each complex value.
template <bool Inverse>
inline V twiddlePacked(V a, V w) {
    return twiddle<Inverse>(a, _mm256_movedup_pd(w), _mm256_permute_pd(w, 0xF));
}

// The column pass of a split level with 16 or 32 rows, four columns at a time in split form
// (the de-interleaving puts columns k, k + 2, k + 1, k + 3 on the lanes, for the values and their
// level twiddles alike, and the re-interleaving undoes it): the level twiddles as the values
// are gathered into the work memory, the column transforms in registers with the leaf
// butterflies, and the results stored back into the rows.
template <bool Inverse, int Bits>
void columnsT(Complex64* data, ptrdiff_t columns, const double* level, const double* colRec,
              Complex64* work) {
    constexpr int R = 1 << Bits;
    double* w = &work->re;
    for (ptrdiff_t k = 0; k < columns; k += 4, level += 8 * R) {
#pragma GCC unroll 32
        for (int i = 0; i < R; ++i) {
            const Complex64* row = data + i * columns + k;
            const V x0 = load(row);
            const V x1 = load(row + 2);
            const V f0 = _mm256_loadu_pd(level + 8 * i);
            const V f1 = _mm256_loadu_pd(level + 8 * i + 4);
            const Sc v =
                scTwiddle<Inverse>({_mm256_unpacklo_pd(x0, x1), _mm256_unpackhi_pd(x0, x1)},
                                   _mm256_unpacklo_pd(f0, f1), _mm256_unpackhi_pd(f0, f1));
            _mm256_storeu_pd(w + 8 * i, v.re);
            _mm256_storeu_pd(w + 8 * i + 4, v.im);
        }
        Sc a[R];
#pragma GCC unroll 32
        for (int i = 0; i < R; ++i)
            a[i] = {_mm256_loadu_pd(w + 8 * i), _mm256_loadu_pd(w + 8 * i + 4)};
        if constexpr (Bits == 4) {
            scLeaf16<Inverse>(a, colRec, 1);
        } else {
            scLeaf32<Inverse>(a, colRec, 1);
        }
#pragma GCC unroll 32
        for (int i = 0; i < R; ++i) {
            Complex64* row = data + i * columns + k;
            store(row, _mm256_unpacklo_pd(a[i].re, a[i].im));
            store(row + 2, _mm256_unpackhi_pd(a[i].re, a[i].im));
        }
    }
}

// Four columns of row i with their level twiddles, in split form.
template <bool Inverse>
inline Sc scGather(const Complex64* row, const double* record) {
    const V x0 = load(row);
    const V x1 = load(row + 2);
    const V f0 = _mm256_loadu_pd(record);
    const V f1 = _mm256_loadu_pd(record + 4);
    return scTwiddle<Inverse>({_mm256_unpacklo_pd(x0, x1), _mm256_unpackhi_pd(x0, x1)},
                              _mm256_unpacklo_pd(f0, f1), _mm256_unpackhi_pd(f0, f1));
}

inline Sc scLoadRow(const double* w, ptrdiff_t i) {
    return {_mm256_loadu_pd(w + 8 * i), _mm256_loadu_pd(w + 8 * i + 4)};
}
inline void scStoreRow(double* w, ptrdiff_t i, Sc v) {
    _mm256_storeu_pd(w + 8 * i, v.re);
    _mm256_storeu_pd(w + 8 * i + 4, v.im);
}

// The column pass for any number of rows (32 .. 512) in split form: the gather with the first
// stage into the work memory (one row of four columns per 64 bytes), the radix-2 stage of odd
// row orders, the twiddled radix-4 stages on whole work rows (one factor per row, from the
// column records), the last of them writing straight back into the rows.
template <bool Inverse>
void scColumns(Complex64* data, int32_t rows, ptrdiff_t columns, const double* level,
               const double* colRec, Complex64* work) {
    double* w = &work->re;
    const bool odd = (rows & 0x2AAAAAAA) != 0;
    for (ptrdiff_t k = 0; k < columns; k += 4, level += 8 * rows) {
        for (int32_t g = 0; g < rows; g += 4) {
            const Complex64* row = data + g * columns + k;
            const double* r = level + 8 * g;
            Sc y0, y1, y2, y3;
            scButterfly4<Inverse>(scGather<Inverse>(row, r),
                                  scGather<Inverse>(row + columns, r + 8),
                                  scGather<Inverse>(row + 2 * columns, r + 16),
                                  scGather<Inverse>(row + 3 * columns, r + 24), y0, y1, y2, y3);
            scStoreRow(w, g, y0);
            scStoreRow(w, g + 1, y1);
            scStoreRow(w, g + 2, y2);
            scStoreRow(w, g + 3, y3);
        }
        int32_t q = 4;
        if (odd) {
            const double* w8 = colRec + 6 * (rows / 8);
            const V w1r = _mm256_broadcast_sd(w8);
            const V w1i = _mm256_broadcast_sd(w8 + 1);
            const V w3r = _mm256_broadcast_sd(w8 + 4);
            const V w3i = _mm256_broadcast_sd(w8 + 5);
            for (int32_t g = 0; g < rows; g += 8) {
                for (int32_t j = 0; j < 4; ++j) {
                    Sc o = scLoadRow(w, g + 4 + j);
                    if (j == 1) o = scTwiddle<Inverse>(o, w1r, w1i);
                    if (j == 2) {
                        o = Inverse ? Sc{_mm256_xor_pd(o.im, _mm256_set1_pd(-0.0)), o.re}
                                    : Sc{o.im, _mm256_xor_pd(o.re, _mm256_set1_pd(-0.0))};
                    }
                    if (j == 3) o = scTwiddle<Inverse>(o, w3r, w3i);
                    const Sc e = scLoadRow(w, g + j);
                    scStoreRow(w, g + j, scAdd(e, o));
                    scStoreRow(w, g + 4 + j, scSub(e, o));
                }
            }
            q = 8;
        }
        for (; q < rows; q *= 4) {
            const bool last = 4 * q == rows;
            const ptrdiff_t step = 6 * static_cast<ptrdiff_t>(rows / (4 * q));
            for (int32_t kk = 0; kk < q; ++kk) {
                const double* r = colRec + kk * step;
                const V w1r = _mm256_broadcast_sd(r);
                const V w1i = _mm256_broadcast_sd(r + 1);
                const V w2r = _mm256_broadcast_sd(r + 2);
                const V w2i = _mm256_broadcast_sd(r + 3);
                const V w3r = _mm256_broadcast_sd(r + 4);
                const V w3i = _mm256_broadcast_sd(r + 5);
                for (int32_t g = 0; g < rows; g += 4 * q) {
                    const int32_t i = g + kk;
                    Sc y[4];
                    scButterfly4<Inverse>(scLoadRow(w, i),
                                          scTwiddle<Inverse>(scLoadRow(w, i + q), w2r, w2i),
                                          scTwiddle<Inverse>(scLoadRow(w, i + 2 * q), w1r, w1i),
                                          scTwiddle<Inverse>(scLoadRow(w, i + 3 * q), w3r, w3i),
                                          y[0], y[1], y[2], y[3]);
                    for (int32_t u = 0; u < 4; ++u) {
                        const int32_t m = i + u * q;
                        if (last) {
                            Complex64* row = data + m * columns + k;
                            store(row, _mm256_unpacklo_pd(y[u].re, y[u].im));
                            store(row + 2, _mm256_unpackhi_pd(y[u].re, y[u].im));
                        } else {
                            scStoreRow(w, m, y[u]);
                        }
                    }
                }
            }
        }
    }
}

template <bool Inverse>
bool columns(Complex64* data, int32_t rows, int32_t columnCount, const double* level,
             const double* colRec, Complex64* work) {
    if (rows == 16) {
        columnsT<Inverse, 4>(data, columnCount, level, colRec, work);
        return true;
    }
    if (rows >= 32) {
        scColumns<Inverse>(data, rows, columnCount, level, colRec, work);
        return true;
    }
    return false;
}

}  // namespace

const FftCodelets fftCodeletsAvx2 = {
    kernel<false>,     kernel<true>,     scLeafCopy<false>,    scLeafCopy<true>,
    scLeafRest<false>, scLeafRest<true>, scLeafInPlace<false>, scLeafInPlace<true>,
    columns<false>,    columns<true>,
};
