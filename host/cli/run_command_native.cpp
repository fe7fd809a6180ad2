#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <tuple>
#include <vector>

#include "echo_scene.h"
#include "erle_meter.h"
#include "json_writer.h"
#include "module_limits.h"
#include "output_files.h"
#include "progress_meter.h"
#include "run_command.h"
#include "sound_file.h"
#include "state_file.h"
#include "stream_driver.h"

namespace {

// Frames of each signal kept for the lag estimate, and the lags it tries either way.
constexpr size_t kLagFrames = size_t{1} << 15;
constexpr long kMaxLag = 4096;
// The largest interleaved block read at once, and the longest known response.
constexpr double kMaxBlockBytes = double{1 << 30};
constexpr sf_count_t kMaxTruthFrames = sf_count_t{1} << 24;
constexpr int kMinSampleRate = 100;

int fail(const std::string& message) {
    std::fprintf(stderr, "error: %s\n", message.c_str());
    return 1;
}

std::string lowerExtension(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The saved state's three pieces, as read from the file.
struct StateContent {
    double mu = 0.0;
    uint8_t tapsOutput = 0;
    uint8_t powerNorm = 0;
};

StateContent decodeState(const std::vector<uint8_t>& bytes) {
    StateContent state;
    std::memcpy(&state.mu, bytes.data(), sizeof state.mu);
    state.tapsOutput = bytes[8];
    state.powerNorm = bytes[9];
    return state;
}

std::string onOff(uint8_t value) {
    if (value == 0) return "off";
    if (value == 1) return "on";
    return "byte " + std::to_string(value);
}

// The lag (in samples, target after source when positive) at which the two signals agree best,
// by cross-correlation over the frames kept; none when either is silent.
std::optional<long> estimateLag(const std::vector<double>& source,
                                const std::vector<double>& target) {
    const auto length = static_cast<long>(std::min(source.size(), target.size()));
    if (length < 2) return std::nullopt;
    const long maxLag = std::min(kMaxLag, length - 1);
    double best = 0.0;
    std::optional<long> bestLag;
    for (long lag = -maxLag; lag <= maxLag; ++lag) {
        double sum = 0.0;
        const long begin = std::max(0L, lag);
        const long end = std::min(length, length + lag);
        for (long n = begin; n < end; ++n) {
            sum += target[static_cast<size_t>(n)] * source[static_cast<size_t>(n - lag)];
        }
        if (std::abs(sum) > best) {
            best = std::abs(sum);
            bestLag = lag;
        }
    }
    return bestLag;
}

// Why the error may be louder than the target, the lag included when it points at a cause.
std::string negativeErleHint(double erle, const std::optional<long>& lag, int64_t blockLength) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "the error is louder than the target over the whole run (ERLE %.2f dB). ", erle);
    std::string hint = text;
    if (lag && *lag < 0) {
        hint += "The target leads the source by " + std::to_string(-*lag) +
                " samples (cross-correlation peak): a causal filter cannot model an echo that "
                "comes before its source; delay the target or check the files' alignment. ";
    } else if (lag && *lag >= blockLength) {
        hint += "The target lags the source by " + std::to_string(*lag) +
                " samples (cross-correlation peak), more than the filter's " +
                std::to_string(blockLength) + " taps; use a larger --block. ";
    } else if (lag) {
        hint += "The cross-correlation peaks at a lag of " + std::to_string(*lag) +
                " samples, within the filter. ";
    }
    hint +=
        "Other likely causes: --source and --target swapped, a step size too large for the "
        "signal (try a smaller --mu), or sound in the target that the source does not explain "
        "(near-end speech, noise).";
    return hint;
}

void printErleCell(std::FILE* out, const std::optional<double>& erle) {
    if (!erle) {
        std::fprintf(out, "  (target silent)");
    } else if (std::isinf(*erle)) {
        std::fprintf(out, "  inf (error silent)");
    } else {
        std::fprintf(out, " %7.2f", *erle);
    }
}

void printErleLine(std::FILE* out, const char* label, const ErleMeter::Window& window,
                   const std::optional<double>& misalignment, bool withTruth) {
    std::fprintf(out, "%s", label);
    const auto erle = ErleMeter::erleDb(window);
    printErleCell(out, erle);
    if (withTruth && misalignment) std::fprintf(out, "  %12.2f", *misalignment);
    std::fprintf(out, "\n");
}

std::optional<double> finiteOrNone(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// The taps as a CSV text.
std::string tapsCsv(const std::vector<double>& taps) {
    std::string text = "index,tap\n";
    char line[64];
    for (size_t i = 0; i < taps.size(); ++i) {
        std::snprintf(line, sizeof line, "%zu,%.17g\n", i, taps[i]);
        text += line;
    }
    return text;
}

struct Run {
    const RunOptions& options;
    ModuleLimits limits;
    int sourceChannel = 0;
    int targetChannel = 0;
    bool errorToStdout = false;
    std::vector<std::string> warnings;
    std::optional<StateContent> state;

    void warn(const std::string& message) {
        std::fprintf(stderr, "warning: %s\n", message.c_str());
        warnings.push_back(message);
    }
};

std::string checkOptions(Run& run) {
    const RunOptions& options = run.options;
    if (std::string problem = checkBlockLength(options.blockLength); !problem.empty()) {
        return problem;
    }
    for (const auto& [option, value] : {std::pair<const char*, int>{"--channel", options.channel},
                                        {"--source-channel", options.sourceChannel.value_or(0)},
                                        {"--target-channel", options.targetChannel.value_or(0)}}) {
        if (value < 0) return std::string(option) + " must not be negative";
    }
    if (options.mu) {
        if (std::string problem = checkMu(run.limits, *options.mu); !problem.empty()) {
            return problem;
        }
    }
    if (std::string problem = checkDelay(run.limits, options.delay); !problem.empty()) {
        return problem;
    }
    if (!options.tapsPath.empty()) {
        const std::string extension = lowerExtension(options.tapsPath);
        if (extension != "wav" && extension != "csv") {
            return "--taps " + options.tapsPath + ": the name must end in .wav or .csv";
        }
    }
    if (options.json && run.errorToStdout) {
        return "--json and --error - both want standard output; write the error to a file";
    }
    if (!run.errorToStdout) {
        const std::string extension = lowerExtension(options.errorPath);
        if (!extension.empty() && majorFormatForExtension(extension) == 0) {
            return "--error " + options.errorPath + ": .'" + extension +
                   "' is no sound file format this program writes (" + knownSoundExtensions() + ")";
        }
    }
    return "";
}

// Every file an option names, before anything is opened for writing.
std::string checkFiles(const Run& run) {
    const RunOptions& options = run.options;
    std::vector<NamedPath> inputs = {{"--source", options.sourcePath},
                                     {"--target", options.targetPath}};
    if (!options.truthPath.empty()) inputs.push_back({"--truth", options.truthPath});
    if (!options.statePath.empty()) inputs.push_back({"--state", options.statePath});
    std::vector<NamedPath> outputs;
    if (!run.errorToStdout) outputs.push_back({"--error", options.errorPath});
    if (!options.tapsPath.empty()) outputs.push_back({"--taps", options.tapsPath});
    if (!options.saveStatePath.empty()) outputs.push_back({"--save-state", options.saveStatePath});

    for (const NamedPath& input : inputs) {
        const long long size = input.option == "--state" ? static_cast<long long>(kStateBytes) : -1;
        if (std::string problem = checkRegularFile(input, size); !problem.empty()) return problem;
    }
    if (std::string problem = checkDistinctFiles(inputs, outputs); !problem.empty()) {
        return problem;
    }
    for (const NamedPath& output : outputs) {
        if (std::string problem = checkOutputFolder(output); !problem.empty()) return problem;
    }
    return "";
}

bool readTruth(const std::string& path, std::vector<double>* truth, std::string* error) {
    auto file = SoundFile::openForReading(path, error);
    if (!file) return false;
    const sf_count_t frames = file->info().frames;
    if (frames <= 0 || frames > kMaxTruthFrames) {
        *error = "--truth " + path + " holds " + std::to_string(static_cast<long long>(frames)) +
                 " frames; a response of 1 to " + std::to_string(kMaxTruthFrames) +
                 " taps is expected";
        return false;
    }
    truth->assign(static_cast<size_t>(frames), 0.0);
    const size_t got = file->readChannel(0, SampleChoice::Double, truth->data(), truth->size());
    truth->resize(got);
    return true;
}

std::string describeError(const Run& run, int format) {
    return (run.errorToStdout ? std::string("standard output") : run.options.errorPath) + " (" +
           describeFormat(format) + ")";
}

}  // namespace

int runRunCommand(const qbhost::Module& module, const RunOptions& options, std::FILE* out) {
    Run run{options, {}, 0, 0, options.errorPath == "-", {}, {}};
    std::string error;
    if (!readModuleLimits(module, &run.limits, &error)) return fail(error);
    if (std::string problem = checkOptions(run); !problem.empty()) return fail(problem);
    if (std::string problem = checkFiles(run); !problem.empty()) return fail(problem);
    run.sourceChannel = options.sourceChannel.value_or(options.channel);
    run.targetChannel = options.targetChannel.value_or(options.channel);

    auto source = SoundFile::openForReading(options.sourcePath, &error);
    if (!source) return fail(error);
    auto target = SoundFile::openForReading(options.targetPath, &error);
    if (!target) return fail(error);
    if (source->info().samplerate != target->info().samplerate) {
        return fail("sample rates differ: " + options.sourcePath + " is " +
                    std::to_string(source->info().samplerate) + " Hz, " + options.targetPath +
                    " is " + std::to_string(target->info().samplerate) + " Hz");
    }
    if (target->info().samplerate < kMinSampleRate) {
        // One ERLE window per second: a rate this low would make one per sample.
        return fail(options.targetPath + " has a sample rate of " +
                    std::to_string(target->info().samplerate) + " Hz; recordings of " +
                    std::to_string(kMinSampleRate) + " Hz or more are taken");
    }
    for (const auto& [file, channel, option] :
         {std::tuple<const SoundFile*, int, const char*>{source.get(), run.sourceChannel,
                                                         "--source-channel"},
          {target.get(), run.targetChannel, "--target-channel"}}) {
        if (channel >= file->info().channels) {
            return fail(file->path() + " has " + std::to_string(file->info().channels) +
                        " channel(s); there is no channel " + std::to_string(channel) + " (" +
                        option + ", --channel)");
        }
        const double bytes = static_cast<double>(options.blockLength) * file->info().channels *
                             static_cast<double>(sizeof(double));
        if (bytes > kMaxBlockBytes) {
            return fail("a block of " + std::to_string(options.blockLength) + " frames of " +
                        file->path() + " (" + std::to_string(file->info().channels) +
                        " channels) would take " + std::to_string(bytes / (1 << 20)) +
                        " MiB; use a smaller --block");
        }
    }
    std::vector<double> truth;
    if (!options.truthPath.empty() && !readTruth(options.truthPath, &truth, &error)) {
        return fail(error);
    }

    // The error's file format: the major format its name gives (the target's without an
    // extension, or on standard output), the subtype chosen or the target's.
    const int sampleRate = target->info().samplerate;
    const std::string extension = run.errorToStdout ? "" : lowerExtension(options.errorPath);
    int major = extension.empty() ? (target->info().format & SF_FORMAT_TYPEMASK)
                                  : majorFormatForExtension(extension);
    // A pipe cannot take a header that is written last: the stream goes as AU, whose header
    // may leave the length open.
    if (run.errorToStdout && lseek(STDOUT_FILENO, 0, SEEK_CUR) < 0 && major != SF_FORMAT_AU) {
        major = SF_FORMAT_AU;
        std::fprintf(stderr, "note: standard output is a pipe; the error goes to it as AU\n");
    }
    const int subtype = options.errorSubtype.empty() ? (target->info().format & SF_FORMAT_SUBMASK)
                                                     : subtypeNamed(options.errorSubtype);
    const int errorFormat = major | subtype;
    {
        SF_INFO check{};
        check.samplerate = sampleRate;
        check.channels = 1;
        check.format = errorFormat;
        if (!sf_format_check(&check)) {
            return fail("cannot write the error as " + describeFormat(errorFormat) +
                        "; choose another --error-subtype (pcm16, pcm24, float, double)");
        }
    }

    qbhost::StreamSettings settings;
    const SampleType& type = sampleType(options.samples);
    settings.flags = type.flags;
    settings.blockLength = static_cast<int32_t>(options.blockLength);
    if (!options.statePath.empty()) {
        std::vector<uint8_t> bytes;
        if (!readStateFile(options.statePath, &bytes, &error)) return fail(error);
        run.state = decodeState(bytes);
        if (!std::isfinite(run.state->mu)) {
            run.warn("the state's step size " + showNumber(run.state->mu) +
                     " is not a finite number; it is loaded as a host loading the document "
                     "would load it");
        } else if (std::string problem =
                       checkMu(run.limits, run.state->mu, "the state's step size");
                   !problem.empty()) {
            run.warn(problem + "; it is loaded as a host loading the document would load it");
        }
        if (run.state->tapsOutput > 1 || run.state->powerNorm > 1) {
            run.warn("the state's taps output (" + onOff(run.state->tapsOutput) +
                     ") or normalisation (" + onOff(run.state->powerNorm) +
                     ") is neither 0 nor 1: the file may not be a saved state");
        }
        settings.state = std::move(bytes);
        settings.mu = options.mu;  // a loaded state keeps its own step size unless --mu is given
    } else {
        settings.mu = options.mu.value_or(kDefaultRunMu);
    }
    const bool wantTaps = !options.tapsPath.empty() || !truth.empty();
    // Taps turned on for --truth alone are not the user's setting: the saved state keeps the
    // one the run would have had without them.
    const bool tapsSetting = !options.tapsPath.empty() || (run.state && run.state->tapsOutput != 0);
    if (wantTaps) settings.tapsOutput = true;
    settings.delay = static_cast<int32_t>(options.delay);

    // The outputs, each in a temporary file of its folder until the run is complete.
    std::unique_ptr<TemporaryOutput> errorTemp, tapsTemp, stateTemp;
    for (const auto& [path, option, temp] :
         {std::tuple<const std::string*, const char*, std::unique_ptr<TemporaryOutput>*>{
              run.errorToStdout ? nullptr : &options.errorPath, "--error", &errorTemp},
          {options.tapsPath.empty() ? nullptr : &options.tapsPath, "--taps", &tapsTemp},
          {options.saveStatePath.empty() ? nullptr : &options.saveStatePath, "--save-state",
           &stateTemp}}) {
        if (path == nullptr) continue;
        *temp = TemporaryOutput::create({option, *path}, &error);
        if (!*temp) return fail(error);
    }
    installStopHandlers();
    auto errorFile = SoundFile::openForWriting(
        run.errorToStdout ? "standard output" : options.errorPath,
        run.errorToStdout ? STDOUT_FILENO : errorTemp->fd(), errorFormat, sampleRate, &error);
    if (!errorFile) return fail(error);

    auto driver = qbhost::StreamDriver::create(module, settings, &error);
    if (!driver) return fail(error);
    if (wantTaps && !driver->hasTapsPin()) {
        return fail("the module offered no impulse-response pin for --taps or --truth");
    }
    const double mu = driver->effect().getMu();

    const auto n = static_cast<size_t>(options.blockLength);
    const size_t bytes = n * qbhost::sampleBytes(type.flags);
    // f64 storage keeps every sample type aligned.
    const size_t words = (bytes + sizeof(double) - 1) / sizeof(double);
    std::vector<double> sourceBlock(words), targetBlock(words), errorBlock(words);
    std::vector<double> lastWholeTaps;
    if (wantTaps) lastWholeTaps.assign(n, 0.0);
    std::vector<double> sourceKept, targetKept;
    sourceKept.reserve(kLagFrames);
    targetKept.reserve(kLagFrames);

    ErleMeter erle(static_cast<size_t>(sampleRate));
    erle.reserveFor(static_cast<size_t>(std::max<sf_count_t>(target->info().frames, 0)));
    std::vector<std::optional<double>> misalignment;
    misalignment.reserve(static_cast<size_t>(target->info().frames / sampleRate + 2));
    const double totalFrames = static_cast<double>(target->info().frames);
    ProgressMeter progress("run", totalFrames, !options.quiet);
    size_t blocks = 0;
    size_t wholeBlocks = 0;
    size_t frames = 0;
    size_t dropped = 0;
    std::optional<double> lastWholeMisalignment;
    driver->start();
    for (;;) {
        if (stopSignal() != 0) break;
        const size_t got =
            target->readChannel(run.targetChannel, options.samples, targetBlock.data(), n);
        if (got == 0) break;
        if (got < n && options.tail == "drop") {
            dropped = got;
            break;
        }
        source->readChannel(run.sourceChannel, options.samples, sourceBlock.data(), n);
        for (size_t k = 0; k < got && targetKept.size() < kLagFrames; ++k) {
            sourceKept.push_back(sampleValue(sourceBlock.data(), options.samples, k));
            targetKept.push_back(sampleValue(targetBlock.data(), options.samples, k));
        }
        if (!driver->process(sourceBlock.data(), targetBlock.data(), errorBlock.data())) {
            return fail(unprocessedBlockMessage(blocks + 1, static_cast<int32_t>(n)));
        }
        for (size_t k = 0; k < got; ++k) {
            erle.add(sampleValue(targetBlock.data(), options.samples, k),
                     sampleValue(errorBlock.data(), options.samples, k));
        }
        if (!errorFile->write(options.samples, errorBlock.data(), got, &error)) return fail(error);
        ++blocks;
        frames += got;
        if (got == n) {
            ++wholeBlocks;
            if (wantTaps) lastWholeTaps = driver->taps();
            if (!truth.empty()) {
                // The taps after the block that holds the end of each second.
                const auto rate = static_cast<size_t>(sampleRate);
                while ((misalignment.size() + 1) * rate <= frames) {
                    lastWholeMisalignment = misalignmentDb(lastWholeTaps, truth);
                    misalignment.push_back(lastWholeMisalignment);
                }
                lastWholeMisalignment = misalignmentDb(lastWholeTaps, truth);
            }
        }
        progress.update(static_cast<double>(frames));
        if (got < n) break;
    }
    driver->stop();
    progress.finish();
    if (const int signal = stopSignal(); signal != 0) {
        std::fprintf(stderr, "error: stopped by %s; no output was written\n",
                     signal == SIGINT ? "SIGINT" : "SIGTERM");
        return 128 + signal;
    }
    while (!truth.empty() && misalignment.size() < erle.windows().size()) {
        misalignment.push_back(lastWholeMisalignment);
    }

    // Every output complete before any is put in place.
    if (!errorFile->close(&error)) return fail(error);
    if (tapsTemp) {
        if (lowerExtension(options.tapsPath) == "csv") {
            const std::string text = tapsCsv(lastWholeTaps);
            if (!tapsTemp->writeAll(text.data(), text.size(), &error)) return fail(error);
        } else {
            auto tapsFile =
                SoundFile::openForWriting(options.tapsPath, tapsTemp->fd(),
                                          SF_FORMAT_WAV | SF_FORMAT_DOUBLE, sampleRate, &error);
            if (!tapsFile ||
                !tapsFile->writeDoubles(lastWholeTaps.data(), lastWholeTaps.size(), &error) ||
                !tapsFile->close(&error)) {
                return fail(error);
            }
        }
    }
    if (stateTemp) {
        if (wantTaps && !tapsSetting) driver->effect().setTapsOutput(false);
        const std::vector<uint8_t> saved = driver->saveState();
        if (!stateTemp->writeAll(saved.data(), saved.size(), &error)) return fail(error);
    }
    if (stopSignal() != 0) return fail("stopped by a signal; no output was written");
    for (TemporaryOutput* temp : {errorTemp.get(), tapsTemp.get(), stateTemp.get()}) {
        if (temp != nullptr && !temp->commit(&error)) return fail(error);
    }

    const size_t clipped = errorFile->clippedSamples();
    if (clipped > 0) {
        run.warn(std::to_string(clipped) + " sample(s) of the error lay beyond full scale and " +
                 "were clipped in " + describeFormat(errorFormat) +
                 " (--error-subtype float keeps them)");
    }
    const auto& windows = erle.windows();
    const auto whole = ErleMeter::erleDb(erle.total());
    const auto last = ErleMeter::erleDb(windows.empty() ? ErleMeter::Window{} : windows.back());
    std::string hint;
    if (whole && *whole < 0.0) {
        hint = negativeErleHint(*whole, estimateLag(sourceKept, targetKept), options.blockLength);
        std::fprintf(stderr, "hint: %s\n", hint.c_str());
    }

    const double seconds = static_cast<double>(frames) / sampleRate;
    const double processingSeconds =
        std::chrono::duration<double>(driver->processingTime()).count();
    const bool withTruth = !truth.empty();

    if (options.json) {
        JsonWriter json;
        json.beginObject();
        json.text("source", options.sourcePath);
        json.text("target", options.targetPath);
        json.text("error", run.errorToStdout ? "-" : options.errorPath);
        json.text("error_format", describeFormat(errorFormat));
        json.beginObject("settings");
        json.integer("block_length", options.blockLength);
        json.integer("taps", options.blockLength);
        json.number("mu", mu);
        json.integer("delay", options.delay);
        json.text("samples", type.name);
        json.integer("source_channel", run.sourceChannel);
        json.integer("target_channel", run.targetChannel);
        json.text("tail", options.tail);
        if (run.state) {
            json.beginObject("state");
            json.text("path", options.statePath);
            json.number("mu", run.state->mu);
            json.integer("taps_output", run.state->tapsOutput);
            json.integer("normalisation", run.state->powerNorm);
            json.endObject();
        }
        json.endObject();
        json.beginArray("seconds");
        for (size_t i = 0; i < windows.size(); ++i) {
            json.beginObject();
            json.integer("second", static_cast<long long>(i + 1));
            json.number("erle_db", finiteOrNone(ErleMeter::erleDb(windows[i])));
            if (withTruth) json.number("misalignment_db", finiteOrNone(misalignment[i]));
            json.endObject();
        }
        json.endArray();
        json.number("erle_whole_db", finiteOrNone(whole));
        json.number("erle_last_second_db", finiteOrNone(last));
        if (withTruth) {
            json.number("misalignment_final_db",
                        finiteOrNone(misalignment.empty() ? std::nullopt : misalignment.back()));
        }
        json.integer("frames", static_cast<long long>(frames));
        json.integer("blocks", static_cast<long long>(blocks));
        json.integer("padded_samples", static_cast<long long>(blocks * n - frames));
        json.integer("dropped_samples", static_cast<long long>(dropped));
        json.number("audio_s", seconds);
        json.number("processing_s", processingSeconds);
        json.number("realtime_factor", seconds > 0.0
                                           ? std::optional<double>(processingSeconds / seconds)
                                           : std::nullopt);
        json.integer("clipped_samples", static_cast<long long>(clipped));
        json.beginArray("warnings");
        for (const std::string& warning : run.warnings) json.text(nullptr, warning);
        json.endArray();
        if (!hint.empty()) json.text("hint", hint);
        json.endObject();
        std::fputs(json.document().c_str(), out);
        return 0;
    }
    if (options.quiet) return 0;

    std::FILE* report = run.errorToStdout ? stderr : out;
    std::fprintf(report, "source:  %s (%s, %d Hz, %d channel(s))\n", options.sourcePath.c_str(),
                 describeFormat(source->info().format).c_str(), source->info().samplerate,
                 source->info().channels);
    std::fprintf(report, "target:  %s (%s, %d Hz, %d channel(s))\n", options.targetPath.c_str(),
                 describeFormat(target->info().format).c_str(), sampleRate,
                 target->info().channels);
    std::fprintf(report, "error:   %s\n", describeError(run, errorFormat).c_str());
    if (run.state) {
        std::fprintf(report, "state:   %s: step size %s, taps output %s, normalisation %s\n",
                     options.statePath.c_str(), showNumber(run.state->mu).c_str(),
                     onOff(run.state->tapsOutput).c_str(), onOff(run.state->powerNorm).c_str());
    }
    if (source->info().frames < target->info().frames) {
        std::fprintf(report,
                     "note:    the source is shorter than the target; silence follows it\n");
    }
    if (run.sourceChannel == run.targetChannel) {
        std::fprintf(report,
                     "samples: %s, %s (x: a file sample as a float in [-1, 1]); channel %d\n",
                     type.name, type.mapping, run.sourceChannel);
    } else {
        std::fprintf(report,
                     "samples: %s, %s (x: a file sample as a float in [-1, 1]); source channel "
                     "%d, target channel %d\n",
                     type.name, type.mapping, run.sourceChannel, run.targetChannel);
    }
    std::fprintf(report, "filter:  %lld taps, mu %.15g, adaptation delay %lld block(s)\n",
                 static_cast<long long>(options.blockLength), mu,
                 static_cast<long long>(options.delay));
    std::fprintf(report, "blocks:  %zu of %lld samples", blocks,
                 static_cast<long long>(options.blockLength));
    if (blocks * n > frames) {
        std::fprintf(report, " (the last one padded with %zu zeros", blocks * n - frames);
        if (wantTaps) std::fprintf(report, "; the taps are those after block %zu", wholeBlocks);
        std::fprintf(report, ")");
    }
    if (dropped > 0) std::fprintf(report, " (the last %zu samples dropped)", dropped);
    std::fprintf(report, "\n");
    std::fprintf(report, "audio:   %.3f s (%zu samples)\n", seconds, frames);
    std::fprintf(report, "ERLE (10 log10 of target power over error power), dB%s:\n",
                 withTruth ? "; misalignment (10 log10 of |w - h|^2 over |h|^2), dB" : "");
    std::fprintf(report, "  second    ERLE%s\n", withTruth ? "  misalignment" : "");
    for (size_t i = 0; i < windows.size(); ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "  %6zu ", i + 1);
        printErleLine(report, label, windows[i], withTruth ? misalignment[i] : std::nullopt,
                      withTruth);
    }
    printErleLine(report, "  last second  ", windows.empty() ? ErleMeter::Window{} : windows.back(),
                  std::nullopt, false);
    printErleLine(report, "  whole run    ", erle.total(), std::nullopt, false);
    if (processingSeconds > 0.0 && seconds > 0.0) {
        std::fprintf(report,
                     "real-time factor: %.5f (%.4f s of processing for %.3f s of audio, %.0fx "
                     "faster than real time)\n",
                     processingSeconds / seconds, processingSeconds, seconds,
                     seconds / processingSeconds);
    }
    return 0;
}
