/*
 * Turns the text settings of the echo canceller into checked values, and checks a stream's rate
 * and channel count. Each key's text is parsed whole, tested against its own range and stored over
 * the default; the partition is compared with the length only after the last key has been read.
 * Failures come back as sentences for the user rather than as exceptions or codes, and an empty
 * string means that nothing was refused. Only the first refusal is kept, while unknown keys merely
 * add warnings.
 */
#include "plugins/spa_aec/aec_settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

constexpr std::string_view kLengthKey = "quenbar.length";
constexpr std::string_view kPartitionKey = "quenbar.partition";
constexpr std::string_view kMuKey = "quenbar.mu";
constexpr std::string_view kControlKey = "quenbar.control";

// The whole text as a decimal integer, or nothing (no sign, blanks or trailing characters).
std::optional<int64_t> wholeInteger(std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Like wholeInteger, but for a floating-point value. from_chars also accepts "inf" and "nan",
// hence the isfinite test: a NaN would pass the range test in readAecArgs, since both of its
// comparisons are false for it. Parsing ignores the locale, so the decimal separator is always a
// point.
std::optional<double> wholeNumber(std::string_view text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Quotes the value as it was written, not as it was parsed, so that "4096x" shows up in the
// message with its stray character.
std::string refused(std::string_view key, std::string_view value, std::string_view range) {
    std::string text(key);
    text += " = \"";
    text += value;
    text += "\" is refused: it must be ";
    text += range;
    return text;
}

const std::string& lengthRange() {
    static const std::string range = "a power of two from " + std::to_string(kMinPartition) +
                                     " to " + std::to_string(kMaxLength) +
                                     ", at least quenbar.partition";
    return range;
}
const std::string& partitionRange() {
    static const std::string range = "a power of two from " + std::to_string(kMinPartition) +
                                     " to " + std::to_string(kMaxPartition) +
                                     ", at most quenbar.length";
    return range;
}
// %g drops trailing zeros, so a limit of 1.0 reads "1" where std::to_string would give "1.000000".
std::string decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
const std::string& muRange() {
    static const std::string range = "a number from " + decimal(filter_limits::kEngineStepMinimum) +
                                     " to " + decimal(filter_limits::kEngineStepMaximum);
    return range;
}
const std::string& controlRange() {
    static const std::string range =
        std::string(filter_limits::kStepControlRobust) + " or " + filter_limits::kStepControlModule;
    return range;
}

// The first refusal is the one reported; the other keys are still read for their warnings.
void refuse(AecArgsVerdict& verdict, std::string reason) {
    if (verdict.refusal.empty()) verdict.refusal = std::move(reason);
}

}  // namespace

// Gives back the same words that readAecArgs accepts for quenbar.control. Any value other than
// Robust is named as the module control.
const char* controlName(StepControl control) {
    return control == StepControl::Robust ? filter_limits::kStepControlRobust
                                          : filter_limits::kStepControlModule;
}

// Starts from the defaults of AecSettings, so a key that is absent keeps its default, and a key
// given twice takes the last accepted value. A refused value leaves its setting untouched and the
// loop goes on. The verdict copies the text it quotes, so it can outlive the strings behind args.
AecArgsVerdict readAecArgs(const std::vector<AecArg>& args) {
    AecArgsVerdict verdict;
    AecSettings& s = verdict.settings;
    for (const AecArg& arg : args) {
        if (arg.key == kLengthKey) {
            const auto value = wholeInteger(arg.value);
            // The empty result has to be tested first, because the later conditions dereference
            // it.
            if (!value || !filter_limits::isPowerOfTwo(*value) || *value < kMinPartition ||
                *value > kMaxLength) {
                refuse(verdict, refused(arg.key, arg.value, lengthRange()));
                continue;
            }
            // The range was checked on 64 bits, so the cast loses nothing: 4294967296, itself a
            // power of two, is refused above instead of turning into 0 here.
            s.length = static_cast<int32_t>(*value);
        } else if (arg.key == kPartitionKey) {
            const auto value = wholeInteger(arg.value);
            if (!value || !filter_limits::isPowerOfTwo(*value) || *value < kMinPartition ||
                *value > kMaxPartition) {
                refuse(verdict, refused(arg.key, arg.value, partitionRange()));
                continue;
            }
            s.partition = static_cast<int32_t>(*value);
        } else if (arg.key == kMuKey) {
            const auto value = wholeNumber(arg.value);
            if (!value || *value < filter_limits::kEngineStepMinimum ||
                *value > filter_limits::kEngineStepMaximum) {
                refuse(verdict, refused(arg.key, arg.value, muRange()));
                continue;
            }
            s.mu = *value;
        } else if (arg.key == kControlKey) {
            // The match is exact, so "Robust" with a capital is refused.
            if (arg.value == filter_limits::kStepControlRobust) {
                s.control = StepControl::Robust;
            } else if (arg.value == filter_limits::kStepControlModule) {
                s.control = StepControl::Module;
            } else {
                refuse(verdict, refused(arg.key, arg.value, controlRange()));
            }
        } else {
            // A foreign key does not stop the canceller from running; it is reported once for each
            // time it occurs.
            verdict.warnings.push_back(std::string("aec.args key \"") + std::string(arg.key) +
                                       "\" is not one of quenbar.length, quenbar.partition, "
                                       "quenbar.mu, quenbar.control: ignored");
        }
    }
    // Each value was in its own range; the pair must fit together too.
    if (verdict.refusal.empty() && s.partition > s.length) {
        // Checking after the loop makes the order of the keys irrelevant. The defaults count too:
        // a length of 128 given alone is refused, because the partition is still 256.
        const std::string both = "quenbar.partition = " + std::to_string(s.partition) +
                                 " and quenbar.length = " + std::to_string(s.length);
        verdict.refusal = both + " are refused: quenbar.partition must be at most quenbar.length";
    }
    return verdict;
}

// The rate is tested first, so when both values are out of range only the rate is reported. With
// maxChannels at 0 every channel count is refused.
std::string refuseStream(uint32_t rate, uint32_t channels, uint32_t maxChannels) {
    if (rate < kMinRate || rate > kMaxRate) {
        return "a rate of " + std::to_string(rate) + " Hz is refused: it must be from " +
               std::to_string(kMinRate) + " to " + std::to_string(kMaxRate) + " Hz";
    }
    if (channels < 1 || channels > maxChannels) {
        return std::to_string(channels) + " channels are refused: they must be from 1 to " +
               std::to_string(maxChannels);
    }
    return {};
}
