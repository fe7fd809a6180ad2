#include "erle_meter.h"

#include <cmath>
#include <limits>

ErleMeter::ErleMeter(size_t windowSamples)
    : windowSamples_(windowSamples == 0 ? 1 : windowSamples) {}

void ErleMeter::add(double target, double error) {
    if (windows_.empty() || windows_.back().samples == windowSamples_) windows_.emplace_back();
    Window& window = windows_.back();
    window.targetEnergy += target * target;
    window.errorEnergy += error * error;
    ++window.samples;
    total_.targetEnergy += target * target;
    total_.errorEnergy += error * error;
    ++total_.samples;
}

std::optional<double> ErleMeter::erleDb(const Window& window) {
    if (!(window.targetEnergy > 0.0)) return std::nullopt;
    if (!(window.errorEnergy > 0.0)) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(window.targetEnergy / window.errorEnergy);
}
