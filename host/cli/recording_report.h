#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/json_writer.h"
#include "host/cli/recording_options.h"
#include "host/cli/recording_streams.h"

// What a command that streamed two recordings through a filter reports: per-second ERLE and
// misalignment, the hint when the error came out louder than the target, the JSON document and
// the printed report. The shared pieces are here; each command adds its own settings.

// A failure of the command: one line on stderr, and the exit status (1; 128 + the number of a
// signal that asked the program to stop).
int commandFailure(const std::string& message);
// An option's value the command cannot take: one line on stderr, and the usage error's status
// (2; the program prints the usage after it).
int commandUsageError(const std::string& message);

// Warnings said on stderr as they come, and kept for the JSON document.
class Warnings {
  public:
    void add(const std::string& message);
    const std::vector<std::string>& all() const { return messages_; }

  private:
    std::vector<std::string> messages_;
};

// The lag (in samples, target after source when positive) at which the two signals agree best,
// by cross-correlation over the frames kept, and how far that peak stands out.
struct LagEstimate {
    long lag = 0;
    long lagsTried = 0;      // either way
    double peakToRms = 0.0;  // the peak's magnitude over the correlation's RMS over every lag
    // A peak that an echo makes: for two unrelated noises the largest of the ±4096 lags stands
    // about 4 times above the RMS, for an echo tens of times.
    static constexpr double kClearPeakToRms = 8.0;
    bool clear() const { return peakToRms >= kClearPeakToRms; }
};
// None when either signal is silent or shorter than two frames.
std::optional<LagEstimate> estimateLag(const std::vector<double>& source,
                                       const std::vector<double>& target);

// Why the error may be louder than the target: the lag when a clear peak points at a cause,
// else that the two do not correlate, then the other causes; `lengthOption` is the option that
// makes the filter longer.
std::string negativeErleHint(double erle, const std::optional<LagEstimate>& lag,
                             int64_t filterLength, const char* lengthOption);

class RecordingReport {
  public:
    // After the outputs are in place: counts the error's clipped samples among the warnings and
    // says the hint on stderr when the whole run's ERLE is negative.
    RecordingReport(const RecordingOptions& options, const RecordingStreams& streams,
                    int64_t filterLength, const char* lengthOption, double processingSeconds,
                    Warnings& warnings);

    const std::string& hint() const { return hint_; }
    double audioSeconds() const;

    // The JSON document on `out`: the files, "settings" (its members written by `settings`),
    // the per-second figures and totals, then the command's own members (`extra`), the
    // warnings and the hint.
    void writeJson(std::FILE* out, const std::function<void(JsonWriter&)>& settings,
                   const std::function<void(JsonWriter&)>& extra) const;

    // Where the printed report goes: standard error when the error takes standard output.
    std::FILE* destination(std::FILE* out) const;
    // The printed report's sections, in the order a command prints them, its own lines between.
    void printFiles(std::FILE* report) const;       // source, target, error
    void printInputNotes(std::FILE* report) const;  // a source shorter than the target
    // What the filter is handed: `name` ("play", "f64") and the mapping of a file sample x.
    void printSamples(std::FILE* report, const char* name, const char* mapping) const;
    void printBlocks(std::FILE* report, bool withTaps) const;  // blocks and audio
    void printErle(std::FILE* report) const;  // the table per second and the totals
    void printRealTime(std::FILE* report) const;

  private:
    const RecordingOptions& options_;
    const RecordingStreams& streams_;
    int64_t filterLength_;
    double processingSeconds_;
    const Warnings& warnings_;
    size_t clipped_ = 0;
    std::string hint_;
};
