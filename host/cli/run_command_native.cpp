/*
 * Runs two recordings through a loaded module and reports the result. Options are checked against
 * the module's limits first, then the files, and only then are the streams opened and a
 * StreamDriver created from the collected settings. ModuleBlocks adapts that driver to the
 * BlockFilter that RecordingStreams feeds, so the streams handle the files and the driver the
 * processing. Outputs go through create, complete and commit in that order, and an error before
 * the commit returns early with nothing put in place. The report comes last, as JSON or as text.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "host/cli/echo_scene.h"
#include "host/cli/module_limits.h"
#include "host/cli/recording_report.h"
#include "host/cli/recording_streams.h"
#include "host/cli/run_command.h"
#include "host/cli/state_file.h"
#include "host/lib/stream_driver.h"

namespace {

// The saved state's three pieces, as read from the file.
struct StateContent {
    double mu = 0.0;
    // Both switches stay raw bytes rather than bool, so that a value other than 0 or 1 survives
    // for loadState to warn about and for the report to show.
    uint8_t tapsOutput = 0;
    uint8_t powerNorm = 0;
};

// Layout: the step size in the first eight bytes, in the machine's own byte order, then one byte
// for each switch. The caller must pass at least ten bytes, as nothing here checks the length.
StateContent decodeState(const std::vector<uint8_t>& bytes) {
    StateContent state;
    // Copied bytewise because the buffer holds plain bytes, not a double object that could be read
    // through a pointer.
    std::memcpy(&state.mu, bytes.data(), sizeof state.mu);
    state.tapsOutput = bytes[8];
    state.powerNorm = bytes[9];
    return state;
}

// Shows an unexpected byte by its number instead of folding it into "on": 7 becomes "byte 7".
std::string onOff(uint8_t value) {
    if (value == 0) return "off";
    if (value == 1) return "on";
    return "byte " + std::to_string(value);
}

// Returns the first problem found, or an empty string when the options can be used. The step size
// is checked only if --mu was given.
std::string checkOptions(const RunOptions& options, const ModuleLimits& limits) {
    if (std::string problem = checkBlockLength(options.blockLength); !problem.empty()) {
        return problem;
    }
    if (std::string problem = checkChannelOptions(options); !problem.empty()) return problem;
    if (options.mu) {
        if (std::string problem = checkMu(limits, *options.mu); !problem.empty()) return problem;
    }
    if (std::string problem = checkDelay(limits, options.delay); !problem.empty()) {
        return problem;
    }
    return checkOutputNames(options);
}

// Gives an empty list or a single entry. The same list goes to the file check and to
// createOutputs, which is why the saved state is later found as extra output 0.
std::vector<NamedPath> stateOutput(const RunOptions& options) {
    if (options.saveStatePath.empty()) return {};
    return {{"--save-state", options.saveStatePath}};
}

// The saved state a run loads, with a warning for each piece a host would load as it stands
// although no effect saves it so.
bool loadState(const RunOptions& options, const ModuleLimits& limits, Warnings& warnings,
               std::vector<uint8_t>* bytes, StateContent* state, std::string* error) {
    // Only an unreadable state file fails the run; odd contents below produce warnings and are
    // loaded all the same.
    if (!readStateFile(options.statePath, bytes, error)) return false;
    *state = decodeState(*bytes);
    // Infinity and NaN are caught first, so checkMu judges finite step sizes only and a state gets
    // at most one warning about its step size.
    if (!std::isfinite(state->mu)) {
        warnings.add("the state's step size " + showNumber(state->mu) +
                     " is not a finite number; it is loaded as a host loading the document "
                     "would load it");
    } else if (std::string problem = checkMu(limits, state->mu, "the state's step size");
               !problem.empty()) {
        warnings.add(problem + "; it is loaded as a host loading the document would load it");
    }
    if (state->tapsOutput > 1 || state->powerNorm > 1) {
        warnings.add("the state's taps output (" + onOff(state->tapsOutput) +
                     ") or normalisation (" + onOff(state->powerNorm) +
                     ") is neither 0 nor 1: the file may not be a saved state");
    }
    return true;
}

// The module's effect behind the stream driver, one Process per block.
class ModuleBlocks : public BlockFilter {
  public:
    explicit ModuleBlocks(qbhost::StreamDriver& driver) : driver_(driver) {}
    // The block number serves only the failure message; `why` is left alone when the block
    // succeeds.
    bool process(const void* source, const void* target, void* error, size_t block,
                 std::string* why) override {
        if (driver_.process(source, target, error)) return true;
        *why = unprocessedBlockMessage(block, driver_.blockLength());
        return false;
    }
    const double* taps() const override { return driver_.taps().data(); }

  private:
    // Not owned: the driver must outlive this object. runRunCommand declares the driver first, so
    // it is destroyed last.
    qbhost::StreamDriver& driver_;
};

}  // namespace

int runRunCommand(const qbhost::Module& module, const RunOptions& options, std::FILE* out) {
    std::string error;
    ModuleLimits limits;
    if (!readModuleLimits(module, &limits, &error)) return commandFailure(error);
    if (std::string problem = checkOptions(options, limits); !problem.empty()) {
        return commandUsageError(problem);
    }
    // Stays empty without --state; otherwise the file check also covers the state file, along with
    // the size it is expected to have.
    std::vector<ExtraInput> stateInput;
    if (!options.statePath.empty()) {
        stateInput.push_back({{"--state", options.statePath}, static_cast<long long>(kStateBytes)});
    }
    if (std::string problem = checkRecordingFiles(options, stateInput, stateOutput(options));
        !problem.empty()) {
        return commandFailure(problem);
    }
    auto streams = RecordingStreams::open(options, options.samples, options.blockLength,
                                          options.blockLength, "--block", &error);
    if (!streams) return commandFailure(error);

    Warnings warnings;
    qbhost::StreamSettings settings;
    const qbhost::SampleFormat& type = sampleType(options.samples);
    settings.flags = type.flags;
    // The 64-bit option is narrowed here, after checkOptions has accepted it; the delay below is
    // treated the same way.
    settings.blockLength = static_cast<int32_t>(options.blockLength);
    std::optional<StateContent> state;
    if (!options.statePath.empty()) {
        std::vector<uint8_t> bytes;
        state.emplace();
        if (!loadState(options, limits, warnings, &bytes, &*state, &error)) {
            return commandFailure(error);
        }
        settings.state = std::move(bytes);
        settings.mu = options.mu;  // a loaded state keeps its own step size unless --mu is given
    } else {
        // Without a state there is no stored step size to fall back on, so the default fills in
        // for a missing --mu.
        settings.mu = options.mu.value_or(kDefaultRunMu);
    }
    const bool wantTaps = streams->wantsTaps();
    // Taps turned on for --truth alone are not the user's setting: the saved state keeps the
    // one the run would have had without them.
    const bool tapsSetting = !options.tapsPath.empty() || (state && state->tapsOutput != 0);
    // Set only when taps are wanted; otherwise the setting keeps its initial value and a loaded
    // state is not overridden from here.
    if (wantTaps) settings.tapsOutput = true;
    settings.delay = static_cast<int32_t>(options.delay);

    if (!streams->createOutputs(stateOutput(options), &error)) return commandFailure(error);
    std::unique_ptr<qbhost::StreamDriver> driver;
    // Creating the driver allocates buffers that grow with the block length, so running out of
    // memory becomes a one-line failure that names the option to change.
    try {
        driver = qbhost::StreamDriver::create(module, settings, &error);
    } catch (const std::bad_alloc&) {
        return commandFailure("not enough memory for the module's pins of " +
                              std::to_string(options.blockLength) +
                              " samples; use a smaller --block");
    }
    if (!driver) return commandFailure(error);
    if (wantTaps && !driver->hasTapsPin()) {
        return commandFailure("the module offered no impulse-response pin for --taps or --truth");
    }
    // Read back from the effect, so the report shows the step size in use whether it came from
    // --mu, the state or the default.
    const double mu = driver->effect().getMu();

    ModuleBlocks blocks(*driver);
    driver->start();
    const bool streamed = streams->stream(blocks, "run", &error);
    // Stops the driver before the result is looked at, so a failed stream also leaves it stopped.
    driver->stop();
    if (!streamed) return commandFailure(error);
    // A non-zero status becomes the exit status, and the outputs are then neither completed nor
    // committed.
    if (const int status = streams->stoppedStatus(); status != 0) return status;

    // Every output complete before any is put in place.
    if (!streams->completeOutputs(&error)) return commandFailure(error);
    // The state is written before the commit, so a failure to save it also keeps the other outputs
    // from being put in place.
    if (!options.saveStatePath.empty()) {
        // Must come before saveState, which would otherwise record the switch as on. Example: with
        // --truth, no --taps and a state whose taps byte is 0, wantTaps is true and tapsSetting
        // false, so the switch is turned off again.
        if (wantTaps && !tapsSetting) driver->effect().setTapsOutput(false);
        const std::vector<uint8_t> saved = driver->saveState();
        if (!streams->extraOutput(0).writeAll(saved.data(), saved.size(), &error)) {
            return commandFailure(error);
        }
    }
    if (!streams->commitOutputs(&error)) return commandFailure(error);

    const RecordingReport report(options, *streams, options.blockLength, "--block",
                                 std::chrono::duration<double>(driver->processingTime()).count(),
                                 warnings);
    if (options.json) {
        report.writeJson(
            out,
            [&](JsonWriter& json) {
                json.integer("block_length", options.blockLength);
                // The filter is exactly one block long in this command, so the block length is
                // also the number of taps.
                json.integer("taps", options.blockLength);
                json.number("mu", mu);
                json.integer("delay", options.delay);
                json.text("samples", type.name);
                json.integer("source_channel", options.sourceChannelIndex());
                json.integer("target_channel", options.targetChannelIndex());
                json.text("tail", options.tail);
                if (state) {
                    json.beginObject("state");
                    json.text("path", options.statePath);
                    // The step size stored in the file, which differs from the top-level "mu" when
                    // --mu overrode it.
                    json.number("mu", state->mu);
                    json.integer("taps_output", state->tapsOutput);
                    json.integer("normalisation", state->powerNorm);
                    json.endObject();
                }
            },
            nullptr);
        return 0;
    }
    // Tested after the JSON branch, so --quiet drops the text report but not the JSON one.
    if (options.quiet) return 0;

    std::FILE* printed = report.destination(out);
    report.printFiles(printed);
    if (state) {
        std::fprintf(printed, "state:   %s: step size %s, taps output %s, normalisation %s\n",
                     options.statePath.c_str(), showNumber(state->mu).c_str(),
                     onOff(state->tapsOutput).c_str(), onOff(state->powerNorm).c_str());
    }
    report.printInputNotes(printed);
    report.printSamples(printed, type.option, type.mapping);
    std::fprintf(printed, "filter:  %lld taps, mu %.15g, adaptation delay %lld block(s)\n",
                 static_cast<long long>(options.blockLength), mu,
                 static_cast<long long>(options.delay));
    report.printBlocks(printed, wantTaps);
    report.printErle(printed);
    report.printRealTime(printed);
    return 0;
}
