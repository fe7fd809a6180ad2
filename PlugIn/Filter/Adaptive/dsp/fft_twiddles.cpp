/*
 * Turns one quarter-wave sine table into the twiddle factors the transforms read, by copying or
 * negating its entries. The table must be filled first, and its order must not be below that of
 * the length served, because an index for the shorter length is shifted left to reach the same
 * angle in the table. Kernel records are written once and then rearranged into two vector layouts,
 * while whole-length, combine and level factors come straight from the table.
 */
#include "dsp/fft_twiddles.h"

#include <cmath>
#include <cstddef>

namespace {

// e^(-2*pi*i*t/N), N = 2^sine.order, 0 <= t < N, by the quadrant symmetries of S.
void twiddle(FftSineSource sine, int64_t t, double* out) {
    const int64_t q = (int64_t{1} << sine.order) / 4;
    const double* s = sine.table;
    double c = 0.0;
    double n = 0.0;
    // Each branch folds t so that both indices stay within 0..q. With N = 16, q = 4 and t = 6, c =
    // -s[2] and n = s[2], the cosine and sine of 135 degrees.
    if (t <= q) {
        c = s[q - t];
        n = s[t];
    } else if (t <= 2 * q) {
        c = -s[t - q];
        n = s[2 * q - t];
    } else if (t <= 3 * q) {
        c = -s[3 * q - t];
        n = -s[t - 2 * q];
    } else {
        c = s[t - 3 * q];
        n = -s[4 * q - t];
    }
    out[0] = c;
    out[1] = -n;
}

// Pushes bits in from the lowest up, so with 3 bits 1 becomes 4 and 6 becomes 3.
int64_t reverseBits(int64_t value, int32_t bits) {
    int64_t result = 0;
    for (int32_t b = 0; b < bits; ++b) result = (result << 1) | ((value >> b) & 1);
    return result;
}

}  // namespace

void fftComputeSineTable(double* table, int32_t order) {
    const int64_t n = int64_t{1} << order;
    // 2*pi over a power of two is exact.
    const double step = 6.283185307179586 / static_cast<double>(n);
    for (int64_t j = 0; j <= n / 8; ++j) table[j] = std::sin(static_cast<double>(j) * step);
    // Here the cosine's argument stays below pi/4, and the last entry is cos(0), exactly 1.
    for (int64_t j = n / 8 + 1; j <= n / 4; ++j) {
        table[j] = std::cos(static_cast<double>(n / 4 - j) * step);
    }
}

namespace {

void buildRecords(double* out, int32_t lengthOrder, FftSineSource sine) {
    const int64_t records = fftKernelRecordCount(lengthOrder);
    // A shift, not a step: an order-12 table serving length 1024 gives 2, so exponent 5 reads
    // angle index 20.
    const int32_t stride = sine.order - lengthOrder;
    for (int64_t k = 0; k < records; ++k) {
        for (int64_t j = 1; j <= 3; ++j) {
            twiddle(sine, (j * k) << stride, out + 6 * k + 2 * (j - 1));
        }
    }
}

// The split copy, taken from the records themselves.
void buildSplitCopy(double* out, int32_t lengthOrder) {
    const int64_t length = int64_t{1} << lengthOrder;
    double* split = out + fftSplitTwiddleOffset(lengthOrder);
    for (int64_t q = fftFirstTwiddledStage(lengthOrder); q < length; q *= 4) {
        // A stage of size 4q needs powers of its own root, which are every recordStep-th record:
        // for length 64, step 4 at q = 4 and step 1 at q = 16.
        const int64_t recordStep = length / (4 * q);
        // The split pointer runs on across stages, so they lie end to end, 12q doubles each.
        for (int64_t k = 0; k < q; k += 2, split += 24) {
            for (int64_t j = 0; j < 3; ++j) {
                for (int64_t half = 0; half < 2; ++half) {
                    const double* r = out + 6 * (k + half) * recordStep + 2 * j;
                    split[8 * j + 2 * half] = r[0];
                    split[8 * j + 2 * half + 1] = r[0];
                    split[8 * j + 4 + 2 * half] = r[1];
                    split[8 * j + 4 + 2 * half + 1] = r[1];
                }
            }
        }
    }
}

// The quad copy; entry(r, j, out) stores the factor j of record r.
template <typename Entry>
void buildQuadCopy(int32_t lengthOrder, double* quad, Entry entry) {
    const int64_t length = int64_t{1} << lengthOrder;
    for (int64_t q = fftFirstTwiddledStage(lengthOrder); q < length; q *= 4) {
        const int64_t recordStep = length / (4 * q);
        // q is a multiple of 4, so no group is partial; a stage takes 6q doubles.
        for (int64_t k = 0; k < q; k += 4, quad += 24) {
            for (int64_t j = 0; j < 3; ++j) {
                for (int64_t l = 0; l < 4; ++l) {
                    double w[2];
                    entry((k + l) * recordStep, j, w);
                    quad[8 * j + l] = w[0];
                    quad[8 * j + 4 + l] = w[1];
                }
            }
        }
    }
}

}  // namespace

void fftBuildKernelRecords(double* out, int32_t lengthOrder, FftSineSource sine) {
    // The records must come first, since both copies read them back.
    buildRecords(out, lengthOrder, sine);
    buildSplitCopy(out, lengthOrder);
    // The quad copy, also from the records.
    buildQuadCopy(lengthOrder, out + fftQuadTwiddleOffset(lengthOrder),
                  [out](int64_t r, int64_t j, double* w) {
                      w[0] = out[6 * r + 2 * j];
                      w[1] = out[6 * r + 2 * j + 1];
                  });
}

void fftBuildWholeRecords(double* out, int32_t lengthOrder, FftSineSource sine) {
    // The same values as the records of that length would hold.
    const int32_t stride = sine.order - lengthOrder;
    // j counts from 0 here, while the exponent's multiplier counts from 1.
    const auto entry = [sine, stride](int64_t r, int64_t j, double* w) {
        twiddle(sine, ((j + 1) * r) << stride, w);
    };
    const int64_t m16 = (int64_t{1} << lengthOrder) / 16;
    for (int64_t k = 0; k < 4; ++k) {
        for (int64_t j = 0; j < 3; ++j) entry(k * m16, j, out + 6 * k + 2 * j);
    }
    buildQuadCopy(lengthOrder, out + fftQuadCopyOffset(lengthOrder), entry);
}

void fftBuildCombineTwiddles(double* out, FftSineSource sine) {
    const int32_t stride = sine.order - 11;
    // k stays inside the first quadrant, so the table is read directly without folding.
    for (int64_t k = 0; k < 512; ++k) {
        out[2 * k] = sine.table[(512 - k) << stride];
        out[2 * k + 1] = -sine.table[k << stride];
    }
}

void fftBuildLevelTwiddles(double* out, int32_t levelOrder, int32_t splitBits, FftSineSource sine) {
    const int64_t rows = int64_t{1} << splitBits;
    const int64_t columns = int64_t{1} << (levelOrder - splitBits);
    const int32_t stride = sine.order - levelOrder;
    double* record = out;
    // Columns must be a multiple of 4, or the last group would write past the level's table.
    for (int64_t k = 0; k < columns; k += 4) {
        for (int64_t i = 0; i < rows; ++i, record += 8) {
            // The pieces lie in bit-reversed order, so row i takes the factor of its reversed
            // index. As k + j < columns and r < rows, the exponent stays below 2^levelOrder, as
            // twiddle requires.
            const int64_t r = reverseBits(i, splitBits);
            for (int64_t j = 0; j < 4; ++j) twiddle(sine, ((k + j) * r) << stride, record + 2 * j);
        }
    }
}
