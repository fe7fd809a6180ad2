#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/cli/output_files.h"

// The options of a command that streams two recordings through an adaptive filter and writes
// the error (`run`, `cancel`), and the checks they share. What each command adds (the filter's
// settings, a saved state) it checks itself.
struct RecordingOptions {
    std::string sourcePath;
    std::string targetPath;
    std::string errorPath;  // "-": standard output
    std::string tapsPath;   // empty: no taps
    int channel = 0;        // of both files, unless one of the two below is given
    std::optional<int> sourceChannel;
    std::optional<int> targetChannel;
    std::string truthPath;     // a known response: misalignment per second
    std::string errorSubtype;  // pcm16, pcm24, float, double; empty: the target's
    std::string errorFormat;   // with --error -: an extension's name; empty: the default
    std::string tail = "pad";  // the last partial block: pad (processed) or drop
    bool json = false;         // one JSON document on standard output instead of the report
    bool quiet = false;        // no report (errors and warnings still on stderr)
    bool summary = false;      // the whole-run figures only, no line per second

    bool errorToStdout() const { return errorPath == "-"; }
    // "-": the recording comes on standard input.
    bool sourceFromStdin() const { return sourcePath == "-"; }
    bool targetFromStdin() const { return targetPath == "-"; }
    int sourceChannelIndex() const { return sourceChannel.value_or(channel); }
    int targetChannelIndex() const { return targetChannel.value_or(channel); }
};

// An input file beyond the two recordings and the truth, with the size it must have (-1: any).
struct ExtraInput {
    NamedPath file;
    long long size = -1;
};

// Empty when no channel option is negative, else the one-line reason.
std::string checkChannelOptions(const RecordingOptions& options);
// Empty when the outputs' names can be written as asked: --taps .wav or .csv, an --error
// extension this program writes, standard output wanted by one of --json and --error -, an
// --error-format only with --error - (and one that goes into a pipe when standard output is
// one), and standard input read by one of --source and --target alone.
std::string checkOutputNames(const RecordingOptions& options);
// Every file an option names, before anything is opened for writing: the inputs exist as
// regular files (standard input: is not a terminal), no output is an input or another output
// (standard input included, by what it is redirected from), every output's folder is writable.
// `extraInputs` follow the truth among the inputs, `extraOutputs` the taps among the outputs.
std::string checkRecordingFiles(const RecordingOptions& options,
                                const std::vector<ExtraInput>& extraInputs = {},
                                const std::vector<NamedPath>& extraOutputs = {});

// A file name's extension in lower case, without the dot; empty when it has none.
std::string lowerExtension(const std::string& path);
