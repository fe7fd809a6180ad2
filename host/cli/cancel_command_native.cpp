/*
 * Runs the engine's adaptive filter over a pair of recordings, with every check made before the
 * filter starts: the options first, then the files, then the opening of the streams and the
 * creation of the outputs. The streams then drive the filter block by block through the
 * BlockFilter interface. Outputs are committed only after the whole run has succeeded, and the
 * report follows from the options, the streams, the measured filter time and the reset counts.
 * Each stage returns early with its own status, so a later one can rely on what the earlier ones
 * established.
 */
#include <chrono>
#include <cmath>
#include <vector>

#include "engine/adaptive_filter.h"
#include "host/cli/cancel_command.h"
#include "host/cli/module_limits.h"
#include "host/cli/recording_report.h"
#include "host/cli/recording_streams.h"

namespace {

// Returns the first problem found, or an empty string when the options can be used. The length
// comes first because the partition's rule is stated in terms of it.
std::string checkOptions(const CancelOptions& options) {
    if (!filter_limits::isFilterBlockLength(options.length)) {
        return "--length " + std::to_string(options.length) + " is not " + blockLengthRuleText() +
               " (the filter's transform lengths)";
    }
    // blockOf turns a partition of 0 into the length, so leaving it out with --length 1024 tests
    // 1024 against 1024.
    if (!filter_limits::isFilterPartition(options.length, blockOf(options))) {
        return "--partition " + std::to_string(options.partition) +
               " is not a power of two from 1 to --length (" + std::to_string(options.length) + ")";
    }
    if (std::string problem = checkChannelOptions(options); !problem.empty()) return problem;
    // The range test is negated as a whole so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(options.mu >= filter_limits::kEngineStepMinimum &&
          options.mu <= filter_limits::kEngineStepMaximum)) {
        return "--mu " + showNumber(options.mu) + " is outside the filter's range " +
               showNumber(filter_limits::kEngineStepMinimum) + " .. " +
               showNumber(filter_limits::kEngineStepMaximum);
    }
    if (options.delay < filter_limits::kDelayMinimum ||
        options.delay > filter_limits::kDelayMaximum) {
        return "--delay " + std::to_string(options.delay) + " is outside the filter's range " +
               std::to_string(filter_limits::kDelayMinimum) + " .. " +
               std::to_string(filter_limits::kDelayMaximum);
    }
    return checkOutputNames(options);
}

// The engine's filter, one process per block, timed on its own.
class EngineBlocks : public BlockFilter {
  public:
    // Keeps only a reference: the filter must outlive this object and be started before the first
    // process call.
    explicit EngineBlocks(AdaptiveFilter& filter) : filter_(filter) {}
    // The casts require buffers of doubles, which is why the streams are opened with
    // SampleChoice::Double. This step has no failure to report, so the error text stays untouched.
    bool process(const void* source, const void* target, void* error, size_t,
                 std::string*) override {
        const auto begin = std::chrono::steady_clock::now();
        filter_.process(static_cast<const double*>(source), static_cast<const double*>(target),
                        static_cast<double*>(error), nullptr);
        // Only the time inside the filter is summed; reading and writing files between blocks does
        // not count.
        processing_ += std::chrono::steady_clock::now() - begin;
        return true;
    }
    const double* taps() const override { return filter_.taps(); }
    double processingSeconds() const { return std::chrono::duration<double>(processing_).count(); }

  private:
    AdaptiveFilter& filter_;
    std::chrono::steady_clock::duration processing_{};
};

}  // namespace

int runCancelCommand(const CancelOptions& options, std::FILE* out) {
    if (std::string problem = checkOptions(options); !problem.empty()) {
        return commandUsageError(problem);
    }
    if (std::string problem = checkRecordingFiles(options); !problem.empty()) {
        return commandFailure(problem);
    }
    std::string error;
    const int64_t block = blockOf(options);
    auto streams = RecordingStreams::open(options, SampleChoice::Double, block, options.length,
                                          "--length", &error);
    if (!streams) return commandFailure(error);
    if (!streams->createOutputs({}, &error)) return commandFailure(error);

    FilterConfig config;
    // The narrowing to 32 bits relies on checkOptions having accepted the 64-bit values.
    config.length = static_cast<int32_t>(options.length);
    config.partition = static_cast<int32_t>(block);
    config.stepSize = options.mu;
    config.adaptationDelay = static_cast<int32_t>(options.delay);
    // Text other than kStepControlModule selects the robust control.
    config.control = options.control == filter_limits::kStepControlModule ? StepControl::Module
                                                                          : StepControl::Robust;
    config.sampleRate = streams->sampleRate();
    AdaptiveFilter filter;
    // The settings have passed their range checks by now, so a failed start is reported as a lack
    // of memory.
    if (!filter.start(config)) {
        return commandFailure("not enough memory for a filter of " +
                              std::to_string(options.length) + " taps in blocks of " +
                              std::to_string(block) + "; use a smaller --length");
    }
    EngineBlocks blocks(filter);
    const bool wantTaps = streams->wantsTaps();
    const bool streamed = streams->stream(blocks, "cancel", &error);
    // The counts are copied before stop() because the report needs them later. Stopping ahead of
    // the result checks covers the failed and the interrupted run too.
    const uint64_t selfResets = filter.selfResets();
    const uint64_t backgroundResets = filter.backgroundResets();
    filter.stop();
    if (!streamed) return commandFailure(error);
    // A run stopped midway returns here with its own status, before its outputs are completed or
    // committed.
    if (const int status = streams->stoppedStatus(); status != 0) return status;
    // The order matters: when completing fails, the commit is not attempted.
    if (!streams->completeOutputs(&error) || !streams->commitOutputs(&error)) {
        return commandFailure(error);
    }

    Warnings warnings;
    const RecordingReport report(options, *streams, options.length, "--length",
                                 blocks.processingSeconds(), warnings);
    const int rate = streams->sampleRate();
    // JSON is tested before quiet, so it is written even when both are set.
    if (options.json) {
        report.writeJson(
            out,
            [&](JsonWriter& json) {
                json.text("control", options.control);
                json.integer("length", options.length);
                // Partition and latency both report the block in use, so an omitted --partition
                // shows the length here, not 0.
                json.integer("partition", block);
                json.integer("latency", block);
                json.number("mu", options.mu);
                json.integer("delay", options.delay);
                json.integer("rate", rate);
                json.integer("source_channel", options.sourceChannelIndex());
                json.integer("target_channel", options.targetChannelIndex());
                json.text("tail", options.tail);
            },
            [&](JsonWriter& json) {
                json.integer("self_resets", static_cast<long long>(selfResets));
                json.integer("background_resets", static_cast<long long>(backgroundResets));
            });
        return 0;
    }
    if (options.quiet) return 0;

    std::FILE* printed = report.destination(out);
    report.printFiles(printed);
    report.printInputNotes(printed);
    report.printSamples(printed, "f64", "x");
    // The latency in milliseconds is 1000 * block / rate: a block of 1024 at 48000 Hz gives 21.33
    // ms. Fifteen significant digits show a step size of 0.1 as 0.1, without binary rounding
    // noise.
    std::fprintf(printed,
                 "filter:  %lld taps in blocks of %lld (latency %lld samples, %.2f ms), mu %.15g, "
                 "adaptation delay %lld block(s), %s step control, %d Hz\n",
                 static_cast<long long>(options.length), static_cast<long long>(block),
                 static_cast<long long>(block), 1000.0 * static_cast<double>(block) / rate,
                 options.mu, static_cast<long long>(options.delay), options.control.c_str(), rate);
    report.printBlocks(printed, wantTaps);
    report.printErle(printed);
    std::fprintf(printed, "resets:  %llu by the recovery rules, %llu of the background filter\n",
                 static_cast<unsigned long long>(selfResets),
                 static_cast<unsigned long long>(backgroundResets));
    report.printRealTime(printed);
    return 0;
}
