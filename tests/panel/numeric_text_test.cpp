// The numeric field's computations on texts, apart from windows.
#include "panel/numeric_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/lib/seeded_random.h"

namespace {

// The point is reported apart from the count because "5." has a point but no decimals, which a
// count of zero alone could not tell from "12".
struct DecimalCase {
    const char* text;
    bool hasPoint;
    int32_t decimals;
};

TEST(NumericTextDecimals, CountsEverythingAfterTheFirstPoint) {
    // The count is the length less the point's index less one, whatever the characters are.
    // "1.5e-3" has length 6 and its point at index 1, giving 4; in "3.14  " the two trailing
    // spaces count as well, also giving 4.
    const DecimalCase cases[] = {
        {"", false, 0},     {"12", false, 0},    {"5.", true, 0},
        {"0.25", true, 2},  {".5", true, 1},     {"1.5e-3", true, 4},
        {"1.2.3", true, 3}, {"3.14  ", true, 4}, {"abc.def", true, 3},
    };
    for (const DecimalCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = numeric_text::countDecimals(c.text, static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(d.hasPoint, c.hasPoint);
        EXPECT_EQ(d.decimals, c.decimals);
    }
}

TEST(NumericTextDecimals, LooksForThePointOnlyInTheCharactersRead) {
    // A read of 2 characters of "12.5": no point among them.
    const auto d = numeric_text::countDecimals("12.5", 2);
    EXPECT_FALSE(d.hasPoint);
    EXPECT_EQ(d.decimals, 0);
}

struct ParseCase {
    const char* text;
    double value;
};

TEST(NumericTextParse, DecimalNotationOnly) {
    // Reading stops at the first character that cannot continue a decimal number, and what came
    // before it counts: "12abc" is 12. An exponent without digits is dropped, so "3e+" is 3. If no
    // digit was read the result is 0.
    const ParseCase cases[] = {
        {"0.5", 0.5},
        {"  -2.25", -2.25},
        {"+7", 7.0},
        {"1.5e-3", 0.0015},
        {"5.", 5.0},
        {".25", 0.25},
        {"12abc", 12.0},
        {"3e", 3.0},
        {"3e+", 3.0},
        {"2E2", 200.0},
        {"\t\n 4", 4.0},
        {"", 0.0},
        {"abc", 0.0},
        {"-", 0.0},
        {".", 0.0},
        {"inf", 0.0},
        {"-inf", 0.0},
        {"INFINITY", 0.0},
        {"nan", 0.0},
        {"nan(0x1)", 0.0},
        {"0x10", 0.0},
        {"0x1p3", 0.0},
        {"1e-999", 0.0},
        {"0.000000001", 1e-9},
        {"0.9999999999", 0.9999999999},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Exact comparison on purpose: the parsed value must be the very double the compiler makes
        // of the same literal.
        EXPECT_EQ(numeric_text::parseDecimal(c.text), c.value);
    }
}

TEST(NumericTextParse, MagnitudesBeyondDoubleAreTheLargestFinite) {
    EXPECT_EQ(numeric_text::parseDecimal("1e999"), DBL_MAX);
    EXPECT_EQ(numeric_text::parseDecimal("-1e999"), -DBL_MAX);
    EXPECT_EQ(numeric_text::parseDecimal(("1" + std::string(400, '0')).c_str()), DBL_MAX);
    // The value is 1e-401, too small for a double, and becomes zero rather than an error.
    EXPECT_EQ(numeric_text::parseDecimal(("0." + std::string(400, '0') + "1").c_str()), 0.0);
    EXPECT_EQ(numeric_text::parseDecimal("0.0001e-330"), 0.0);
    // The exponent 311 alone would be out of range, but with the digits 0.001 the value is 1e308.
    // Range must be judged on the whole number, not on its exponent.
    EXPECT_EQ(numeric_text::parseDecimal("0.001e311"), 1e308);
}

TEST(NumericTextBound, UpperBoundFirst) {
    // The arguments are the value, the upper bound and then the lower bound.
    EXPECT_EQ(numeric_text::bound(12.0, 10.0, 0.0), 10.0);
    EXPECT_EQ(numeric_text::bound(-1.0, 10.0, 0.0), 0.0);
    EXPECT_EQ(numeric_text::bound(5.0, 10.0, 0.0), 5.0);
    // Crossed bounds: everything above the upper bound ends at the lower one.
    EXPECT_EQ(numeric_text::bound(7.0, 1.0, 5.0), 5.0);
    // Here 0 passes the upper bound of 1 and is then raised to the lower bound of 5.
    EXPECT_EQ(numeric_text::bound(0.0, 1.0, 5.0), 5.0);
    // An infinity is brought back to a finite value, which the wheel step relies on when it
    // overflows.
    EXPECT_EQ(numeric_text::bound(HUGE_VAL, DBL_MAX, -DBL_MAX), DBL_MAX);
}

// A delta of 120 is one wheel notch; negative deltas turn downwards.
struct WheelCase {
    double value;
    short delta;
    bool decimalStepping;
    int32_t decimals;
    double expected;
};

TEST(NumericTextWheel, StepsByLastDecimalOrRelativeOrWholeNotches) {
    // With decimal stepping the expected values fit the larger of one unit in the last decimal and
    // 1.2% of the value, scaled by the notches: 0.5 with one decimal moves by 0.1, with nine by
    // 0.006. Otherwise only whole notches count, cut toward zero, so -119 does nothing and -360
    // takes off 3; a fraction already in the value stays, as 3.7 becomes 4.7.
    const WheelCase cases[] = {
        {1e-9, 120, true, 9, 2e-9},
        {1e-9, -120, true, 9, 0.0},
        {0.5, 120, true, 1, 0.6},
        {0.5, 120, true, 9, 0.506},
        {100.0, 120, true, 1, 101.2},
        {100.0, -120, true, 1, 98.8},
        {0.5, 60, true, 1, 0.55},
        {5.0, 120, true, 0, 6.0},
        {3.0, 120, false, 0, 4.0},
        {3.0, 60, false, 0, 3.0},
        {3.0, -119, false, 0, 3.0},
        {3.0, -360, false, 0, 0.0},
        {3.7, 120, false, 0, 4.7},
        // So many decimals that 10^d is infinite: the relative step alone.
        {2.0, 120, true, 400, 2.024},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " delta " << c.delta << " d " << c.decimals);
        // The tolerance has a fixed part and one that grows with the value. At 1e-9 it is still
        // about a thousandth of the step, so a wrong step there is noticed.
        EXPECT_NEAR(numeric_text::wheelStep(c.value, c.delta, c.decimalStepping, c.decimals),
                    c.expected, 1e-12 * (1.0 + std::fabs(c.expected)));
    }
}

TEST(NumericTextWheel, NeverMakesANaNFromFiniteValues) {
    // Zero, one notch and both ends of the range of short.
    for (short delta : {short{0}, short{120}, short{-32768}, short{32767}}) {
        for (double v : {DBL_MAX, -DBL_MAX, 0.0}) {
            const double stepped = numeric_text::wheelStep(v, delta, true, 6);
            // Overflow to an infinity is allowed, since bound() repairs it. A NaN is not: it
            // compares false with both bounds.
            EXPECT_FALSE(std::isnan(stepped));
            EXPECT_TRUE(std::isfinite(numeric_text::bound(stepped, DBL_MAX, -DBL_MAX)));
        }
    }
}

struct FormatCase {
    double value;
    bool keepDecimals;
    int32_t decimals;
    const char* expected;
};

TEST(NumericTextFormat, KeepsTypedDecimalsOrNone) {
    // Without keepDecimals the count is ignored: 3.7 with three decimals gives "4". The tie 2.5
    // goes to the even neighbour, "2".
    const FormatCase cases[] = {
        {0.0015, true, 4, "0.0015"},    {10.0, true, 3, "10.000"},
        {3.7, false, 3, "4"},           {6.0, true, 0, "6"},
        {2.5, false, 0, "2"},           {-2.25, true, 2, "-2.25"},
        {2e-9, true, 9, "0.000000002"},
    };
    for (const FormatCase& c : cases) {
        char out[2048];
        numeric_text::format(out, sizeof out, c.value, c.keepDecimals, c.decimals);
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(NumericTextFormat, CutsAtTheBufferAndNeverWritesBeyond) {
    // The 64 extra bytes are a guard area: any '#' changed there is a write past the 2048 bytes
    // the call was given.
    std::vector<char> buffer(2048 + 64, '#');
    numeric_text::format(buffer.data(), 2048, DBL_MAX, true, 2047);
    // DBL_MAX has 309 digits, so with the point and 2047 decimals the text would take 2357
    // characters. It is cut to 2047, leaving one byte for the terminator.
    EXPECT_EQ(std::strlen(buffer.data()), 2047u);
    for (size_t i = 2048; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << i;
    numeric_text::format(buffer.data(), 2048, -DBL_MAX, false, 0);
    // The sign and 309 digits, with no point.
    EXPECT_EQ(std::strlen(buffer.data()), 310u);
}

// Random texts of the field's alphabet: the value is always finite, and a commit's whole chain
// stays within the cache.
TEST(NumericTextFuzz, RandomTextsGiveFiniteValuesAndBoundedTexts) {
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    qbhost::SeededRandom random(20261231);
    // Besides digits it holds the letters of "infinity" and "nan" and the hexadecimal x, to
    // provoke the notations the parser must refuse. The point and the space are listed twice and
    // so come up more often.
    const std::string alphabet = "0123456789..eE+-  xXinfatyINFATY\t";
    std::vector<char> out(2048 + 16);
    for (int round = 0; round < 3000; ++round) {
        // Every tenth text may be nearly as long as the cache; the others stay below 40
        // characters, where well-formed numbers are likelier.
        const size_t n = round % 10 == 0 ? random.index(2048) : random.index(2048) % 40;
        std::string text(n, ' ');
        for (char& ch : text) ch = alphabet[random.index(alphabet.size())];
        const double v = numeric_text::parseDecimal(text.c_str());
        ASSERT_TRUE(std::isfinite(v)) << text;
        const auto d = numeric_text::countDecimals(text.c_str(), static_cast<int>(text.size()));
        ASSERT_GE(d.decimals, 0);
        ASSERT_LT(d.decimals, 2048);
        // The same chain as a commit: step, bound, then format with the decimals counted in the
        // text. The delta runs upwards from -16000 and passes 32767 from round 1319 on, where the
        // cast wraps it to negative values, so both directions are covered.
        const double stepped =
            numeric_text::bound(numeric_text::wheelStep(v, static_cast<short>(round * 37 - 16000),
                                                        d.hasPoint, d.decimals),
                                DBL_MAX, -DBL_MAX);
        ASSERT_FALSE(std::isnan(stepped)) << text;
        // Refilled each round, so that a missing terminator or a stray write cannot hide behind
        // what an earlier round left.
        std::fill(out.begin(), out.end(), '#');
        numeric_text::format(out.data(), 2048, stepped, d.hasPoint, d.decimals);
        ASSERT_LT(std::strlen(out.data()), 2048u);
        for (size_t i = 2048; i < out.size(); ++i) ASSERT_EQ(out[i], '#');
    }
}

}  // namespace
