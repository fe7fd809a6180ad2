// The tests' plain element-wise operations (the reference of the per-bin loops): check orders,
// element results at lengths around the groups of four, aliasing, and signed zeros.
#include "tests/support/vector_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Runs dspAddInPlace, dspMulInPlace and dspConj on small vectors and compares the returned status
// and the elements written. The inputs from sample have sums and products that are exact in a
// double, so results can be compared with ==; sameBits takes over where the sign of a zero counts.
// The first test is about rejected calls, the others about calls that return DSP_STATUS_OK. Each
// test builds its own vectors, so their order does not matter.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Vec = std::vector<Complex64>;

// Element i is {offset + i/2, -offset + i*i/4}: sample(3, 1.0) gives {1, -1}, {1.5, -0.75}, {2,
// 0}. Offsets that are multiples of a quarter keep the products exact; one such as 0.1 would let
// rounding decide the == comparisons.
Vec sample(int32_t len, double offset) {
    Vec v(static_cast<size_t>(len));
    for (int32_t i = 0; i < len; ++i) {
        v[static_cast<size_t>(i)] = {offset + 0.5 * i, -offset + 0.25 * i * i};
    }
    return v;
}

// Compares the stored bytes, because == takes -0.0 and 0.0 as equal.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One set of arguments and the status wanted from each of the three functions. Where a null
// pointer meets a bad length, add reports the length, while mul and conj report the pointer.
struct CheckCase {
    const char* what;
    bool nullSrc;
    bool nullDst;
    int32_t len;
    int32_t add;
    int32_t mul;
    int32_t conj;
};

TEST(VectorOps, ChecksInTheirOrder) {
    const CheckCase cases[] = {
        {"null src, len 0", true, false, 0, DSP_STATUS_BAD_LENGTH, DSP_STATUS_NULL_POINTER,
         DSP_STATUS_NULL_POINTER},
        {"null dst, len -1", false, true, -1, DSP_STATUS_BAD_LENGTH, DSP_STATUS_NULL_POINTER,
         DSP_STATUS_NULL_POINTER},
        {"both null, len 3", true, true, 3, DSP_STATUS_NULL_POINTER, DSP_STATUS_NULL_POINTER,
         DSP_STATUS_NULL_POINTER},
        {"null src, len 3", true, false, 3, DSP_STATUS_NULL_POINTER, DSP_STATUS_NULL_POINTER,
         DSP_STATUS_NULL_POINTER},
        {"len 0", false, false, 0, DSP_STATUS_BAD_LENGTH, DSP_STATUS_BAD_LENGTH,
         DSP_STATUS_BAD_LENGTH},
        {"len -5", false, false, -5, DSP_STATUS_BAD_LENGTH, DSP_STATUS_BAD_LENGTH,
         DSP_STATUS_BAD_LENGTH},
        {"len 3", false, false, 3, DSP_STATUS_OK, DSP_STATUS_OK, DSP_STATUS_OK},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec src = sample(3, 1.0);
        Vec dst = sample(3, 2.0);
        const Vec before = dst;
        const Complex64* s = c.nullSrc ? nullptr : src.data();
        Complex64* d = c.nullDst ? nullptr : dst.data();
        EXPECT_EQ(dspAddInPlace(s, d, c.len), c.add);
        if (c.add != DSP_STATUS_OK) {
            // 48 bytes are all three elements, each two 8-byte doubles: a rejected call must leave
            // the whole of dst as it was.
            EXPECT_EQ(std::memcmp(dst.data(), before.data(), 48), 0);
        }
        // Gives mul the same input whatever add did. The sizes are equal, so the assignment reuses
        // the storage and d stays valid.
        dst = before;
        EXPECT_EQ(dspMulInPlace(s, d, c.len), c.mul);
        if (c.mul != DSP_STATUS_OK) {
            EXPECT_EQ(std::memcmp(dst.data(), before.data(), 48), 0);
        }
        dst = before;
        EXPECT_EQ(dspConj(s, d, c.len), c.conj);
        if (c.conj != DSP_STATUS_OK) {
            EXPECT_EQ(std::memcmp(dst.data(), before.data(), 48), 0);
        }
    }
}

TEST(VectorOps, ElementResultsAtEveryLength) {
    // Lengths below, at and just above one group of four, then two full groups and two groups with
    // one element left over.
    for (int32_t len : {1, 3, 4, 5, 8, 9}) {
        SCOPED_TRACE(testing::Message() << "len " << len);
        const Vec a = sample(len, 1.25);
        const Vec b = sample(len, -3.5);
        Vec sum = b;
        ASSERT_EQ(dspAddInPlace(a.data(), sum.data(), len), DSP_STATUS_OK);
        Vec product = b;
        ASSERT_EQ(dspMulInPlace(a.data(), product.data(), len), DSP_STATUS_OK);
        // One element more than len, to show nothing is written past the end.
        Vec conj(static_cast<size_t>(len) + 1, Complex64{42.0, 42.0});
        ASSERT_EQ(dspConj(a.data(), conj.data(), len), DSP_STATUS_OK);
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(sum[i].re, b[i].re + a[i].re);
            EXPECT_EQ(sum[i].im, b[i].im + a[i].im);
            EXPECT_EQ(product[i].re, b[i].re * a[i].re - b[i].im * a[i].im);
            EXPECT_EQ(product[i].im, b[i].im * a[i].re + b[i].re * a[i].im);
            EXPECT_EQ(conj[i].re, a[i].re);
            EXPECT_TRUE(sameBits(conj[i].im, -a[i].im));
        }
        EXPECT_EQ(conj.back().re, 42.0);
    }
}

TEST(VectorOps, KnownValuesAndAliasing) {
    Vec d = {{1.0, 2.0}};
    const Vec s = {{3.0, 4.0}};
    // (1 + 2i)(3 + 4i): the real part is 3 - 8 = -5, the imaginary part 4 + 6 = 10.
    ASSERT_EQ(dspMulInPlace(s.data(), d.data(), 1), DSP_STATUS_OK);
    EXPECT_EQ(d[0].re, -5.0);
    EXPECT_EQ(d[0].im, 10.0);

    Vec squares = {{1.0, 2.0}, {-3.0, 0.5}, {0.0, -1.0}, {2.0, 2.0}, {-1.5, -2.5}};
    // Source and destination are the same array, so both parts of an element must be read before
    // either is written. Storing re = -3 first for {1, 2} would turn im into 2 * -3 + -3 * 2 = -12
    // instead of 4.
    ASSERT_EQ(dspMulInPlace(squares.data(), squares.data(), 5), DSP_STATUS_OK);
    const Vec expectedSquares = {{-3.0, 4.0}, {8.75, -3.0}, {-1.0, -0.0}, {0.0, 8.0}, {-4.0, 7.5}};
    for (size_t i = 0; i < squares.size(); ++i) {
        EXPECT_EQ(squares[i].re, expectedSquares[i].re) << i;
        EXPECT_EQ(squares[i].im, expectedSquares[i].im) << i;
    }

    Vec doubled = {{1.0, -2.0}, {0.25, 8.0}, {-3.0, 3.0}};
    ASSERT_EQ(dspAddInPlace(doubled.data(), doubled.data(), 3), DSP_STATUS_OK);
    EXPECT_EQ(doubled[0].re, 2.0);
    EXPECT_EQ(doubled[1].im, 16.0);
    EXPECT_EQ(doubled[2].re, -6.0);

    Vec c = {{1.0, 0.0}, {2.0, -0.0}, {-1.0, 3.0}, {0.0, -4.0}, {5.0, 6.0}};
    // The sign must be flipped, not computed as 0.0 - im, which would give 0.0 for the first
    // element where -0.0 is wanted.
    ASSERT_EQ(dspConj(c.data(), c.data(), 5), DSP_STATUS_OK);
    EXPECT_EQ(c[0].re, 1.0);
    EXPECT_TRUE(sameBits(c[0].im, -0.0));
    EXPECT_TRUE(sameBits(c[1].im, 0.0));
    EXPECT_EQ(c[2].im, -3.0);
    EXPECT_EQ(c[3].im, 4.0);
    EXPECT_EQ(c[4].im, -6.0);
}

// Infinity and NaN are ordinary input: the status stays OK and they reach the result. NaN is
// unequal to itself, so it is checked with isnan.
TEST(VectorOps, NonFiniteValuesPassThrough) {
    Vec d = {{kInf, 1.0}, {kNaN, 0.0}};
    const Vec s = {{1.0, 0.0}, {1.0, 1.0}};
    ASSERT_EQ(dspAddInPlace(s.data(), d.data(), 2), DSP_STATUS_OK);
    EXPECT_TRUE(std::isinf(d[0].re));
    EXPECT_TRUE(std::isnan(d[1].re));
    Vec c = {{kNaN, kInf}};
    ASSERT_EQ(dspConj(c.data(), c.data(), 1), DSP_STATUS_OK);
    EXPECT_TRUE(std::isnan(c[0].re));
    EXPECT_EQ(c[0].im, -kInf);
}

}  // namespace
