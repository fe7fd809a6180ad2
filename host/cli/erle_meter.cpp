/*
 * Sums the squared target and error samples into consecutive windows of a fixed length and into a
 * running total, and turns such a pair of energies into decibels. Both add functions fill the last
 * window before they open another, so only that one can be partial.
 */
#include "host/cli/erle_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>

// A length of 0 becomes 1: with 0, the block add would take no samples per round and never finish,
// and reserveFor would divide by zero.
ErleMeter::ErleMeter(size_t windowSamples)
    : windowSamples_(windowSamples == 0 ? 1 : windowSamples) {}

void ErleMeter::add(double target, double error) {
    // A window is opened only when a sample is there for it, so none in the list is empty.
    if (windows_.empty() || windows_.back().samples == windowSamples_) windows_.emplace_back();
    Window& window = windows_.back();
    window.targetEnergy += target * target;
    window.errorEnergy += error * error;
    ++window.samples;
    total_.targetEnergy += target * target;
    total_.errorEnergy += error * error;
    ++total_.samples;
}

void ErleMeter::add(const double* target, const double* error, size_t count) {
    while (count > 0) {
        if (windows_.empty() || windows_.back().samples == windowSamples_) windows_.emplace_back();
        Window& window = windows_.back();
        // With windows of 100, 80 samples already in the last one and count 150, the rounds take
        // 20, 100 and 30.
        const size_t take = std::min(count, windowSamples_ - window.samples);
        // Summed in the order add(double, double) sums them: the same energies to the bit.
        double windowTarget = window.targetEnergy, windowError = window.errorEnergy;
        double totalTarget = total_.targetEnergy, totalError = total_.errorEnergy;
        for (size_t i = 0; i < take; ++i) {
            windowTarget += target[i] * target[i];
            windowError += error[i] * error[i];
            totalTarget += target[i] * target[i];
            totalError += error[i] * error[i];
        }
        window.targetEnergy = windowTarget;
        window.errorEnergy = windowError;
        window.samples += take;
        total_.targetEnergy = totalTarget;
        total_.errorEnergy = totalError;
        total_.samples += take;
        target += take;
        error += take;
        count -= take;
    }
}

std::optional<ErleMeter::Window> ErleMeter::lastWholeWindow() const {
    for (auto window = windows_.rbegin(); window != windows_.rend(); ++window) {
        if (window->samples == windowSamples_) return *window;
    }
    return std::nullopt;
}

std::optional<double> ErleMeter::erleDb(const Window& window) {
    // Written as a negated comparison so that a NaN energy gives no value either.
    if (!(window.targetEnergy > 0.0)) return std::nullopt;
    if (!(window.errorEnergy > 0.0)) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(window.targetEnergy / window.errorEnergy);
}
