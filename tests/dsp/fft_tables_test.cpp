// The tables inside an FftSpec block: the bit-reversal list, twiddle records, their placement in
// the block, and the block, buffer and work sizes.
#include <cmath>
#include <cstring>
#include <limits>

#include "dsp/fft_internal.h"
#include "dsp/fft_sine_table.h"
#include "dsp/fft_twiddles.h"
#include "tests/dsp/fft_test_support.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Slow bit-by-bit reference: the lowest bit of v is taken first and ends up highest. For v = 6 and
// 3 bits, r goes 0, 1, 3. With 0 bits the result is 0.
int64_t reverse(int64_t v, int32_t bits) {
    int64_t r = 0;
    for (int32_t b = 0; b < bits; ++b) r = (r << 1) | ((v >> b) & 1);
    return r;
}

// The list holds the swap pairs, a 0, the indices that reverse to themselves in descending order,
// and a closing 0. Order 4 gives Q = 4 and two bits: 1 and 2 swap, 3 stays, so the list is 4, 8,
// 0, 12, 0.
TEST(FftBitReversal, ListFollowsTheLayout) {
    for (int32_t order = 2; order <= 14; ++order) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        const int32_t q = (int32_t{1} << order) / 4;
        std::vector<int32_t> expected;
        for (int32_t k = 1; k < q; ++k) {
            const auto r = static_cast<int32_t>(reverse(k, order - 2));
            // Taking a pair only from its smaller member lists each swap once; listing it twice
            // would undo it.
            if (k < r) {
                expected.push_back(4 * k);
                expected.push_back(4 * r);
            }
        }
        expected.push_back(0);
        // k = 0 also maps to itself but is left out, because 0 serves as the end mark.
        for (int32_t k = q - 1; k >= 1; --k) {
            if (reverse(k, order - 2) == k) expected.push_back(4 * k);
        }
        expected.push_back(0);
        // Each k from 1 to Q - 1 appears exactly once, in a pair or alone, and the two zeros make
        // Q + 1 entries at every order.
        ASSERT_EQ(expected.size(), static_cast<size_t>(q + 1));
        // One entry more than needed, preset to -1, catches a write past the end.
        std::vector<int32_t> list(static_cast<size_t>(q + 1) + 1, -1);
        fftBuildBitRevPairs(list.data(), order);
        EXPECT_EQ(list.back(), -1) << "written past Q + 1 entries";
        list.pop_back();
        EXPECT_EQ(list, expected);
    }
}

// Runs the permutation once for each kernel set the machine supports.
class FftPermutation : public KernelPathTest {};

TEST_P(FftPermutation, InPlaceAndCopyReverseEveryIndex) {
    for (int32_t order = 2; order <= 16; ++order) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        const int64_t n = int64_t{1} << order;
        std::vector<int32_t> list(static_cast<size_t>(n / 4 + 1));
        fftBuildBitRevPairs(list.data(), order);
        ComplexVector src(static_cast<size_t>(n));
        // Each element carries its own index in both parts, so a misplaced element or a mixed-up
        // real and imaginary part is visible.
        for (int64_t i = 0; i < n; ++i) src[static_cast<size_t>(i)] = {double(i), double(-i)};
        ComplexVector copied(src.size(), Complex64{-1.0, -1.0});
        fftBitRevPermute(src.data(), copied.data(), order, list.data());
        ComplexVector inPlace = src;
        // Passing the same pointer as source and destination asks for the in-place variant, which
        // has to swap instead of copy.
        fftBitRevPermute(inPlace.data(), inPlace.data(), order, list.data());
        for (int64_t i = 0; i < n; ++i) {
            const auto r = static_cast<size_t>(reverse(i, order));
            ASSERT_EQ(copied[r].re, double(i)) << "index " << i;
            ASSERT_EQ(copied[r].im, double(-i));
            ASSERT_EQ(inPlace[r].re, double(i));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KernelSets, FftPermutation, testing::ValuesIn(supportedIsas()),
                         IsaPrinter());

TEST(FftSineTable, QuarterWaveOf1024) {
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int k = 0; k <= 256; ++k) {
        const long double exact = std::sin(2.0L * pi * k / 1024.0L);
        const double v = fftSineTable[k];
        // The allowed error is the entry's own size times 2^-52, between one and two units in its
        // last place. For k = 0 the bound is 0, so that entry has to be exact.
        EXPECT_LE(std::fabs(static_cast<long double>(v) - exact),
                  static_cast<long double>(std::ldexp(std::fabs(v), -52)))
            << k;
    }
    EXPECT_EQ(fftSineTable[0], 0.0);
    EXPECT_EQ(fftSineTable[256], 1.0);
}

// Whether v is, to the bit, an entry of the 1024-point sine table or its negation.
bool isSineTableEntry(double v) {
    for (double s : fftSineTable) {
        if (v == s || v == -s) return true;
    }
    return false;
}

TEST(FftKernelRecords, BuiltFromTheSineTable) {
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int32_t order = 6; order <= 10; ++order) {
        SpecHolder spec(order, FFT_SCALE_NONE);
        // For orders 6 to 10 the transform length m divides 1024, so each angle falls on a step of
        // the 1024-point table, 16 steps apart at order 6.
        const int64_t m = int64_t{1} << order;
        const double* r = spec.get()->kernelTwiddles;
        // Record k holds six doubles: the first, second and third power of the twiddle for k, each
        // as real and imaginary part. For k = 2 and j = 3 they are r[16] and r[17], at the angle
        // -2 pi 6 / m. The end k = m / 4 is included.
        for (int64_t k = 0; k <= m / 4; ++k) {
            for (int64_t j = 1; j <= 3; ++j) {
                const double re = r[6 * k + 2 * (j - 1)];
                const double im = r[6 * k + 2 * (j - 1) + 1];
                const long double angle = -2.0L * pi * static_cast<long double>(j * k) / m;
                EXPECT_NEAR(re, static_cast<double>(std::cos(angle)), 2e-16);
                EXPECT_NEAR(im, static_cast<double>(std::sin(angle)), 2e-16);
                // The product j * k reaches three quarters of a turn, beyond the quarter wave that
                // the table holds, so the values come from it by symmetry and may be negated.
                EXPECT_TRUE(isSineTableEntry(re) && isSineTableEntry(im));
            }
        }
    }
}

TEST(FftLevelTwiddles, RecordsInColumnPassOrder) {
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int32_t order : {12, 13, 16}) {
        SpecHolder spec(order, FFT_SCALE_NONE);
        // The split makes 2^s rows and 2^(order - s) columns, which together cover all N points.
        const int32_t s = fftSplitBits(order);
        const int64_t rows = int64_t{1} << s;
        const int64_t columns = int64_t{1} << (order - s);
        const double* record = spec.get()->levelTwiddles[0];
        ASSERT_NE(record, nullptr);
        for (int64_t k = 0; k < columns; k += 4) {
            // The record pointer runs on through both loops and is never reset: for four
            // neighbouring columns all the rows follow one another, with eight doubles per row.
            // That adds up to 2N doubles, or 8192 at order 12.
            for (int64_t i = 0; i < rows; ++i, record += 8) {
                for (int64_t j = 0; j < 4; ++j) {
                    // The row enters in bit-reversed form, the column as it is. Row i = 1
                    // therefore counts as rows / 2, and column 5 there (k = 4, j = 1) has the
                    // exponent 5 * rows / 2.
                    const long double angle = -2.0L * pi *
                                              static_cast<long double>((k + j) * reverse(i, s)) /
                                              static_cast<long double>(int64_t{1} << order);
                    ASSERT_NEAR(record[2 * j], static_cast<double>(std::cos(angle)), 3e-16);
                    ASSERT_NEAR(record[2 * j + 1], static_cast<double>(std::sin(angle)), 3e-16);
                }
            }
        }
    }
}

TEST(FftSizes, BlockBufferAndWorkByOrder) {
    struct Expected {
        int32_t order;
        // Compared with tableBytes; blockBytes only has to be at least as large.
        int64_t block;
        int64_t init;
        int64_t work;
    };
    const Expected cases[] = {
        {0, 160, 0, 0},
        {5, 160, 0, 0},
        {6, 1088 + 128 + 192, 0, 0},
        {10, 16448 + 1088 + 192, 0, 0},
        {11, 26944, 4224, 0},
        {12, 74368, 9408, 1024},
        {13, 144256, 18624, 2048},
    };
    for (const Expected& e : cases) {
        const FftSizes sizes = fftSizesForOrder(e.order);
        EXPECT_EQ(sizes.tableBytes, e.block) << e.order;
        EXPECT_GE(sizes.blockBytes, sizes.tableBytes) << e.order;
        EXPECT_EQ(sizes.initBytes, e.init) << e.order;
        EXPECT_EQ(sizes.workBytes, e.work) << e.order;
    }
    // Indexed from order 12. These are net sizes: order 16 has 8192 here, and dspFftWorkSize
    // reports 64 bytes more.
    const int64_t work[] = {1024,  2048,  4096,  8192,  8192,  16384, 32768, 32768,
                            32768, 16384, 16384, 32768, 32768, 32768, 32768};
    for (int32_t order = 12; order <= 26; ++order) {
        EXPECT_EQ(fftSizesForOrder(order).workBytes, work[order - 12]) << order;
    }
    // Only the sizing rule runs here, so the largest order is checked without allocating its
    // block.
    EXPECT_GT(fftSizesForOrder(26).tableBytes, int64_t{1} << 30);
}

TEST(FftSpecLayout, TablesAlignedInsideTheBlock) {
    for (int32_t order = 0; order <= 22; ++order) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        SpecHolder spec(order, FFT_SCALE_NONE);
        const FftSpec* h = spec.get();
        const auto* begin = static_cast<const unsigned char*>(h->block);
        const unsigned char* end = begin + fftSizesForOrder(order).blockBytes;
        const int32_t s = order >= 11 ? fftSplitBits(order) : 0;
        const int32_t piece = order - s;
        // The combine table is present when an order 11 transform occurs at the end of the
        // splitting: as the whole transform, as the piece left by the first split, or as the piece
        // left by the second. The piece is only split again when it is above 11.
        const bool order11Leaf =
            order == 11 ||
            (s > 0 && (piece == 11 || (piece > 11 && piece - fftSplitBits(piece) == 11)));
        // A piece of order 12 or more is itself split, which needs a second set of column and
        // level tables.
        const bool hasSecondLevel = s > 0 && piece >= 12;
        const void* tables[] = {h->kernelTwiddles,    h->combineTwiddles,   h->columnTwiddles[0],
                                h->columnTwiddles[1], h->columnTwiddles[2], h->levelTwiddles[0],
                                h->levelTwiddles[1],  h->levelTwiddles[2]};
        // In the same sequence as the tables above. The two fixed false entries are the third
        // level, which stays null for orders up to 22.
        const bool present[] = {order >= 6, order11Leaf, s > 0,          hasSecondLevel,
                                false,      s > 0,       hasSecondLevel, false};
        for (size_t t = 0; t < 8; ++t) {
            SCOPED_TRACE(testing::Message() << "table " << t);
            const auto* p = static_cast<const unsigned char*>(tables[t]);
            ASSERT_EQ(p != nullptr, present[t]);
            if (p == nullptr) continue;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
            // Strictly greater, because the record itself occupies the start of the block.
            EXPECT_GT(p, begin);
            EXPECT_LT(p, end);
        }
        // The table placed last ends inside the block.
        const unsigned char* lastEnd = begin + sizeof(FftSpec);
        if (order >= 12) {
            lastEnd = reinterpret_cast<const unsigned char*>(h->levelTwiddles[0]) +
                      fftLevelTwiddleBytes(order);
        } else if (order == 11) {
            lastEnd = reinterpret_cast<const unsigned char*>(h->combineTwiddles) +
                      FFT_COMBINE_TWIDDLE_BYTES;
        } else if (order >= 6) {
            lastEnd = reinterpret_cast<const unsigned char*>(h->kernelTwiddles) +
                      fftKernelRecordBytes(order);
        }
        EXPECT_LE(lastEnd, end);
        if (order >= 6) {
            // The bit-reversal list follows the record directly, without a gap.
            EXPECT_EQ(reinterpret_cast<const unsigned char*>(h->bitRevPairs),
                      begin + sizeof(FftSpec));
        } else {
            EXPECT_EQ(h->bitRevPairs, nullptr);
        }
    }
}

TEST(FftScale, FactorsAndChecks) {
    double data[5] = {1.5, -2.0, kNaN, kInf, -0.0};
    double copy[5];
    std::memcpy(copy, data, sizeof data);
    // A factor of 1.0 has to leave the data as it is to the bit, including the NaN and the
    // negative zero.
    EXPECT_EQ(fftScale(1.0, data, 5), DSP_STATUS_OK);
    EXPECT_EQ(std::memcmp(copy, data, sizeof data), 0);
    EXPECT_EQ(fftScale(0.5, data, 2), DSP_STATUS_OK);
    EXPECT_EQ(data[0], 0.75);
    EXPECT_EQ(data[1], -1.0);
    EXPECT_TRUE(std::isnan(data[2]));
    // A zero factor of either sign must store positive zeros. Plain multiplication would not do:
    // NaN and infinity times 0 give NaN, and -2.0 times 0.0 gives -0.0.
    for (double zero : {0.0, -0.0}) {
        std::memcpy(data, copy, sizeof data);
        EXPECT_EQ(fftScale(zero, data, 5), DSP_STATUS_OK);
        for (double v : data) {
            EXPECT_EQ(v, 0.0);
            EXPECT_FALSE(std::signbit(v));
        }
    }
    EXPECT_EQ(fftScale(2.0, nullptr, 4), DSP_STATUS_NULL_POINTER);
    // The pointer is checked before the length, so null with length 0 still reports the pointer.
    EXPECT_EQ(fftScale(2.0, nullptr, 0), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(fftScale(2.0, data, 0), DSP_STATUS_BAD_LENGTH);
    EXPECT_EQ(fftScale(2.0, data, -3), DSP_STATUS_BAD_LENGTH);
}

}  // namespace
