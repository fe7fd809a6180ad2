// The numeric field's commit and wheel logic on arbitrary texts and settings: the conversion
// agrees with the C library's decimal conversion, bounding keeps the value inside the bounds,
// the shown text is terminated and committing it again changes nothing, and a wheel step moves
// the value the way the wheel turned.
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "panel/numeric_text.h"

namespace {

constexpr size_t kCacheBytes = 2048;

void require(bool condition) {
    if (!condition) std::abort();
}

// What the C library makes of text, when it reads it as a decimal number: true with the value
// and whether the magnitude overflowed or underflowed.
bool libraryDecimal(const char* text, double* value, bool* overflow, bool* underflow) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    if (*p == '+' || *p == '-') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return false;  // hexadecimal
    const bool digitFirst = *p >= '0' && *p <= '9';
    const bool pointFirst = *p == '.' && p[1] >= '0' && p[1] <= '9';
    if (!digitFirst && !pointFirst) return false;
    errno = 0;
    *value = std::strtod(text, nullptr);
    *overflow = errno == ERANGE && std::isinf(*value);
    *underflow = errno == ERANGE && !std::isinf(*value);
    return true;
}

double pickBound(FuzzedDataProvider& in) {
    static const double kBounds[] = {0.0, 0.9999999999, 10.0,    2.0,      999999.0,
                                     1.0, -5.0,         DBL_MAX, -DBL_MAX, 1e-300};
    if (in.ConsumeBool()) return kBounds[in.ConsumeIntegralInRange<size_t>(0, 9)];
    const double value = in.ConsumeFloatingPoint<double>();
    return std::isfinite(value) ? value : 0.0;
}

// One commit of text as the field makes it; returns the text it then shows.
std::string commit(const char* text, double maxValue, double minValue, bool allowDecimals) {
    const int count = static_cast<int>(std::strlen(text));
    const numeric_text::DecimalCount decimals = numeric_text::countDecimals(text, count);
    require(decimals.decimals >= 0 && decimals.decimals <= count);
    const double value = numeric_text::parseDecimal(text);
    require(std::isfinite(value));
    const double bounded = numeric_text::bound(value, maxValue, minValue);
    char shown[kCacheBytes];
    std::memset(shown, 0x5A, sizeof shown);
    numeric_text::format(shown, sizeof shown, bounded, decimals.hasPoint && allowDecimals,
                         decimals.decimals);
    require(std::memchr(shown, '\0', sizeof shown) != nullptr);
    return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const double maxValue = pickBound(in);
    const double minValue = pickBound(in);
    const bool allowDecimals = in.ConsumeBool();
    const auto delta = in.ConsumeIntegral<short>();
    // What a window text read of the 2048-byte cache can give.
    std::string text = in.ConsumeRandomLengthString(kCacheBytes - 1);

    const double value = numeric_text::parseDecimal(text.c_str());
    require(std::isfinite(value));
    double reference = 0.0;
    bool overflow = false;
    bool underflow = false;
    if (libraryDecimal(text.c_str(), &reference, &overflow, &underflow)) {
        if (overflow) {
            require(value == std::copysign(DBL_MAX, reference));
        } else if (underflow) {
            require(std::fabs(value) <= DBL_MIN);
        } else {
            require(value == reference);
        }
    } else {
        require(value == 0.0);
    }

    // Bounding: the upper bound first, then the lower one.
    const double bounded = numeric_text::bound(value, maxValue, minValue);
    double expected = value > maxValue ? maxValue : value;
    expected = expected < minValue ? minValue : expected;
    require(bounded == expected);

    // Committing the shown text again shows the same text.
    const std::string shown = commit(text.c_str(), maxValue, minValue, allowDecimals);
    if (shown.size() < kCacheBytes - 1) {
        require(commit(shown.c_str(), maxValue, minValue, allowDecimals) == shown);
    }

    // The wheel moves the value the way it turned, by whole notches when stepping integers.
    const numeric_text::DecimalCount decimals =
        numeric_text::countDecimals(text.c_str(), static_cast<int>(text.size()));
    const bool decimalStepping = decimals.hasPoint && allowDecimals;
    const double stepped =
        numeric_text::wheelStep(value, delta, decimalStepping, decimals.decimals);
    require(!std::isnan(stepped));
    if (std::isfinite(stepped)) require((stepped - value) * delta >= 0.0);
    if (!decimalStepping && delta / 120 == 0) require(stepped == value);
    const double steppedBounded = numeric_text::bound(stepped, maxValue, minValue);
    if (minValue <= maxValue) require(steppedBounded >= minValue && steppedBounded <= maxValue);
    return 0;
}
