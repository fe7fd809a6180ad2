#include "panel/decimal_text.h"

#include <algorithm>
#include <limits>

#include "panel/numeric_text.h"

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int32_t parseDecimalInt(const char* text) {
    const char* p = text;
    while (isSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    // The magnitude stops growing just past the range, so long digit strings cannot overflow.
    constexpr int64_t kPastRange = int64_t{1} << 31;
    int64_t magnitude = 0;
    for (; isDigit(*p); ++p) magnitude = std::min(magnitude * 10 + (*p - '0'), kPastRange);
    const int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

double parseDecimalReal(const char* text) {
    // The fields' own parser; a run's step size keeps an overflowing text's infinity.
    return numeric_text::parseDecimal(text, std::numeric_limits<double>::infinity());
}
