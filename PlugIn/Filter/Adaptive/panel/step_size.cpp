/*
 * Keeps a step size within 0 to 1 and prints it with 15 decimals for display.
 */
#include "step_size.h"

#include <cstdio>

BoundedStepSize boundStepSize(double value) {
    if (value < 0.0) return {1e-10, true};
    if (value > 1.0) return {0.999999999, true};
    return {value, false};
}

StepSizeText stepSizeText(double value) {
    StepSizeText shown = {};
    std::snprintf(shown.text, sizeof shown.text, "%.15f", value);
    return shown;
}
