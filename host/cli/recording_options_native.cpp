/*
 * Checks the options of a two-recording command before anything is opened for writing. Each check
 * returns an empty string or the first problem it finds, so the order of the tests decides which
 * message the user sees. checkOutputNames works mainly on names, though it also asks the system
 * what kind of stream the error goes to, while checkRecordingFiles examines the files themselves.
 * The latter gathers inputs and outputs in lists first, so that files are compared whatever option
 * named them.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <utility>

#include "host/cli/recording_options.h"
#include "host/cli/sound_file.h"

// "out/Take.WAV" gives "wav"; "a.b/take" gives "" because its last dot belongs to a folder;
// "take." gives "" too.
std::string lowerExtension(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for most negative values, which a plain char can hold for bytes above
    // 127.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// An optional that is not given counts as 0 and passes. The upper limit is not tested here, as it
// depends on the files.
std::string checkChannelOptions(const RecordingOptions& options) {
    for (const auto& [option, value] : {std::pair<const char*, int>{"--channel", options.channel},
                                        {"--source-channel", options.sourceChannel.value_or(0)},
                                        {"--target-channel", options.targetChannel.value_or(0)}}) {
        if (value < 0) return std::string(option) + " must not be negative";
    }
    return "";
}

std::string checkOutputNames(const RecordingOptions& options) {
    if (!options.tapsPath.empty()) {
        const std::string extension = lowerExtension(options.tapsPath);
        if (extension != "wav" && extension != "csv") {
            return "--taps " + options.tapsPath + ": the name must end in .wav or .csv";
        }
    }
    if (options.json && options.errorToStdout()) {
        return "--json and --error - both want standard output; write the error to a file";
    }
    if (options.sourceFromStdin() && options.targetFromStdin()) {
        return "--source - and --target - both want standard input; give one of them a file";
    }
    if (options.truthPath == "-") return "--truth cannot read standard input; give it a file";
    // A FIFO or a device under --error is written into as standard output is.
    const bool namedStream = isStreamOutput(options.errorPath);
    if (!options.errorFormat.empty()) {
        if (!options.errorToStdout() && !namedStream) {
            return "--error-format is for --error - (or a FIFO or device); the name " +
                   options.errorPath + " gives its own format by its extension";
        }
        struct stat status {};
        // A named stream counts as a pipe only if it is a FIFO; a character device does not.
        // Standard output is tested by seeking: lseek fails on a pipe, while a redirected regular
        // file gives its offset.
        const bool pipe =
            namedStream ? stat(options.errorPath.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)
                        : lseek(STDOUT_FILENO, 0, SEEK_CUR) < 0;
        const int major = majorFormatForExtension(options.errorFormat);
        if (pipe && !writesIntoPipe(major)) {
            return "--error-format " + options.errorFormat +
                   " cannot go into a pipe (its header is written last); into a pipe: " +
                   pipeSoundExtensions();
        }
    }
    // A name without an extension passes, since the error then takes the target's format. A
    // subtype is refused where the extension fixes the encoding.
    if (!options.errorToStdout() && !namedStream) {
        const std::string extension = lowerExtension(options.errorPath);
        if (!extension.empty() && majorFormatForExtension(extension) == 0) {
            return "--error " + options.errorPath + ": '." + extension +
                   "' is no sound file format this program writes (" + knownSoundExtensions() + ")";
        }
        if (!options.errorSubtype.empty() && fixedSubtypeForExtension(extension) != 0) {
            return "--error-subtype " + options.errorSubtype + " does not apply to ." + extension +
                   ", whose encoding is its own";
        }
    }
    return "";
}

std::string checkRecordingFiles(const RecordingOptions& options,
                                const std::vector<ExtraInput>& extraInputs,
                                const std::vector<NamedPath>& extraOutputs) {
    // The size is left at -1 for these, so any length is accepted; only extraInputs can ask for an
    // exact one.
    std::vector<ExtraInput> checked = {{{"--source", options.sourcePath}},
                                       {{"--target", options.targetPath}}};
    if (!options.truthPath.empty()) checked.push_back({{"--truth", options.truthPath}});
    checked.insert(checked.end(), extraInputs.begin(), extraInputs.end());
    // The standard streams are compared by what they are redirected from and to (a pipe
    // matches nothing).
    std::vector<NamedPath> inputs;
    for (const ExtraInput& input : checked) inputs.push_back(input.file);
    // The report (or the JSON document) is an output too when it goes to standard output, so
    // that no output names the same file by another path (/dev/stdout, /dev/fd/1). A terminal
    // or the null device under it holds no file to lose.
    const bool reportToStdout = !options.errorToStdout() && (options.json || !options.quiet);
    struct stat standardOutput {};
    const bool stdoutIsDevice =
        fstat(STDOUT_FILENO, &standardOutput) == 0 && S_ISCHR(standardOutput.st_mode);
    std::vector<NamedPath> outputs;
    if (reportToStdout && !stdoutIsDevice) outputs.push_back({"", kStandardStream});
    outputs.push_back({"--error", options.errorPath});
    if (!options.tapsPath.empty()) outputs.push_back({"--taps", options.tapsPath});
    outputs.insert(outputs.end(), extraOutputs.begin(), extraOutputs.end());

    for (const ExtraInput& input : checked) {
        if (input.file.path == "-") {
            if (isatty(STDIN_FILENO)) {
                return input.file.option +
                       " -: standard input is a terminal; pipe a recording into it or name a file";
            }
            // Standard input may be a pipe, so it skips the regular-file test. Its entry stays in
            // `inputs` and is still compared with the outputs.
            continue;
        }
        if (std::string problem = checkRegularFile(input.file, input.size); !problem.empty()) {
            return problem;
        }
    }
    if (std::string problem = checkDistinctFiles(inputs, outputs); !problem.empty()) {
        return problem;
    }
    // The report (or the JSON document) on standard output must not land in an input either.
    if (reportToStdout) {
        // The comparison above leaves standard output out when it is a character device; this one
        // is made for every kind.
        if (std::string problem = checkDistinctFiles(inputs, {{"", kStandardStream}});
            !problem.empty()) {
            return problem;
        }
    }
    for (const NamedPath& output : outputs) {
        // Standard output is open already and has no folder to test.
        if (output.path == kStandardStream) continue;
        if (std::string problem = checkOutputTarget(output); !problem.empty()) return problem;
    }
    return "";
}
