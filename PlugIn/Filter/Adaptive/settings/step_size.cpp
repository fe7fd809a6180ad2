/*
 * Replaces a step size outside the accepted range by a fixed value and prints one for the field.
 */
#include "settings/step_size.h"

#include <cstdio>

#include "engine/filter_limits.h"

BoundedStepSize boundStepSize(double value) {
    using namespace filter_limits;
    if (value < kModuleStepAcceptedMinimum) return {kModuleStepBelowRange, true};
    if (value > kModuleStepAcceptedMaximum) return {kModuleStepAboveRange, true};
    // A NaN fails both comparisons and so arrives here.
    return {value, false};
}

StepSizeText stepSizeText(double value) {
    StepSizeText shown = {};
    std::snprintf(shown.text, sizeof shown.text, "%.15f", value);
    return shown;
}
