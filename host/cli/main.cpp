/*
 * Sets up the command line with CLI11, parses it and runs the one subcommand asked for. The
 * functions that add subcommands bind their options to variables living in main, so parsing fills
 * these and the dispatch lambda reads them afterwards. Errors found while parsing are reworded and
 * answered with a usage text before anything is run. Subcommands that work on the loaded module
 * are dispatched after it has been opened, the others ahead of it. Builds without sound file
 * support have fewer subcommands and a `run` that only explains itself.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/cli/default_module_path.h"
#include "host/cli/demo_command.h"
#include "host/cli/demo_scenes.h"
#include "host/cli/exit_status.h"
#include "host/cli/help_format.h"
#include "host/cli/info_command.h"
#include "host/cli/module_limits.h"
#include "host/cli/sample_types.h"
#include "host/cli/validate_command.h"
#include "host/lib/module_loader.h"

#if QUENBAR_HOST_HAS_SOUND_FILES
#include "host/cli/cancel_command.h"
#include "host/cli/recording_arguments.h"
#include "host/cli/run_command.h"
#include "host/cli/scenes_command.h"
#include "host/cli/speech_scenes.h"
#endif

namespace {

// The ranges the help states: the ones the module declares (run and demo check a value against
// those the loaded module declares).
const ModuleLimits kDeclaredLimits;

// Called for the program and again for subcommands with the same string, so --module can stand
// before or after the subcommand's name. The string must already hold the default path, as
// capture_default_str copies its present value into the help.
void addModuleOption(CLI::App& command, std::string& modulePath) {
    command.add_option("--module", modulePath, "the module to load")->capture_default_str();
}

#if QUENBAR_HOST_HAS_SOUND_FILES
// The options are bound by reference: options, samples and modulePath must still exist when the
// command line is parsed. The sample type stays a string here and becomes a SampleChoice only at
// dispatch.
CLI::App* addRunCommand(CLI::App& app, RunOptions& options, std::string& samples,
                        std::string& modulePath) {
    auto* run = app.add_subcommand(
        "run", "streams two recordings through the module and writes the error signal");
    addModuleOption(*run, modulePath);
    addRecordingFileOptions(*run, options, "the reference (far end, input pin 0)",
                            "the desired signal (microphone, input pin 1)");
    run->add_option("--block", options.blockLength,
                    "block length N = number of taps (" + blockLengthRuleText() + ")")
        ->capture_default_str();
    // No default is captured from the variable, unlike for the options around it: the default
    // depends on whether --state is given, so the description words it.
    run->add_option("--mu", options.mu,
                    "step size, within the module's range (" + muRangeText(kDeclaredLimits) +
                        "; default " + showNumber(kDefaultRunMu) + ", or the one of --state)");
    run->add_option("--delay", options.delay,
                    "blocks that filter before the first adaptation, within the module's range "
                    "(" +
                        delayRangeText(kDeclaredLimits) + ")")
        ->capture_default_str();
    addTailOption(*run, options);
    // One line each, at the description's column (the man page joins them into one
    // paragraph, hence the semicolons).
    std::string mappingHelp =
        "sample type handed to the module (x: a file sample as a float in [-1, 1]):";
    // Empty for the first entry and a semicolon from then on, so each entry closes the one before
    // it and the last has none after it.
    const char* separator = "";
    std::vector<std::string> sampleNames;
    for (auto choice : {SampleChoice::Double, SampleChoice::Float, SampleChoice::Int32,
                        SampleChoice::Int16, SampleChoice::Int8, SampleChoice::Play}) {
        mappingHelp += std::string(separator) + "\n" + sampleType(choice).option + ": " +
                       sampleType(choice).mapping;
        // Collected in the loop that writes the help, so the check below accepts exactly the names
        // the help lists.
        sampleNames.emplace_back(sampleType(choice).option);
        separator = ";";
    }
    run->add_option("--samples", samples, mappingHelp)
        ->check(CLI::IsMember(sampleNames))
        ->capture_default_str();
    addChannelOptions(*run, options);
    run->add_option("--state", options.statePath,
                    "a saved state (10 bytes) to load before the run; shown as read");
    run->add_option("--save-state", options.saveStatePath, "where to save the state after the run");
    addReportOptions(*run, options);
    return run;
}

CLI::App* addScenesCommand(CLI::App& app, ScenesOptions& options) {
    auto* scenes = app.add_subcommand(
        "scenes",
        "the speech scenes (8, 16 and 48 kHz, pauses, a path change, double talk) through the "
        "engine's filter and Speex DSP side by side, measured from their truth");
    // The description spells the range out as text while the check takes it from filter_limits; a
    // change to those limits has to be made in the text as well.
    scenes->add_option("--mu", options.mu, "step size, 0 .. 1")
        ->check(CLI::Range(filter_limits::kEngineStepMinimum, filter_limits::kEngineStepMaximum))
        ->capture_default_str();
    scenes->add_option("--scene", options.only, "only this scene (may repeat)")
        ->check(CLI::IsMember(speechSceneNames()));
    scenes
        ->add_option("--block", options.block,
                     "the engine's block: its filter in partitions of this many taps, a power "
                     "of two (default: one block of each scene's filter length)")
        ->check(CLI::Validator(
            [](const std::string& text) {
                const long value = std::stol(text);
                // A power of two has a single bit set, which value - 1 clears: 256 & 255 is 0, but
                // 384 & 383 is 256 and is refused. The test for a positive value is needed because
                // 0 would pass the bit test. CLI11 takes an empty string as valid and any other as
                // the error message.
                return value > 0 && (value & (value - 1)) == 0 ? std::string()
                                                               : "not a power of two";
            },
            "POWER OF TWO"));
    scenes->add_option("--write", options.writeFolder,
                       "a folder to write each scene's signals and truth into (f64 WAV files)");
    scenes->add_flag("--json", options.json, "one JSON document instead of the tables");
    return scenes;
}

CLI::App* addCancelCommand(CLI::App& app, CancelOptions& options) {
    auto* cancel = app.add_subcommand(
        "cancel",
        "cancels the echo of one recording in another with the adaptive filter itself (no module "
        "is loaded) and writes the error signal");
    addRecordingFileOptions(*cancel, options, "the reference (far end, what the loudspeaker plays)",
                            "the desired signal (microphone, the echo and the near end)");
    cancel
        ->add_option("--length", options.length,
                     "the filter's length in taps (" + blockLengthRuleText() + ")")
        ->capture_default_str();
    cancel->add_option("--partition", options.partition,
                       "the block B the filter runs, its latency in samples: a power of two up "
                       "to --length, which then runs in --length / B partitions (default: "
                       "--length, one partition)");
    cancel
        ->add_option("--mu", options.mu,
                     "step size, a fraction of a full normalised step (" +
                         showNumber(filter_limits::kEngineStepMinimum) + " .. " +
                         showNumber(filter_limits::kEngineStepMaximum) + ")")
        ->capture_default_str();
    cancel
        ->add_option("--delay", options.delay,
                     "blocks (of the partition) that filter before the first adaptation (" +
                         std::to_string(filter_limits::kDelayMinimum) + " .. " +
                         std::to_string(filter_limits::kDelayMaximum) + ")")
        ->capture_default_str();
    // The help explains the two names in its own words, but the check takes them from
    // filter_limits, so a renamed control must be changed in both places.
    cancel
        ->add_option("--control", options.control,
                     "the step control: robust (for speech: double talk, pauses, a changing "
                     "path) or module (the module's filter as it stands, as `run` runs it)")
        ->check(
            CLI::IsMember({filter_limits::kStepControlRobust, filter_limits::kStepControlModule}))
        ->capture_default_str();
    addTailOption(*cancel, options);
    addChannelOptions(*cancel, options);
    addReportOptions(*cancel, options);
    return cancel;
}
#endif

// The picture and voice options are added only when the build has the sound libraries, so
// elsewhere they are rejected as unknown. noPicture is kept apart from the options because the
// flag has the opposite sense of drawPicture; main turns it round at dispatch.
CLI::App* addDemoCommand(CLI::App& app, DemoOptions& options, bool& noPicture,
                         std::string& modulePath) {
    auto* demo = app.add_subcommand(
        "demo", demoHasSoundLibraries()
                    ? "the built-in example: identifying a room response, and cancelling the "
                      "echo of recorded speech, beside Speex DSP's echo canceller"
                    : "the built-in example: identifying a room response (this build has no "
                      "speech scene, peer or picture)");
    addModuleOption(*demo, modulePath);
    demo->add_option("--scene", options.scene, "identify, speech or all")
        ->check(CLI::IsMember({"identify", "speech", "all"}))
        ->capture_default_str();
    demo->add_flag("--csv", options.csv, "print the tables as CSV (and draw no picture)");
    if (demoHasSoundLibraries()) {
        demo->add_option("--picture", options.picture,
                         "the PNG the demo always draws (see --no-picture)")
            ->capture_default_str();
        demo->add_flag("--no-picture", noPicture, "draw no picture");
        // Set before the option is added, or the help would show the folder as it was before this
        // assignment.
        options.voiceFolder = kDefaultVoiceFolder;
        demo->add_option("--voices", options.voiceFolder,
                         "folder of voice recordings (.wav) for the speech scene")
            ->capture_default_str();
    }
    demo->add_option("--mu", options.mu,
                     "step size, within the module's range (" + muRangeText(kDeclaredLimits) + ")")
        ->capture_default_str();
    demo->add_option("--block", options.blockLength,
                     "block length N = number of taps (" + blockLengthRuleText() + ")")
        ->capture_default_str();
    return demo;
}

// The subcommand whose options were being read; null before any.
const CLI::App* parsedCommand(const CLI::App& app) {
    // Without a filter, CLI11 returns the subcommands met on the command line, not all that exist.
    // As main requires exactly one, the first is the one meant.
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    return parsed.empty() ? nullptr : parsed.front();
}

// The first word of the command line that is neither an option nor --module's value: where a
// subcommand was expected.
std::string firstWord(int argc, char** argv) {
    // For "--module x.so foo" this skips two words and returns "foo". The form "--module=x.so" is
    // a single word that starts with a dash, so it is passed over like other options. Other
    // options are not known here to take a value.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--module") == 0) {
            ++i;
        } else if (argv[i][0] != '-') {
            return argv[i];
        }
    }
    return "";
}

// For errors found while parsing. main returns its result directly, so the usage text printed at
// the end of main for a subcommand's own kExitUsage does not appear a second time.
int usageError(const CLI::App& app, const CLI::App* command, const std::string& message) {
    std::fprintf(stderr, "error: %s\n", message.c_str());
    std::fputs(usageText(app, command).c_str(), stderr);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // Line buffering also when standard output is a pipe or a file, so finished lines appear at
    // once and keep their place among the messages on standard error. It has to be set before the
    // first output.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    CLI::App app{"quenbar-host: loads the Quenbar module and drives it as a host does",
                 "quenbar-host"};
    // Before the subcommands are added: they take the program's formatter.
    auto formatter = std::make_shared<HelpFormatter>();
    app.formatter(formatter);
    // Exactly one subcommand: a command line with none is a parse error, handled below.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("quenbar-host ") + QUENBAR_VERSION);
    app.set_help_all_flag("--help-all", "Print this help message with every subcommand's options");
    // Filled before any --module option is added, since each shows this value as its default.
    std::string modulePath = defaultModulePath();
    addModuleOption(app, modulePath);

    auto* info = app.add_subcommand("info", "what the module says of itself");
    addModuleOption(*info, modulePath);

    // This and the other option structs live in main because parsing writes into them and dispatch
    // reads them later.
    DemoOptions demoOptions;
    bool noPicture = false;
    auto* demo = addDemoCommand(app, demoOptions, noPicture, modulePath);

#if QUENBAR_HOST_HAS_SOUND_FILES
    RunOptions runOptions;
    // This default does not pass through the name check of --samples, so it must itself be a name
    // that sampleChoiceNamed knows.
    std::string samples = "play";
    auto* run = addRunCommand(app, runOptions, samples, modulePath);
    CancelOptions cancelOptions;
    auto* cancel = addCancelCommand(app, cancelOptions);
    ScenesOptions scenesOptions;
    auto* scenes = addScenesCommand(app, scenesOptions);
#else
    // Named all the same, so that asking for it explains why it is missing.
    auto* run =
        app.add_subcommand("run", "(not in this build: reading sound files needs libsndfile)");
    // Lets the usual arguments of run through, so that "run --source far.wav" reaches the
    // explanation at dispatch and does not stop at an unknown option.
    run->allow_extras();
#endif

    ValidateCommandOptions validateOptions;
    auto* validate = addValidateCommand(app, validateOptions);

    // --help-all in the man page's dialect (what help2man reads).
    if (argc == 2 && std::strcmp(argv[1], "--help-man") == 0) {
        // The formatter reads this flag while it builds the text, so it must be set before help()
        // is called. The subcommands share the same formatter object and follow it.
        formatter->manual = true;
        std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
        return kExitSuccess;
    }
    if (argc <= 1) {
        // A bare call: what the program can do, as a usage error (nothing was done).
        std::fputs(app.help().c_str(), stderr);
        return kExitUsage;
    }
    // The three requests for help or version are ParseErrors too in CLI11, so they must be caught
    // before the general case. For them app.exit prints the text asked for on standard output and
    // returns success.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Once a subcommand has been met, CLI11's own message fits and its usage line is shown.
        // Without one, a stray word is the likelier cause: "quenbar-host foo" is answered with
        // "'foo' is not a subcommand" and the list of those there are.
        const CLI::App* command = parsedCommand(app);
        const std::string word = command == nullptr ? firstWord(argc, argv) : "";
        if (!word.empty()) {
            return usageError(
                app, nullptr,
                "'" + word + "' is not a subcommand; the subcommands are " + subcommandList(app));
        }
        // Without a subcommand CLI11 reports the missing subcommand before an unknown option.
        const std::vector<std::string> rest = app.remaining();
        // For "quenbar-host --foo" there is no word to blame, but CLI11 has kept "--foo" among the
        // arguments it could not place, and that is what gets named.
        if (command == nullptr && !rest.empty()) {
            return usageError(app, nullptr,
                              "'" + rest.front() + "' is not an option of " + app.get_name());
        }
        return usageError(app, command, e.what());
    }

    // Kept outside the lambda, because the messages after dispatch name this subcommand as well.
    const CLI::App* command = parsedCommand(app);
    // The order matters: the branches ahead of Module::open work without a loaded module here, so
    // a bad module path does not stop them. All returns must have the same type for the lambda's
    // return type to be deduced, which is why the enum values are wrapped in int{}.
    const auto dispatch = [&] {
        // validate gets the path and not an opened module, so it has to stay above the call that
        // opens one.
        if (validate->parsed()) return runValidateCommand(modulePath, validateOptions, stdout);
#if QUENBAR_HOST_HAS_SOUND_FILES
        // The scenes run the engine's filter itself: no module to load.
        if (scenes->parsed()) return runScenesCommand(scenesOptions, stdout);
#endif
#if !QUENBAR_HOST_HAS_SOUND_FILES
        if (run->parsed()) {
            std::fprintf(stderr, "error: run is not part of this build (it needs libsndfile)\n");
            return int{kExitFailure};
        }
#endif
#if QUENBAR_HOST_HAS_SOUND_FILES
        // The filter itself: no module to load.
        if (cancel->parsed()) return runCancelCommand(cancelOptions, stdout);
#endif
        std::string error;
        // The module is local to the lambda, so it is destroyed when the command returns or
        // throws, before the status is dealt with below.
        auto module = qbhost::Module::open(modulePath, &error);
        if (!module) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return int{kExitFailure};
        }
        if (info->parsed()) return runInfoCommand(*module, stdout);
        if (demo->parsed()) {
            // In a build without the --no-picture flag noPicture keeps its false, so drawPicture
            // is true there too.
            demoOptions.drawPicture = !noPicture;
            return runDemoCommand(*module, demoOptions, stdout);
        }
#if QUENBAR_HOST_HAS_SOUND_FILES
        if (run->parsed()) {
            // Can be dereferenced because the check on --samples let only listed names through and
            // the default is one of them.
            runOptions.samples = *sampleChoiceNamed(samples);
            return runRunCommand(*module, runOptions, stdout);
        }
#endif
        // Reached only by a subcommand that has no branch above; a new one needs its own.
        return int{kExitFailure};
    };
    // The try block covers the dispatch alone; running out of memory while the options are set up
    // or parsed is not caught here.
    int status = kExitFailure;
    try {
        status = dispatch();
    } catch (const std::bad_alloc&) {
        // What a command did not foresee: the objects it made (its temporary outputs among them)
        // are gone by here, so the failure leaves nothing behind.
        std::fprintf(stderr, "error: not enough memory for quenbar-host %s\n",
                     command != nullptr ? command->get_name().c_str() : "");
        status = kExitFailure;
    }
    // A value the subcommand found out of range: its usage follows the error.
    if (status == kExitUsage) std::fputs(usageText(app, command).c_str(), stderr);
    return status;
}
