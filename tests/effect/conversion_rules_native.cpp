// The conversion rules on their own: field texts into the run's settings, error values into
// integer samples, flags into sample types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "boundary/exchange_records.h"
#include "dsp/power_of_two.h"
#include "effect/sample_conversion.h"
#include "panel/decimal_text.h"

namespace {

// Feeds tables of literal cases to the conversion functions and compares the results exactly; the
// tests share no data and can run in any order. Texts yield the number they start with, or 0 if
// there is none. Out-of-range values then part ways: integers stop at the ends of int32, while
// reals become infinity or zero. Error values pass through the same int32 saturation before they
// are narrowed for smaller pins, so the narrowing cases build on the ErrorToInt32 ones.
TEST(DecimalText, IntegersTakeTheLeadingNumber) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Reading skips white space, takes one sign and stops at the first character that is no digit:
    // "1.9" gives 1. Twenty nines must clamp, not wrap.
    const Case cases[] = {
        {"3", 3},
        {"  -12x", -12},
        {"+7", 7},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"\t\n 42", 42},
        {"1.9", 1},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"99999999999999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) EXPECT_EQ(parseDecimalInt(c.text), c.value) << c.text;
}

TEST(DecimalText, RealsTakeTheLeadingNumber) {
    struct Case {
        const char* text;
        double value;
    };
    // An exponent without digits is dropped, so "1e+" is 1. "inf", "nan" and hexadecimal, which
    // strtod would accept, are not: "0x10" yields its leading 0. The comma ends a number, and a
    // zero mantissa stays 0 under a huge exponent.
    const Case cases[] = {
        {"0.000000001", 1e-9},
        {"0.500000000000000", 0.5},
        {"  -2.5e-3abc", -2.5e-3},
        {"+.25", 0.25},
        {"5.", 5.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"3E2", 300.0},
        {".", 0.0},
        {"", 0.0},
        {"x1", 0.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {"0x10", 0.0},
        {"1,5", 1.0},
        {"1e999", std::numeric_limits<double>::infinity()},
        {"-1e999", -std::numeric_limits<double>::infinity()},
        {"1e-999", 0.0},
        {"0.0000e999", 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(parseDecimalReal(c.text), c.value) << c.text;
}

TEST(PowerOfTwo, WholePowersPassOthersDoNot) {
    for (int32_t order = 0; order <= 31; ++order) {
        // The shift is done in 64 bits because 2^31 does not fit in int32.
        const auto test = testPowerOfTwo(int64_t{1} << order);
        EXPECT_TRUE(test.passes) << order;
        EXPECT_EQ(test.order, order);
    }
    // Zero needs its own exclusion: the usual test n & (n - 1) gives 0 for it, as for a power of
    // two.
    for (int64_t length : {3, 6, 1000, 2000, 0, -2}) EXPECT_FALSE(testPowerOfTwo(length).passes);
    // For other lengths the order is rounded down: 2^10 = 1024 is below 2000 and 2^11 = 2048 above
    // it.
    EXPECT_EQ(testPowerOfTwo(2000).order, 10);
}

TEST(ErrorToInt32, TruncatesTowardZeroAndSaturatesOutsideTheRange) {
    struct Case {
        double value;
        int32_t stored;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The cases sit on both sides of each limit: 2147483647.9 still truncates into the range,
    // 2147483648.0 must be clamped. A plain cast of an out-of-range value or a NaN is undefined in
    // C++, so these need explicit handling.
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {-0.5, 0},
        {2147483647.9, 2147483647},
        {2147483648.0, 2147483647},
        {1e300, 2147483647},
        {inf, 2147483647},
        {-2147483648.9, std::numeric_limits<int32_t>::min()},
        {-2147483649.0, std::numeric_limits<int32_t>::min()},
        {-inf, std::numeric_limits<int32_t>::min()},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(errorToInt32(c.value), c.stored) << c.value;
}

TEST(WriteSamples, IntegerPinsKeepTheLowBitsOfTheSaturatedValue) {
    // 40000.4 becomes 40000 = 0x9C40, which reads as -25536 in 16 bits and, by its low byte 0x40,
    // as 64 in 8. 200.9 becomes 0xC8, which fits int16 but reads as -56 in int8. The narrow pins
    // wrap; saturation happens at int32.
    const std::vector<double> errors = {40000.4, 200.9, -1e12, std::nan(""), 3.3e10};
    std::vector<int16_t> i16(errors.size());
    writeSamples(SampleType::Int16, errors.data(), 5, i16.data());
    // INT32_MIN keeps 0x0000, INT32_MAX 0xFFFF.
    EXPECT_EQ(i16, (std::vector<int16_t>{-25536, 200, 0, 0, -1}));
    std::vector<int8_t> i8(errors.size());
    writeSamples(SampleType::Int8, errors.data(), 5, i8.data());
    EXPECT_EQ(i8, (std::vector<int8_t>{64, -56, 0, 0, -1}));
    std::vector<int32_t> i32(errors.size());
    writeSamples(SampleType::Int32, errors.data(), 5, i32.data());
    EXPECT_EQ(i32, (std::vector<int32_t>{40000, 200, std::numeric_limits<int32_t>::min(), 0,
                                         std::numeric_limits<int32_t>::max()}));
}

TEST(WriteSamples, FloatPinsRoundToNearestAndUnalignedBlocksWork) {
    const std::vector<double> errors = {2.9, -2.9, 1e300};
    // The spare byte in front lets the samples start at an odd offset, as a host's block may.
    unsigned char block[1 + 3 * sizeof(float)];
    writeSamples(SampleType::Float32, errors.data(), 3, block + 1);
    float stored[3];
    // Copied out bytewise, since reading floats through a misaligned pointer is undefined.
    std::memcpy(stored, block + 1, sizeof stored);
    EXPECT_EQ(stored[0], 2.9f);
    EXPECT_EQ(stored[1], -2.9f);
    // 1e300 is far beyond the largest float, about 3.4e38, and becomes infinity instead of being
    // clamped.
    EXPECT_EQ(stored[2], std::numeric_limits<float>::infinity());

    // Both values are exact in binary, so the copy must return them unchanged.
    const double values[2] = {-1.5, 7.25};
    unsigned char doubles[1 + sizeof values];
    std::memcpy(doubles + 1, values, sizeof values);
    double in[2];
    readSamples(SampleType::Double64, doubles + 1, 2, in);
    EXPECT_EQ(in[0], -1.5);
    EXPECT_EQ(in[1], 7.25);
}

TEST(SampleTypeOf, ExactlyOneOfTheSixBitsNamesTheType) {
    struct Case {
        int32_t flags;
        SampleType type;
    };
    // The play buffer flag counts as a type of its own, so joining it with FMT_DOUBLE64 gives
    // None, as two sample types do. FMT_VECTOR and FMT_KEEP_LENGTH neither name a type nor spoil
    // one.
    const Case cases[] = {
        {FMT_PLAY_BUFFER, SampleType::PlayBuffer},
        {FMT_VECTOR | FMT_INT8, SampleType::Int8},
        {FMT_VECTOR | FMT_INT16, SampleType::Int16},
        {FMT_VECTOR | FMT_INT32, SampleType::Int32},
        {FMT_VECTOR | FMT_FLOAT32, SampleType::Float32},
        {FMT_VECTOR | FMT_DOUBLE64, SampleType::Double64},
        {FMT_DOUBLE64 | FMT_KEEP_LENGTH, SampleType::Double64},
        {0, SampleType::None},
        {FMT_VECTOR, SampleType::None},
        {FMT_VECTOR | FMT_INT16 | FMT_INT32, SampleType::None},
        {FMT_PLAY_BUFFER | FMT_DOUBLE64, SampleType::None},
    };
    for (const Case& c : cases) EXPECT_EQ(sampleTypeOf(c.flags), c.type) << c.flags;
}

}  // namespace
