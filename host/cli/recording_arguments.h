#pragma once

#include <CLI/CLI.hpp>

#include "host/cli/recording_options.h"

// The command-line options of every command that streams two recordings through a filter, in
// groups that each command places among its own. `sourceHelp` and `targetHelp` say what the two
// recordings are to the command's filter.
void addRecordingFileOptions(CLI::App& command, RecordingOptions& options, const char* sourceHelp,
                             const char* targetHelp);
void addTailOption(CLI::App& command, RecordingOptions& options);
void addChannelOptions(CLI::App& command, RecordingOptions& options);
void addReportOptions(CLI::App& command, RecordingOptions& options);
