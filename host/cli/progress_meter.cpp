/*
 * Draws progress on stderr from calls to update, throttled by time rather than by the number of
 * calls. The first output after the initial delay sets shown_, and finish, which the destructor
 * also calls, closes the display only if that happened. A silent meter never sets shown_, so
 * finish needs no test for it.
 */
#include "host/cli/progress_meter.h"

#include <algorithm>

#if defined(_WIN32)
#include <io.h>
#define QB_ISATTY _isatty
#define QB_FILENO _fileno
#else
#include <unistd.h>
#define QB_ISATTY isatty
#define QB_FILENO fileno
#endif

namespace {

// Work shorter than this shows no progress at all.
constexpr auto kMoment = std::chrono::milliseconds(700);
constexpr auto kTerminalInterval = std::chrono::milliseconds(100);
constexpr auto kLineInterval = std::chrono::seconds(5);
constexpr int kBarWidth = 40;

}  // namespace

// A total of zero or less becomes 1.0, which keeps the division in update defined.
ProgressMeter::ProgressMeter(std::string label, double total, bool shown)
    : label_(std::move(label)),
      total_(total > 0.0 ? total : 1.0),
      begin_(Clock::now()),
      lastShown_(begin_),
      terminal_(QB_ISATTY(QB_FILENO(stderr)) != 0),
      silent_(!shown) {}

ProgressMeter::~ProgressMeter() {
    finish();
}

void ProgressMeter::update(double done) {
    if (silent_) return;
    const auto now = Clock::now();
    if (now - begin_ < kMoment) return;
    // The first output after kMoment is not throttled; later ones wait 100 ms on a terminal, 5 s
    // elsewhere.
    if (shown_ && now - lastShown_ < (terminal_ ? kTerminalInterval : kLineInterval)) return;
    lastShown_ = now;
    shown_ = true;
    const double fraction = std::clamp(done / total_, 0.0, 1.0);
    const int percent = static_cast<int>(fraction * 100.0);
    if (terminal_) {
        // A fraction of 0.5 gives 20 marks, which %-*s pads to 40 columns so that the closing
        // bracket stays put.
        const int filled = static_cast<int>(fraction * kBarWidth);
        std::fprintf(stderr, "\r%s [%-*s] %3d%%", label_.c_str(), kBarWidth,
                     std::string(static_cast<size_t>(filled), '#').c_str(), percent);
    } else {
        std::fprintf(stderr, "%s: %d%%\n", label_.c_str(), percent);
    }
    std::fflush(stderr);
}

void ProgressMeter::finish() {
    if (finished_) return;
    finished_ = true;
    if (!shown_) return;
    if (terminal_) {
        std::fprintf(stderr, "\r%s [%s] 100%%\n", label_.c_str(),
                     std::string(static_cast<size_t>(kBarWidth), '#').c_str());
    } else {
        std::fprintf(stderr, "%s: done\n", label_.c_str());
    }
    std::fflush(stderr);
}
