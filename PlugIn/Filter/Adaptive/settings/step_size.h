#pragma once

// The step size "MU Value" as the host and the panel set it: its bounds, and its text in the
// MU field.

struct BoundedStepSize {
    double value;
    bool changed;  // the value was outside the bounds and was replaced
};

// A negative value becomes 1e-10 and a value above 1 becomes 0.999999999 (nine nines); 0 and
// 1 themselves pass (filter_limits.h). A NaN is not a step size: it comes back unchanged, and
// callers reject it.
BoundedStepSize boundStepSize(double value);

// value printed with "%.15f", as the MU field shows it (the field's text is then its comparison
// base). The 512 bytes hold "%.15f" of every finite double (at most 326 characters); "inf" and
// "nan" fit as well.
struct StepSizeText {
    char text[512];
};
StepSizeText stepSizeText(double value);
