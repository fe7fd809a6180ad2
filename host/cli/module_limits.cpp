/*
 * Asks a module for the ranges it registers for mu and delay, and checks command-line values
 * against them. readModuleLimits registers the parameters with a short-lived host and overwrites
 * only the limits that have a usable declared range, so the caller's values stand for the rest.
 * The checks return an empty string for a good value and otherwise build their refusal from the
 * same range texts that other messages use.
 */
#include "host/cli/module_limits.h"

#include <cmath>
#include <cstdio>

#include "boundary/parameter_index.h"
#include "host/lib/effect_client.h"
#include "host/lib/host_model.h"

namespace {

bool declaredRange(const qbhost::HostModel& host, int32_t index, double* minimum, double* maximum) {
    const qbhost::RegisteredParameter* parameter = host.parameterWithIndex(index);
    if (parameter == nullptr || parameter->extensionKind() != PARAM_EXT_RANGE) return false;
    const auto range = qbhost::recordFromBytes<ParamRange>(parameter->extensionBytes);
    *minimum = range.minimum;
    *maximum = range.maximum;
    // Both outputs are already written here, so after false they may hold an unusable pair and
    // must not be read.
    return std::isfinite(*minimum) && std::isfinite(*maximum) && *minimum <= *maximum;
}

}  // namespace

bool readModuleLimits(const qbhost::Module& module, ModuleLimits* limits, std::string* error) {
    qbhost::HostModel host;
    host.logging = false;
    auto effect = qbhost::EffectClient::create(module, host);
    if (!effect) {
        *error = "the module created no effect";
        return false;
    }
    effect->registerParameters();
    double minimum = 0.0, maximum = 0.0;
    if (declaredRange(host, PARAM_MU, &minimum, &maximum)) {
        limits->muMinimum = minimum;
        limits->muMaximum = maximum;
    }
    if (declaredRange(host, PARAM_DELAY, &minimum, &maximum)) {
        // Rounding goes inward so that a whole delay accepted later lies in the declared range:
        // 0.5 .. 10.7 becomes 1 .. 10.
        limits->delayMinimum = static_cast<int32_t>(std::ceil(minimum));
        limits->delayMaximum = static_cast<int32_t>(std::floor(maximum));
    }
    return true;
}

std::string showNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string muRangeText(const ModuleLimits& limits) {
    return showNumber(limits.muMinimum) + " .. " + showNumber(limits.muMaximum);
}

std::string delayRangeText(const ModuleLimits& limits) {
    return std::to_string(limits.delayMinimum) + " .. " + std::to_string(limits.delayMaximum);
}

std::string blockLengthRuleText() {
    return "a power of two from " + std::to_string(filter_limits::kMinBlockLength) + " to " +
           std::to_string(filter_limits::kMaxBlockLength);
}

std::string checkMu(const ModuleLimits& limits, double mu, const char* option) {
    // NaN fails both comparisons and so gets the message; testing for mu below or above the limits
    // instead would accept it.
    if (mu >= limits.muMinimum && mu <= limits.muMaximum) return "";
    return std::string(option) + " " + showNumber(mu) + " is outside the module's range " +
           muRangeText(limits);
}

std::string checkDelay(const ModuleLimits& limits, int64_t delay) {
    // The limits widen to 64 bits, so a delay of 4294967296 is refused instead of wrapping to 0.
    if (delay >= limits.delayMinimum && delay <= limits.delayMaximum) return "";
    return "--delay " + std::to_string(delay) + " is outside the module's range " +
           delayRangeText(limits);
}

std::string checkBlockLength(int64_t blockLength) {
    if (filter_limits::isFilterBlockLength(blockLength)) return "";
    return "--block " + std::to_string(blockLength) + " is not " + blockLengthRuleText() +
           " (the module's transform lengths)";
}
