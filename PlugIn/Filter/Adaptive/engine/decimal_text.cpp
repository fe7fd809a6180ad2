/*
 * Turns the start of a text into a number without ever failing: leading white space is skipped,
 * one sign is taken, and whatever follows the longest numeric prefix is ignored. Text with no
 * digits gives 0. Integers saturate at the int32_t range, while reals overflow to infinity or
 * underflow to zero. Both parsers walk a zero-terminated string, and the terminator stops each
 * scan.
 */
#include "decimal_text.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

// A fixed set, independent of the locale. The terminating zero is not in it, so skipSpace cannot
// run past the end.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

const char* skipSpace(const char* p) {
    while (isSpace(*p)) ++p;
    return p;
}

const char* skipDigits(const char* p) {
    while (isDigit(*p)) ++p;
    return p;
}

}  // namespace

int32_t parseDecimalInt(const char* text) {
    const char* p = skipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    // The magnitude stops growing just past the range, so long digit strings cannot overflow.
    constexpr int64_t kPastRange = int64_t{1} << 31;
    int64_t magnitude = 0;
    // Capped at 2^31 rather than 2^31 - 1, so that -2147483648 is still reached exactly; the clamp
    // below brings +2147483648 down to 2147483647.
    for (; isDigit(*p); ++p) magnitude = std::min(magnitude * 10 + (*p - '0'), kPastRange);
    const int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

namespace {

// The decimal exponent of the first significant digit of a well-formed real prefix; decides
// whether a magnitude that double cannot hold was too large or too small.
int64_t decimalMagnitude(const char* mantissa, const char* end) {
    const char* p = mantissa;
    while (p != end && *p == '0') ++p;
    int64_t magnitude = 0;
    if (p != end && isDigit(*p)) {
        // For 123e5 this gives 2, and the exponent raises it to 7.
        magnitude = skipDigits(p) - p - 1;
    } else if (p != end && *p == '.') {
        ++p;
        const char* firstNonZero = p;
        while (firstNonZero != end && *firstNonZero == '0') ++firstNonZero;
        // For 0.05 one zero follows the point, giving -2.
        magnitude = -(firstNonZero - p) - 1;
    }
    const char* e = mantissa;
    while (e != end && *e != 'e' && *e != 'E') ++e;
    if (e != end) {
        ++e;
        const bool negative = *e == '-';
        if (*e == '+' || *e == '-') ++e;
        int64_t exponent = 0;
        // Stopping once the exponent reaches a million keeps the sum from overflowing.
        for (; e != end && exponent < 1000000; ++e) exponent = exponent * 10 + (*e - '0');
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

}  // namespace

double parseDecimalReal(const char* text) {
    const char* p = skipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    const char* mantissa = p;
    const char* end = skipDigits(p);
    bool haveDigits = end != mantissa;
    if (*end == '.') {
        const char* afterFraction = skipDigits(end + 1);
        haveDigits = haveDigits || afterFraction != end + 1;
        end = afterFraction;
    }
    if (!haveDigits) return 0.0;
    if (*end == 'e' || *end == 'E') {
        const char* q = end + 1;
        if (*q == '+' || *q == '-') ++q;
        // An e without digits after it is not part of the number: "2e+" reads as 2.
        if (isDigit(*q)) end = skipDigits(q);
    }
    // The sign is taken off above: from_chars accepts no '+'.
    double value = 0.0;
    const auto result = std::from_chars(mantissa, end, value, std::chars_format::general);
    // from_chars leaves value untouched here for both overflow and underflow, so the text itself
    // decides: 1e400 becomes infinity, 1e-400 zero.
    if (result.ec == std::errc::result_out_of_range) {
        value =
            decimalMagnitude(mantissa, end) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}
