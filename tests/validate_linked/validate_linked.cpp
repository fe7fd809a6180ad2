// The validator against the module linked into this program, so that its panel's headless
// windows are within reach and the panel's actions run too (a loaded module file keeps them to
// itself). Takes the options of `quenbar-host validate` but --module.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <string>

#include "effect/module_entry.h"
#include "host/lib/module_loader.h"
#include "host/validate/panel_access.h"
#include "host/validate/validator.h"
#include "ui/message_pump.h"

namespace {

void pumpHeadlessMessages() {
    qbui::PumpMessages();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"the validator against the module linked into this program, panel included"};
    qbvalidate::ValidateOptions options;
    app.add_option("--seed", options.seed, "makes the run repeatable")->capture_default_str();
    app.add_option("--strictness", options.strictness, "1..10, scales the counts")
        ->check(CLI::Range(1, 10))
        ->capture_default_str();
    app.add_option("--group", options.onlyGroup, "run only this group")
        ->check(CLI::IsMember(qbvalidate::groupNames()));
    CLI11_PARSE(app, argc, argv);

    const auto panel = qbvalidate::makeWindowPanelAccess(
        "the headless windows of the module linked into this program", &pumpHeadlessMessages);
    options.panel = panel.get();
    // Kept until the program ends, as a host keeps a module: the headless backend's window
    // records live as long as the process.
    static const qbhost::Module* const module =
        qbhost::Module::fromEntryPoints(&LoadEffect, &GetInfoEffect).release();
    return qbvalidate::runValidation(*module, options, stdout) == 0 ? 0 : 1;
}
