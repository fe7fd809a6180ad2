/*
 * Limits a step size to the range 0 to 1 and shows one with fifteen decimals.
 */
#include "step_size.h"

#include <cstdio>

#include "../panel/edit_ext.h"

BoundedStepSize boundStepSize(double value) {
    // Exactly 0 and 1 pass unchanged; -0.5 becomes 1e-10 and 1.5 becomes 0.999999999, both flagged
    // true.
    if (value < 0.0) return {1e-10, true};
    if (value > 1.0) return {0.999999999, true};
    return {value, false};
}

void showStepSize(CEditExt& field, double value) {
    char text[512] = {};
    std::snprintf(text, sizeof text, "%.15f", value);
    field.SetValueText(text);
}
