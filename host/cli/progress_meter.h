#pragma once

#include <chrono>
#include <cstdio>
#include <string>

// Progress of a long piece of work on stderr: a bar redrawn in place when stderr is a terminal,
// otherwise a plain line now and then. Nothing appears for work that ends within a moment.
class ProgressMeter {
  public:
    // A meter that is not `shown` stays silent (a quiet run).
    ProgressMeter(std::string label, double total, bool shown = true);
    ~ProgressMeter();  // finishes the bar
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    void update(double done);
    void finish();

  private:
    using Clock = std::chrono::steady_clock;
    std::string label_;
    double total_;
    Clock::time_point begin_;
    Clock::time_point lastShown_;
    bool terminal_;
    bool shown_ = false;
    bool finished_ = false;
    bool silent_ = false;
};
