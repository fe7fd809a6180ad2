// The portable kernel set: plain f64 arithmetic, one complex value at a time.
#include <cstddef>

#include "dsp/fft_kernel_set.h"

namespace {

#include "dsp/isa_ops_scalar.inc"

// y_u = a0 + w4^u a2 + w4^2u a1 + w4^3u a3 for blocks holding residues 0, 2, 1, 3.
template <bool Inverse>
inline void butterfly4(Cx a0, Cx a1, Cx a2, Cx a3, Complex64* y0, Complex64* y1, Complex64* y2,
                       Complex64* y3) {
    // The inputs are values, so the stores may overwrite the places they came from. The sequence
    // 1, 2, 3, 4 arrives as a0 = 1, a1 = 3, a2 = 2, a3 = 4: b0 = 4, b1 = -2, c0 = 6 and, forward,
    // c1 = 2i, giving 10, -2 + 2i, -2, -2 - 2i.
    const Cx b0 = add(a0, a1);
    const Cx b1 = sub(a0, a1);
    const Cx c0 = add(a2, a3);
    const Cx c1 = rotate<Inverse>(sub(a2, a3));
    store(*y0, add(b0, c0));
    store(*y2, sub(b0, c0));
    store(*y1, add(b1, c1));
    store(*y3, sub(b1, c1));
}

// The first stage on groups of four and, when firstBits is 3 (odd orders), the radix-2 stage on
// groups of eight with the factors w8^k of record M/8.
template <bool Inverse>
void firstStage(Complex64* x, int32_t count, int32_t firstBits, const double* w8) {
    for (int32_t g = 0; g < count; g += 4) {
        butterfly4<Inverse>(load(x[g]), load(x[g + 1]), load(x[g + 2]), load(x[g + 3]), &x[g],
                            &x[g + 1], &x[g + 2], &x[g + 3]);
    }
    // With firstBits 2 the pointer w8 is never read.
    if (firstBits == 3) {
        for (int32_t g = 0; g < count; g += 8) {
            for (int32_t k = 0; k < 4; ++k) {
                const Cx e = load(x[g + k]);
                Cx o = load(x[g + k + 4]);
                // A record holds w^k, w^2k and w^3k as three complex values, so w8 is the first
                // power and w8 + 4 the third. The second is a quarter turn, done by rotate without
                // a multiplication; k = 0 needs no factor.
                if (k == 1) o = twiddle<Inverse>(o, w8);
                if (k == 2) o = rotate<Inverse>(o);
                if (k == 3) o = twiddle<Inverse>(o, w8 + 4);
                store(x[g + k], add(e, o));
                store(x[g + k + 4], sub(e, o));
            }
        }
    }
}

// Each pass merges four neighbouring transforms of length q into one of length 4q, until q reaches
// length. A caller that passes firstStageDone must already have formed groups of 8 for odd orders
// or 4 for even ones.
template <bool Inverse>
void radix4(Complex64* x, int32_t length, const double* records, double factor,
            bool firstStageDone) {
    // 0x5555 has the even bits set, so a power of two misses it when its order is odd. 512 starts
    // with groups of 8 and runs q = 8, 32, 128; 1024 starts with 4 and runs q = 4, 16, 64, 256.
    const bool odd = (length & 0x5555) == 0;
    if (!firstStageDone) {
        if (factor != 1.0) {
            for (int32_t i = 0; i < length; ++i) x[i] = {x[i].re * factor, x[i].im * factor};
        }
        firstStage<Inverse>(x, length, odd ? 3 : 2,
                            records + 6 * static_cast<ptrdiff_t>(length / 8));
    }
    for (int32_t q = odd ? 8 : 4; q < length; q *= 4) {
        // One table for the full length serves every stage by skipping records. For length 64 and
        // q = 4 the stride is 4, so k = 3 reads record 12; the index stays below length / 4.
        const int32_t stride = length / (4 * q);
        for (int32_t g = 0; g < length; g += 4 * q) {
            Complex64* block = x + g;
            for (int32_t k = 0; k < q; ++k) {
                const double* r = records + 6 * static_cast<ptrdiff_t>(k * stride);
                const Cx t0 = load(block[k]);
                // Block q holds residue 2 and block 2q residue 1, hence the second power here and
                // the first power for t2.
                const Cx t1 = twiddle<Inverse>(load(block[q + k]), r + 2);
                const Cx t2 = twiddle<Inverse>(load(block[2 * q + k]), r);
                const Cx t3 = twiddle<Inverse>(load(block[3 * q + k]), r + 4);
                butterfly4<Inverse>(t0, t1, t2, t3, &block[k], &block[q + k], &block[2 * q + k],
                                    &block[3 * q + k]);
            }
        }
    }
}

// dst[i] = src[rev(i)] * factor, then the first stage in place.
template <bool Inverse>
void firstStageCopy(const Complex64* src, Complex64* dst, int32_t order, int32_t firstBits,
                    const double* w8, double factor) {
    const int32_t n = int32_t{1} << order;
    for (int32_t i = 0; i < n; ++i) {
        int32_t r = 0;
        // Reverses the lowest order bits of i: for order 4, i = 3 (0011) reads src[12] (1100). dst
        // must not overlap src, because entries are written before all sources have been read.
        for (int32_t b = 0; b < order; ++b) r = (r << 1) | ((i >> b) & 1);
        dst[i] = factor != 1.0 ? Complex64{src[r].re * factor, src[r].im * factor} : src[r];
    }
    firstStage<Inverse>(dst, n, firstBits, w8);
}

void scale(double factor, double* data, int32_t count) {
    for (int32_t i = 0; i < count; ++i) data[i] *= factor;
}

// x[k] +- w^k x[k + 1024], w^k = combine[k] for k < 512 and -i combine[k - 512] above
// (conjugates for the inverse); runs of 64 share one table entry between two butterflies.
template <bool Inverse>
void combine(Complex64* x, const double* table) {
    for (int32_t run = 0; run < 8; ++run) {
        for (int32_t k = 64 * run; k < 64 * run + 64; ++k) {
            const double* w = table + 2 * k;
            const Cx lo = twiddle<Inverse>(load(x[k + 1024]), w);
            const Cx e0 = load(x[k]);
            store(x[k], add(e0, lo));
            store(x[k + 1024], sub(e0, lo));
        }
        // w^512 is a quarter turn, so 512 table entries cover 1024 factors: k = 612 uses entry 100
        // and a rotation. Each k touches only its own two values, so the order of the runs does
        // not change the result.
        for (int32_t k = 512 + 64 * run; k < 512 + 64 * run + 64; ++k) {
            const double* w = table + 2 * (k - 512);
            const Cx hi = rotate<Inverse>(twiddle<Inverse>(load(x[k + 1024]), w));
            const Cx e1 = load(x[k]);
            store(x[k], add(e1, hi));
            store(x[k + 1024], sub(e1, hi));
        }
    }
}

template <bool Inverse>
void columnPass(Complex64* data, int32_t rows, int32_t columns, const double* levelTwiddles,
                const double* columnTwiddles, Complex64* work) {
    // The level twiddles are read strictly in sequence, four complex factors per row, all rows of
    // one column group before the next. The table must be laid out in this loop order.
    const double* record = levelTwiddles;
    for (int32_t k = 0; k < columns; k += 4) {
        for (int32_t i = 0; i < rows; ++i, record += 8) {
            // Row i goes to slot i of its column without reordering, so the rows must already be
            // in the bit-reversed order radix4 expects. work needs 4 * rows values, and columns
            // must be a multiple of 4.
            const Complex64* row = data + static_cast<ptrdiff_t>(i) * columns + k;
            for (int32_t j = 0; j < 4; ++j) {
                store(work[j * rows + i], twiddle<Inverse>(load(row[j]), record + 2 * j));
            }
        }
        for (int32_t j = 0; j < 4; ++j)
            radix4<Inverse>(work + j * rows, rows, columnTwiddles, 1.0, false);
        for (int32_t m = 0; m < rows; ++m) {
            Complex64* row = data + static_cast<ptrdiff_t>(m) * columns + k;
            for (int32_t j = 0; j < 4; ++j) row[j] = work[j * rows + m];
        }
    }
}

// See realStep in fft_kernels_simd.inc for the formulas.
template <bool Inverse>
void realPass(const Complex64* src, Complex64* dst, int32_t half, const Complex64* twiddles,
              double factor) {
    // Bins are handled in pairs, for half = 8 these are (1,7), (2,6), (3,5) and (4,4); bin 0 is
    // left to the caller. Both inputs are loaded before either store, which lets src equal dst.
    for (int32_t k = 1; k <= half / 2; ++k) {
        const Cx a = load(src[k]);
        const Cx b = conj(load(src[half - k]));
        const Cx sum = scaleBy(add(a, b), factor);
        const Cx difference = scaleBy(sub(a, b), factor);
        const Cx t = load(twiddles[k]);
        const Cx turned = Inverse ? mulConj(difference, t) : mul(difference, t);
        store(dst[k], add(sum, turned));
        // At k = half / 2 both stores hit the same bin. The factor there is -1, so each yields 2 *
        // factor * conj(a), and the second store changes nothing beyond rounding.
        store(dst[half - k], conj(sub(sum, turned)));
    }
}

}  // namespace

// The entries are matched to the fields of FftKernelSet by position. Forward and inverse functions
// share a type, so a swapped pair would still compile.
const FftKernelSet fftKernelsScalar = {
    "scalar",
    radix4<false>,
    radix4<true>,
    firstStageCopy<false>,
    firstStageCopy<true>,
    scale,
    combine<false>,
    combine<true>,
    columnPass<false>,
    columnPass<true>,
    fftBitRevSwapPairs,
    fftBitRevCopyPairs,
    realPass<false>,
    realPass<true>,
};
