#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// Echo return loss enhancement over time: 10 log10 of the target's power over the error's,
// in windows of a fixed number of samples and over everything seen.
class ErleMeter {
  public:
    explicit ErleMeter(size_t windowSamples);

    // Room for the windows of this many samples, so that adding them allocates nothing.
    void reserveFor(size_t samples) { windows_.reserve(samples / windowSamples_ + 1); }
    void add(double target, double error);
    // The same for `count` samples of each, as one loop per window.
    void add(const double* target, const double* error, size_t count);

    struct Window {
        double targetEnergy = 0.0;
        double errorEnergy = 0.0;
        size_t samples = 0;
    };
    // The windows so far; the last one may be partial.
    const std::vector<Window>& windows() const { return windows_; }
    // The last window that is whole; none before the first is.
    std::optional<Window> lastWholeWindow() const;
    size_t windowSamples() const { return windowSamples_; }
    Window total() const { return total_; }

    // The ratio in dB; none when the target is silent. An error of exactly zero against a
    // sounding target is reported as an infinite enhancement.
    static std::optional<double> erleDb(const Window& window);

  private:
    size_t windowSamples_;
    std::vector<Window> windows_;
    Window total_;
};
