// The AVX2 + FMA codelets of fft_codelets.h: four complex values per pair of 256-bit registers,
// their real parts in one and their imaginary parts in the other. The leaf passes put four
// independent groups side by side (one per lane), the later passes four neighbouring columns.
// Compiled with -mavx2 -mfma and used only on processors that have both.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "dsp/fft_codelets.h"
#include "dsp/fft_twiddles.h"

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
inline uint32_t reverseBits(uint32_t v, int32_t bits) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    v = (v >> 16) | (v << 16);
    return bits == 0 ? 0 : v >> (32 - bits);
}

constexpr int kRev2[4] = {0, 2, 1, 3};
constexpr int kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

template <int Bits>
constexpr int reversedIndex(int t) {
    return Bits == 2 ? kRev2[t] : kRev3[t];
}

// Between the passes the values are kept in the same split form: buffer block b (8 f64) holds
// the real parts of points 4b .. 4b + 3, then their imaginary parts. A product by a factor then
// needs no shuffle, and a product by -i or +i is only a renaming. The leaf pass converts from the
// natural interleaved values, the last pass converts back.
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
    static_assert(Bits == 2 || Bits == 3);
    if constexpr (Bits == 2) {
        scButterfly4<Inverse>(a[0], a[1], a[2], a[3], a[0], a[1], a[2], a[3]);
    } else {
        // Record M/8 (the whole-length tables above order 10 hold records 0, M/16, M/8 and
        // 3M/16 one after another).
        scGroups8<Inverse>(a, 8, rec + 6 * (leafOrder <= 10 ? ptrdiff_t{1} << (leafOrder - 3) : 2));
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
    const double* quad = rec + fftQuadCopyOffset(order);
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

// The leaf of a kernel of order 6..17: the even orders a 4-point leaf followed by radix-16
// passes (and a radix-4 pass at orders 8, 12 and 16), the odd orders an 8-point leaf, radix-16
// passes (and a radix-4 pass at orders 9, 13 and 17). (A 16-point leaf and radix-16 passes at
// order 12 would read 16 rows 4 KiB apart twice, which share their first-level cache sets.)
constexpr int32_t scLeafBits(int32_t leafOrder) {
    return leafOrder % 2 == 1 ? 3 : 2;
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
        default:
            (scaled ? scLeafT<Inverse, true, 3>
                    : scLeafT<Inverse, false, 3>)(src, buf, order, leafOrder, rec, factor);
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
            scPass16<Inverse, false, 4>(buf, buf, n, quad(4), quad(16));
            scPass4<Inverse, true, 64>(buf, out, n, quad(64));
            break;
        case 9:
            scPass16<Inverse, false, 8>(buf, buf, n, quad(8), quad(32));
            scPass4<Inverse, true, 128>(buf, out, n, quad(128));
            break;
        case 10:
            scPass16<Inverse, false, 4>(buf, buf, n, quad(4), quad(16));
            scPass16<Inverse, true, 64>(buf, out, n, quad(64), quad(256));
            break;
        case 11:
            scPass16<Inverse, false, 8>(buf, buf, n, quad(8), quad(32));
            scPass16<Inverse, true, 128>(buf, out, n, quad(128), quad(512));
            break;
        case 12:
            scPass16<Inverse, false, 4>(buf, buf, n, quad(4), quad(16));
            scPass16<Inverse, false, 64>(buf, buf, n, quad(64), quad(256));
            scPass4<Inverse, true, 1024>(buf, out, n, quad(1024));
            break;
        case 13:
            scPass16<Inverse, false, 8>(buf, buf, n, quad(8), quad(32));
            scPass16<Inverse, false, 128>(buf, buf, n, quad(128), quad(512));
            scPass4<Inverse, true, 2048>(buf, out, n, quad(2048));
            break;
        case 14:
            scPass16<Inverse, false, 4>(buf, buf, n, quad(4), quad(16));
            scPass16<Inverse, false, 64>(buf, buf, n, quad(64), quad(256));
            scPass16<Inverse, true, 1024>(buf, out, n, quad(1024), quad(4096));
            break;
        case 15:
            scPass16<Inverse, false, 8>(buf, buf, n, quad(8), quad(32));
            scPass16<Inverse, false, 128>(buf, buf, n, quad(128), quad(512));
            scPass16<Inverse, true, 2048>(buf, out, n, quad(2048), quad(8192));
            break;
        case 16:
            scPass16<Inverse, false, 4>(buf, buf, n, quad(4), quad(16));
            scPass16<Inverse, false, 64>(buf, buf, n, quad(64), quad(256));
            scPass16<Inverse, false, 1024>(buf, buf, n, quad(1024), quad(4096));
            scPass4<Inverse, true, 16384>(buf, out, n, quad(16384));
            break;
        default:
            scPass16<Inverse, false, 8>(buf, buf, n, quad(8), quad(32));
            scPass16<Inverse, false, 128>(buf, buf, n, quad(128), quad(512));
            scPass16<Inverse, false, 2048>(buf, buf, n, quad(2048), quad(8192));
            scPass4<Inverse, true, 32768>(buf, out, n, quad(32768));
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
        default:
            (scaled ? scLeafInPlaceT<Inverse, true, 3>
                    : scLeafInPlaceT<Inverse, false, 3>)(data, leafOrder, rec, factor);
            break;
    }
    scLeafRest<Inverse>(data, leafOrder, rec);
}

// Out of place the split values live in dst until the last pass converts them in place; in
// place they live in a scratch copy on the stack (at most 16 KiB).
template <bool Inverse>
void kernel(const Complex64* src, Complex64* dst, int32_t order, const double* rec, double factor) {
    alignas(64) Complex64 scratch[1 << 10];
    Complex64* buf = order <= 10 ? scratch : dst;
    scLeafCopy<Inverse>(src, buf, order, order, rec, factor);
    scRest<Inverse>(&buf->re, &dst->re, order, rec);
}

// a times w (forward) or conj(w) (inverse), w = (re, im) of each complex value.
template <bool Inverse>
inline V twiddlePacked(V a, V w) {
    return twiddle<Inverse>(a, _mm256_movedup_pd(w), _mm256_permute_pd(w, 0xF));
}

// The column pass of a split level with 16 rows, four columns at a time in split form
// (the de-interleaving puts columns k, k + 2, k + 1, k + 3 on the lanes, for the values and their
// level twiddles alike, and the re-interleaving undoes it): the level twiddles as the values
// are gathered into the work memory, the column transforms in registers with the leaf
// butterflies, and the results stored back into the rows.
template <bool Inverse>
void columns16(Complex64* data, ptrdiff_t columns, const double* level, const double* colRec,
               Complex64* work) {
    constexpr int R = 16;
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
        scLeaf16<Inverse>(a, colRec, 1);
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
        columns16<Inverse>(data, columnCount, level, colRec, work);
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
