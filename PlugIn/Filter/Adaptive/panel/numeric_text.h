#pragma once

// The computations of a numeric edit field on its text, apart from any window: how many
// decimals a text was typed with, its value, the bounds, the wheel step and the text a value is
// shown with.

#include <cfloat>
#include <cstddef>
#include <cstdint>

namespace numeric_text {

struct DecimalCount {
    bool hasPoint;
    int32_t decimals;  // characters after the first '.', whatever they are; 0 without a point
};

// Looks for the first '.' among the first count characters of text (the count a window text
// read returned).
DecimalCount countDecimals(const char* text, int count);

// The value of the longest beginning of text in decimal notation (leading white space, sign,
// digits with an optional '.' and fraction, optional exponent); 0.0 when there is none. Words
// such as inf or nan and hexadecimal forms are not numbers here, and a magnitude beyond the
// range of double gives overflowMagnitude (with the text's sign): by default the largest finite
// value, so the result is always finite. The point is '.' whatever the C locale says.
double parseDecimal(const char* text, double overflowMagnitude = DBL_MAX);

// The upper bound first, then the lower one (crossed bounds give the lower bound).
double bound(double value, double maxValue, double minValue);

// One wheel message's change of value. Decimal stepping (a point and decimals allowed) moves by
// the larger of 10^-decimals / 120 and |value| * 0.0001 per unit of delta; integer stepping by
// whole notches (delta / 120, truncated).
double wheelStep(double value, short delta, bool decimalStepping, int32_t decimals);

// Prints value into out (size bytes, cut there and always zero-terminated): with decimals
// digits after the point when keepDecimals, otherwise without a point.
void format(char* out, size_t size, double value, bool keepDecimals, int32_t decimals);

}  // namespace numeric_text
