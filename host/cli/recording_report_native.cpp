/*
 * Turns the measures of a finished run into warnings, a hint, a JSON document and a printed
 * report. The RecordingReport constructor does the judging: it adds its warnings and, when the
 * error came out louder than the target, correlates the two signals and builds the hint. The
 * document lists the warnings gathered up to the call of writeJson, so later ones are not in it.
 * The writing methods are const and read the streams' measures afresh. The options, streams and
 * warnings are held by reference and must outlive the report.
 */
#include <algorithm>
#include <cmath>

#include "host/cli/exit_status.h"
#include "host/cli/recording_report.h"
#include "host/cli/signal_cleanup.h"

namespace {

// The lags the estimate tries either way.
constexpr long kMaxLag = 4096;

// No value means the target was silent, so there is no ratio to give; infinity means that only the
// error was silent.
void printErleCell(std::FILE* out, const std::optional<double>& erle) {
    if (!erle) {
        std::fprintf(out, "  (target silent)");
    } else if (std::isinf(*erle)) {
        std::fprintf(out, "  inf (error silent)");
    } else {
        std::fprintf(out, " %7.2f", *erle);
    }
}

// Prints one row: label, ERLE, misalignment, remark. The misalignment appears only with a truth
// and a value for this window; the summary rows pass none.
void printErleLine(std::FILE* out, const char* label, const ErleMeter::Window& window,
                   const std::optional<double>& misalignment, bool withTruth,
                   const char* remark = "") {
    std::fprintf(out, "%s", label);
    const auto erle = ErleMeter::erleDb(window);
    printErleCell(out, erle);
    if (withTruth && misalignment) std::fprintf(out, "  %12.2f", *misalignment);
    std::fprintf(out, "%s\n", remark);
}

// JSON has no number for infinity or NaN, so a silent error, which gives an infinite ERLE, is
// passed on as no value.
std::optional<double> finiteOrNone(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// The ERLE of the last whole second; none before a second is whole.
std::optional<double> lastSecondErle(const ErleMeter& erle) {
    const auto window = erle.lastWholeWindow();
    return window ? ErleMeter::erleDb(*window) : std::nullopt;
}

}  // namespace

int commandFailure(const std::string& message) {
    std::fprintf(stderr, "error: %s\n", message.c_str());
    // A run that a signal asked to stop ends with that signal's status, whatever failed on the
    // way out.
    if (const int signal = stopSignal(); signal != 0) return exitStatusForSignal(signal);
    return kExitFailure;
}

int commandUsageError(const std::string& message) {
    std::fprintf(stderr, "error: %s\n", message.c_str());
    return kExitUsage;
}

void Warnings::add(const std::string& message) {
    std::fprintf(stderr, "warning: %s\n", message.c_str());
    // Kept without the "warning: " prefix, as the JSON document lists it.
    messages_.push_back(message);
}

// Sums target[n] * source[n - lag] for each lag and keeps the lag with the largest magnitude, so
// an echo of inverted sign counts too. The sums are not scaled by the overlap, which shrinks as
// the lag grows, so far lags weigh less. The work is up to 8193 passes over the signals.
std::optional<LagEstimate> estimateLag(const std::vector<double>& source,
                                       const std::vector<double>& target) {
    const auto length = static_cast<long>(std::min(source.size(), target.size()));
    if (length < 2) return std::nullopt;
    // At least one pair of samples must overlap: 1000 samples allow lags of -999 to 999.
    const long maxLag = std::min(kMaxLag, length - 1);
    double best = 0.0;
    double squares = 0.0;
    std::optional<LagEstimate> estimate;
    for (long lag = -maxLag; lag <= maxLag; ++lag) {
        double sum = 0.0;
        // Keeps both indices in range. With length 10, lag 3 runs n from 3 to 9 against source 0
        // to 6; lag -3 runs n from 0 to 6 against source 3 to 9.
        const long begin = std::max(0L, lag);
        const long end = std::min(length, length + lag);
        for (long n = begin; n < end; ++n) {
            sum += target[static_cast<size_t>(n)] * source[static_cast<size_t>(n - lag)];
        }
        squares += sum * sum;
        // Starting from 0 with a strict comparison leaves the estimate empty when every sum is
        // zero, as with a silent signal; between equal peaks the lowest lag wins.
        if (std::abs(sum) > best) {
            best = std::abs(sum);
            estimate = LagEstimate{lag, maxLag, 0.0};
        }
    }
    // The RMS covers the peak itself, so the ratio cannot exceed the square root of the number of
    // lags: about 90.5 for 8193 lags, but 7.9 for 63. Signals of 32 samples or fewer thus never
    // reach kClearPeakToRms.
    if (estimate)
        estimate->peakToRms = best / std::sqrt(squares / static_cast<double>(2 * maxLag + 1));
    return estimate;
}

std::string negativeErleHint(double erle, const std::optional<LagEstimate>& estimate,
                             int64_t filterLength, const char* lengthOption) {
    char text[240];
    std::snprintf(text, sizeof text,
                  "the error is louder than the target over the whole run (ERLE %.2f dB). ", erle);
    std::string hint = text;
    // An unclear peak is handled first, because its lag means little and must not lead to advice
    // about alignment or length. Without an estimate none of these branches speaks, and only the
    // general causes follow.
    if (estimate && !estimate->clear()) {
        std::snprintf(text, sizeof text,
                      "The source and the target do not correlate clearly (the cross-correlation "
                      "peaks at only %.1f times its RMS over lags of -%ld to %ld samples): the "
                      "target may hold no echo of this source; check the files and channels. ",
                      estimate->peakToRms, estimate->lagsTried, estimate->lagsTried);
        hint += text;
    } else if (estimate && estimate->lag < 0) {
        hint += "The target leads the source by " + std::to_string(-estimate->lag) +
                " samples (cross-correlation peak): a causal filter cannot model an echo that "
                "comes before its source; delay the target or check the files' alignment. ";
    } else if (estimate && estimate->lag >= filterLength) {
        // The taps cover lags 0 to filterLength - 1, so a lag of 2048 with 2048 taps already lands
        // here.
        hint += "The target lags the source by " + std::to_string(estimate->lag) +
                " samples (cross-correlation peak), more than the filter's " +
                std::to_string(filterLength) + " taps; use a larger " + lengthOption + ". ";
    } else if (estimate) {
        hint += "The cross-correlation peaks at a lag of " + std::to_string(estimate->lag) +
                " samples, within the filter. ";
    }
    hint +=
        "Other likely causes: --source and --target swapped, a step size too large for the "
        "signal (try a smaller --mu), or sound in the target that the source does not explain "
        "(near-end speech, noise).";
    return hint;
}

RecordingReport::RecordingReport(const RecordingOptions& options, const RecordingStreams& streams,
                                 int64_t filterLength, const char* lengthOption,
                                 double processingSeconds, Warnings& warnings)
    : options_(options),
      streams_(streams),
      filterLength_(filterLength),
      processingSeconds_(processingSeconds),
      warnings_(warnings),
      clipped_(streams.clippedSamples()) {
    if (clipped_ > 0) {
        warnings.add(std::to_string(clipped_) +
                     " sample(s) of the error lay beyond full scale and were clipped in " +
                     streams.errorFormatName() + " (--error-subtype float keeps them)");
    }
    const StreamMeasures& m = streams.measures();
    // frames and dropped are added so that the count is right for either --tail: 100 samples
    // against a block of 256 show as 100 whether padded or dropped.
    if (m.wholeBlocks == 0) {
        warnings.add("the filter never adapted: the recordings are shorter than one block (" +
                     std::to_string(m.frames + m.dropped) + " of " +
                     std::to_string(streams.blockLength()) +
                     " samples), so no block's error came from adapted taps");
    }
    const auto whole = ErleMeter::erleDb(m.erle.total());
    // A silent target has no ERLE and gets no hint. The lag is estimated only in this case, since
    // the correlation is costly.
    if (whole && *whole < 0.0) {
        hint_ = negativeErleHint(*whole, estimateLag(m.sourceKept, m.targetKept), filterLength,
                                 lengthOption);
        std::fprintf(stderr, "hint: %s\n", hint_.c_str());
    }
}

double RecordingReport::audioSeconds() const {
    return static_cast<double>(streams_.measures().frames) / streams_.sampleRate();
}

// Builds the whole document in memory and writes it at the end. Members come out in the order of
// these calls, and each beginObject or beginArray needs its matching end. `settings` must be
// callable, while `extra` may be empty.
void RecordingReport::writeJson(std::FILE* out, const std::function<void(JsonWriter&)>& settings,
                                const std::function<void(JsonWriter&)>& extra) const {
    const StreamMeasures& m = streams_.measures();
    const auto& windows = m.erle.windows();
    const bool withTruth = !streams_.truth().empty();
    const double seconds = audioSeconds();
    const auto n = static_cast<size_t>(streams_.blockLength());
    JsonWriter json;
    json.beginObject();
    json.text("source", options_.sourcePath);
    json.text("target", options_.targetPath);
    json.text("error", options_.errorToStdout() ? "-" : options_.errorPath);
    json.text("error_format", streams_.errorFormatName());
    json.beginObject("settings");
    settings(json);
    json.endObject();
    if (!options_.summary) {
        json.beginArray("seconds");
        for (size_t i = 0; i < windows.size(); ++i) {
            json.beginObject();
            json.integer("second", static_cast<long long>(i + 1));
            json.number("erle_db", finiteOrNone(ErleMeter::erleDb(windows[i])));
            // Indexed alongside the windows, so with a truth there must be one misalignment per
            // window.
            if (withTruth) json.number("misalignment_db", finiteOrNone(m.misalignment[i]));
            // The remainder after the last whole second: how long it is.
            if (windows[i].samples < m.erle.windowSamples()) {
                // A window of 12000 samples where 48000 make a second gives 0.25.
                json.number("duration_s", static_cast<double>(windows[i].samples) /
                                              static_cast<double>(m.erle.windowSamples()));
            }
            json.endObject();
        }
        json.endArray();
    }
    json.number("erle_whole_db", finiteOrNone(ErleMeter::erleDb(m.erle.total())));
    json.number("erle_last_second_db", finiteOrNone(lastSecondErle(m.erle)));
    if (withTruth) {
        // The last entry stands for the final state of the taps; it is not an average over the
        // run.
        json.number("misalignment_final_db",
                    finiteOrNone(m.misalignment.empty() ? std::nullopt : m.misalignment.back()));
    }
    json.integer("frames", static_cast<long long>(m.frames));
    json.integer("blocks", static_cast<long long>(m.blocks));
    json.integer("padded_samples", static_cast<long long>(m.blocks * n - m.frames));
    json.integer("dropped_samples", static_cast<long long>(m.dropped));
    json.number("audio_s", seconds);
    json.number("processing_s", processingSeconds_);
    // Processing time over audio time: below 1 is faster than real time. Without audio there is no
    // ratio.
    json.number("realtime_factor",
                seconds > 0.0 ? std::optional<double>(processingSeconds_ / seconds) : std::nullopt);
    json.integer("clipped_samples", static_cast<long long>(clipped_));
    if (extra) extra(json);
    json.beginArray("warnings");
    for (const std::string& warning : warnings_.all()) json.text(nullptr, warning);
    json.endArray();
    if (!hint_.empty()) json.text("hint", hint_);
    json.endObject();
    std::fputs(json.document().c_str(), out);
}

// Keeps the text out of the error signal's bytes on standard output.
std::FILE* RecordingReport::destination(std::FILE* out) const {
    return options_.errorToStdout() ? stderr : out;
}

void RecordingReport::printFiles(std::FILE* report) const {
    const SF_INFO& source = streams_.source().info();
    const SF_INFO& target = streams_.target().info();
    std::fprintf(report, "source:  %s (%s, %d Hz, %d channel(s))\n",
                 streams_.source().path().c_str(), describeFormat(source.format).c_str(),
                 source.samplerate, source.channels);
    std::fprintf(report, "target:  %s (%s, %d Hz, %d channel(s))\n",
                 streams_.target().path().c_str(), describeFormat(target.format).c_str(),
                 target.samplerate, target.channels);
    std::fprintf(report, "error:   %s\n", streams_.describeError().c_str());
}

void RecordingReport::printInputNotes(std::FILE* report) const {
    const StreamMeasures& m = streams_.measures();
    if (m.sourceFrames < m.frames) {
        std::fprintf(report,
                     "note:    the source is shorter than the target; silence follows it\n");
    }
}

void RecordingReport::printSamples(std::FILE* report, const char* name, const char* mapping) const {
    const int sourceChannel = options_.sourceChannelIndex();
    const int targetChannel = options_.targetChannelIndex();
    // The indices are compared after the fallback to --channel, so --channel 1 with
    // --source-channel 1 still prints the short form.
    if (sourceChannel == targetChannel) {
        std::fprintf(report,
                     "samples: %s, %s (x: a file sample as a float in [-1, 1]); channel %d\n", name,
                     mapping, sourceChannel);
    } else {
        std::fprintf(report,
                     "samples: %s, %s (x: a file sample as a float in [-1, 1]); source channel "
                     "%d, target channel %d\n",
                     name, mapping, sourceChannel, targetChannel);
    }
}

void RecordingReport::printBlocks(std::FILE* report, bool withTaps) const {
    const StreamMeasures& m = streams_.measures();
    const auto n = static_cast<size_t>(streams_.blockLength());
    std::fprintf(report, "blocks:  %zu of %zu samples", m.blocks, n);
    // True when the last block was padded: 3 blocks of 256 hold 768 samples, so 700 frames leave
    // 68 zeros. The taps reported are then those after block 2, the last whole one.
    if (m.blocks * n > m.frames) {
        std::fprintf(report, " (the last one padded with %zu zeros", m.blocks * n - m.frames);
        if (withTaps) {
            std::fprintf(report, "; the taps are those after block %zu", m.wholeBlocks);
        }
        std::fprintf(report, ")");
    }
    if (m.dropped > 0) std::fprintf(report, " (the last %zu samples dropped)", m.dropped);
    std::fprintf(report, "\n");
    std::fprintf(report, "audio:   %.3f s (%zu samples)\n", audioSeconds(), m.frames);
}

// Prints a row per window unless --summary is set, then the last whole second and the whole run.
// Those two rows carry no misalignment, even with a truth.
void RecordingReport::printErle(std::FILE* report) const {
    const StreamMeasures& m = streams_.measures();
    const auto& windows = m.erle.windows();
    const bool withTruth = !streams_.truth().empty();
    std::fprintf(report, "ERLE (10 log10 of target power over error power), dB%s:\n",
                 withTruth ? "; misalignment (10 log10 of |w - h|^2 over |h|^2), dB" : "");
    if (!options_.summary) {
        std::fprintf(report, "  second    ERLE%s\n", withTruth ? "  misalignment" : "");
        for (size_t i = 0; i < windows.size(); ++i) {
            char label[32];
            std::snprintf(label, sizeof label, "  %6zu ", i + 1);
            // The remainder after the last whole second is marked with its length.
            char remark[48] = "";
            if (windows[i].samples < m.erle.windowSamples()) {
                std::snprintf(remark, sizeof remark, "  (the last %.3f s only)",
                              static_cast<double>(windows[i].samples) /
                                  static_cast<double>(m.erle.windowSamples()));
            }
            printErleLine(report, label, windows[i], withTruth ? m.misalignment[i] : std::nullopt,
                          withTruth, remark);
        }
    }
    // A run shorter than a second has no whole window, and its partial one is not passed off as a
    // second.
    if (const auto lastWhole = m.erle.lastWholeWindow()) {
        printErleLine(report, "  last second  ", *lastWhole, std::nullopt, false);
    } else {
        std::fprintf(report, "  last second    (no whole second)\n");
    }
    printErleLine(report, "  whole run    ", m.erle.total(), std::nullopt, false);
}

void RecordingReport::printRealTime(std::FILE* report) const {
    const double seconds = audioSeconds();
    // Both must be positive, as each is a divisor below. 2 s of processing for 60 s of audio print
    // as 0.03333 and 30x.
    if (processingSeconds_ > 0.0 && seconds > 0.0) {
        std::fprintf(report,
                     "real-time factor: %.5f (%.4f s of processing for %.3f s of audio, %.0fx "
                     "faster than real time)\n",
                     processingSeconds_ / seconds, processingSeconds_, seconds,
                     seconds / processingSeconds_);
    }
}
