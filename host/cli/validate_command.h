#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <string>

// What `validate` is given on the command line.
struct ValidateCommandOptions {
    std::string modulePath;  // empty: the program's --module
    uint64_t seed = 0;
    int strictness = 5;
    std::string group;
};

// Adds the `validate` subcommand and its options to the program.
CLI::App* addValidateCommand(CLI::App& app, ValidateCommandOptions& options);

// Loads the module file, runs the validator and prints its report (the panel's actions under
// Windows only: natively a loaded module's headless windows are its own). Exit status 0 when
// every group passed.
int runValidateCommand(const std::string& programModulePath, const ValidateCommandOptions& options,
                       std::FILE* out);
