/*
 * Declares the validate subcommand and carries it out. Parsing fills the options; the run then
 * settles path and seed, obtains panel access where the platform allows it, loads the module and
 * hands everything to the validator. A module that fails to load and a run with failures both end
 * in the failure status.
 */
#include "host/cli/validate_command.h"

#include <chrono>
#include <memory>
#include <random>

#include "host/cli/exit_status.h"
#include "host/lib/module_loader.h"
#include "host/validate/panel_access.h"
#include "host/validate/validator.h"

namespace {

// Mixes two random draws with the clock, so runs differ even where the random device repeats its
// sequence. The remainder keeps the seed to at most 12 digits, short enough to retype for --seed.
uint64_t freshSeed() {
    std::random_device device;
    const auto now =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return ((static_cast<uint64_t>(device()) << 32) ^ device() ^ now) % 1000000000000ull;
}

}  // namespace

// The parser keeps references to the fields of `options`, so that object must outlive parsing.
CLI::App* addValidateCommand(CLI::App& app, ValidateCommandOptions& options) {
    auto* command = app.add_subcommand(
        "validate",
        "checks a module file through its binary interface as a strict host would (the panel's "
        "actions under Windows only: natively a loaded module keeps its headless windows)");
    command->add_option("--module", options.modulePath,
                        "the module file to validate (default: the program's --module)");
    command->add_option("--seed", options.seed, "makes the run repeatable (default: a new one)");
    command->add_option("--strictness", options.strictness, "1..10, scales the counts")
        ->check(CLI::Range(1, 10))
        ->capture_default_str();
    const std::vector<std::string> names = qbvalidate::groupNames();
    command->add_option("--group", options.group, "run only this group")
        ->check(CLI::IsMember(names));
    return command;
}

int runValidateCommand(const std::string& programModulePath, const ValidateCommandOptions& options,
                       std::FILE* out) {
    const std::string path = options.modulePath.empty() ? programModulePath : options.modulePath;
    qbvalidate::ValidateOptions validate;
    // Zero stands for no seed given, so an explicit --seed 0 also draws a fresh one.
    validate.seed = options.seed != 0 ? options.seed : freshSeed();
    validate.strictness = options.strictness;
    validate.onlyGroup = options.group;

    // Stays null when no windows can be driven. The validator gets a raw pointer to it, so it has
    // to live until the run returns.
    std::unique_ptr<qbvalidate::PanelAccess> panel;
#if defined(_WIN32)
    // On refusal the call leaves its reason in panelNote, which is printed below.
    if (qbvalidate::windowsCanBeMade(&validate.panelNote)) {
        panel = qbvalidate::makeWindowPanelAccess(
            "the DLL's windows, driven with SendMessage and a message loop",
            &qbvalidate::pumpWindowMessages);
    } else {
        validate.windowsCanBeMade = false;
        std::fprintf(stderr, "note: the panel is not checked: %s\n", validate.panelNote.c_str());
    }
#else
    validate.panelNote =
        "a loaded shared library keeps its headless windows to itself; the test program "
        "validate_linked reaches them";
#endif
    std::string error;
    std::unique_ptr<qbhost::Module> module = qbhost::Module::open(path, &error);
    if (!module) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return kExitFailure;
    }
    validate.panel = panel.get();
    const long failures = qbvalidate::runValidation(*module, validate, out);
    // The module stays loaded until the program ends, as a host keeps it: unloading the native
    // module loses the window records its headless backend keeps for the process's life.
    static const qbhost::Module* const kept = module.release();
    (void)kept;
    return failures == 0 ? kExitSuccess : kExitFailure;
}
