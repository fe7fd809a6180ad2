/*
 * Converts between a field's text and its number without touching a window or keeping state. An
 * edit passes through countDecimals and parseDecimal, optionally wheelStep, then bound and format,
 * so the typed number of decimals survives the round trip. parseDecimal scans the text itself to
 * fix the accepted form and leaves only the conversion to std::from_chars.
 */
#include "panel/numeric_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace numeric_text {

namespace {

bool isSpace(char c) {
    // Tab to carriage return are five consecutive character codes, so a range test covers them.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

DecimalCount countDecimals(const char* text, int count) {
    for (int i = 0; i < count; ++i) {
        if (text[i] == '\0') break;
        if (text[i] == '.') {
            // Measured to the end of the text, not to count: for 1.25 the point is at index 1,
            // giving 4 - 1 - 1 = 2.
            const auto after = static_cast<int64_t>(std::strlen(text)) - i - 1;
            return {true, after > 0 ? static_cast<int32_t>(after) : 0};
        }
    }
    return {false, 0};
}

double parseDecimal(const char* text, double overflowMagnitude) {
    const char* p = text;
    while (isSpace(*p)) ++p;
    // The sign is taken off here because std::from_chars does not accept a leading plus.
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char* start = p;
    bool digits = false;
    bool nonZeroDigit = false;
    // Decimal exponent of the first significant digit, to tell overflow from underflow.
    int64_t leadExponent = 0;
    int64_t integerDigits = 0;
    while (isDigit(*p)) {
        digits = true;
        if (*p != '0') nonZeroDigit = true;
        // Leading zeros do not count: 0012 has two integer digits.
        if (nonZeroDigit) ++integerDigits;
        ++p;
    }
    leadExponent = integerDigits;
    if (*p == '.') {
        ++p;
        while (isDigit(*p)) {
            digits = true;
            if (!nonZeroDigit) {
                if (*p != '0') {
                    nonZeroDigit = true;
                } else {
                    // Each zero between the point and the first significant digit lowers the
                    // exponent, so 0.001 ends at -2.
                    --leadExponent;
                }
            }
            ++p;
        }
    }
    if (!digits) return 0.0;
    const char* end = p;
    int64_t exponent = 0;
    if (*p == 'e' || *p == 'E') {
        // A second pointer looks ahead, so an e without digits, as in 2e+, is left outside the
        // number and 2 is still read.
        const char* q = p + 1;
        bool negativeExponent = false;
        if (*q == '+' || *q == '-') {
            negativeExponent = *q == '-';
            ++q;
        }
        if (isDigit(*q)) {
            while (isDigit(*q)) {
                // Growth stops once 100000 is reached, so the exponent stays below a million
                // however many digits follow.
                if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            if (negativeExponent) exponent = -exponent;
            end = q;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(start, end, value, std::chars_format::general);
    // std::from_chars reports overflow and underflow alike, so the exponents decide: 1e400 gives 1
    // + 400 > 0 and overflows, 1e-400 gives -399 and becomes zero.
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the range of double: the caller's overflow magnitude, or zero.
        value = nonZeroDigit && leadExponent + exponent > 0 ? overflowMagnitude : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    // Applied last, so the overflow magnitude gets the sign too.
    return negative ? -value : value;
}

double bound(double value, double maxValue, double minValue) {
    if (value > maxValue) value = maxValue;
    if (value < minValue) value = minValue;
    return value;
}

double wheelStep(double value, short delta, bool decimalStepping, int32_t decimals) {
    // For 1.50 and a delta of 120 the digit step is 0.01 / 120, about 0.000083, and the relative
    // step 0.00015. The larger one wins, giving 1.518, which two decimals show as 1.52.
    if (decimalStepping) {
        // 10^-d as 1 / 10^d; for very many decimals 10^d is infinite and the digit step 0.
        const double digitStep = 1.0 / std::pow(10.0, static_cast<double>(decimals)) / 120.0;
        const double relativeStep = std::fabs(value * 0.0001);
        const double step = digitStep < relativeStep ? relativeStep : digitStep;
        return value + step * static_cast<double>(delta);
    }
    // Integer division drops partial notches: a delta of 60 changes nothing, -240 subtracts 2.
    const int notches = delta / 120;
    return value + static_cast<double>(notches);
}

void format(char* out, size_t size, double value, bool keepDecimals, int32_t decimals) {
    if (size == 0) return;
    if (keepDecimals) {
        char pattern[512] = {};
        // The doubled percent sign prints as one, so 3 decimals build the pattern %1.3f for the
        // second call.
        std::snprintf(pattern, sizeof pattern, "%%1.%df", static_cast<int>(decimals));
        std::snprintf(out, size, pattern, value);
    } else {
        // A point without digits means precision 0: 2.7 prints as 3.
        std::snprintf(out, size, "%1.f", value);
    }
}

}  // namespace numeric_text
