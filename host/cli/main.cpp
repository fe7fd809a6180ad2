#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "default_module_path.h"
#include "info_command.h"
#include "module_loader.h"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    CLI::App app{"quenbar-host: loads the Quenbar module and drives it as a host does"};
    app.require_subcommand(1);
    std::string modulePath = defaultModulePath();
    app.add_option("--module", modulePath, "the module to load")->capture_default_str();

    auto* info = app.add_subcommand("info", "what the module says of itself");

    CLI11_PARSE(app, argc, argv);

    std::string error;
    auto module = qbhost::Module::open(modulePath, &error);
    if (!module) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    if (info->parsed()) return runInfoCommand(*module, stdout);
    return 1;
}
