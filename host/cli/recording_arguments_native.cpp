/*
 * Declares the command-line options shared by commands that filter two recordings, and binds each
 * to a field of RecordingOptions. Parsing writes straight into those fields, so the options object
 * must outlive the parse, and a field keeps its initial value when its option is not given. The
 * parser tests only required options, fixed choices and number syntax; other rules, such as those
 * that join several options, are left to checkOutputNames, checkChannelOptions and
 * checkRecordingFiles.
 */
#include "host/cli/recording_arguments.h"
#include "host/cli/sound_file.h"

void addRecordingFileOptions(CLI::App& command, RecordingOptions& options, const char* sourceHelp,
                             const char* targetHelp) {
    const std::string fromStandardInput =
        "; - reads standard input (either recording, in any format libsndfile reads from a "
        "pipe: wav, aiff, au, w64)";
    // Either may be "-", but checkOutputNames refuses it for both at once, as there is one
    // standard input.
    command.add_option("--source", options.sourcePath, sourceHelp + fromStandardInput)->required();
    command.add_option("--target", options.targetPath, targetHelp + fromStandardInput)->required();
    command
        .add_option("--error", options.errorPath,
                    "where the error signal goes; its extension picks the file format (" +
                        knownSoundExtensions() +
                        "; none: the target's), - for standard output (the report then goes to "
                        "standard error). Every output is written under a temporary name and put "
                        "in place once the run is complete, so that a failed run leaves nothing; "
                        "an existing FIFO or character device (a pipe's reader, /dev/null) is "
                        "never replaced but written into as it stands, as a stream (the error as "
                        "AU, or as --error-format says), and a failed run may leave part of its "
                        "output there; any other file that is not a regular one (a folder, a "
                        "socket, a block device) is refused")
        ->required();
    // The check here covers the name only; whether the chosen format can go into a pipe is decided
    // in checkOutputNames, from what the error is written to.
    command
        .add_option("--error-format", options.errorFormat,
                    "the error's file format on standard output (--error -) or in a FIFO or "
                    "device named by --error: into a pipe only " +
                        pipeSoundExtensions() +
                        " (the default there), into a file any of those --error takes (default: "
                        "the target's)")
        ->check(CLI::IsMember(knownSoundExtensionList()));
    // Left empty, the field stands for the target's own sample format. An --error extension with a
    // fixed encoding makes checkOutputNames refuse this option later.
    command
        .add_option(
            "--error-subtype", options.errorSubtype,
            "the error's sample format: pcm16, pcm24, float or double (default: the "
            "target's, or pcm24/pcm16 where the error's format cannot hold it); samples beyond "
            "full scale are clipped in pcm16 and pcm24, and counted")
        ->check(CLI::IsMember({"pcm16", "pcm24", "float", "double"}));
    // The parser takes any name; checkOutputNames insists on .wav or .csv, in capitals or not.
    command.add_option("--taps", options.tapsPath,
                       "where the taps go: .wav (f64) or .csv; they are those after the last "
                       "whole block (a padded last block adapts too, towards its silence)");
    command.add_option("--truth", options.truthPath,
                       "a known response (a sound file, channel 0): the misalignment of the taps "
                       "against it, per second");
}

// capture_default_str reads the field as it stands at this call, so a different default must be
// set in `options` beforehand.
void addTailOption(CLI::App& command, RecordingOptions& options) {
    command
        .add_option("--tail", options.tail,
                    "the last partial block: pad (processed with zeros after it; the error is as "
                    "long as the target) or drop (not processed; the error ends with the last "
                    "whole block)")
        ->check(CLI::IsMember({"pad", "drop"}))
        ->capture_default_str();
}

void addChannelOptions(CLI::App& command, RecordingOptions& options) {
    command.add_option("--channel", options.channel, "channel of both files to use, from 0")
        ->capture_default_str();
    // These two bind to optionals, which stay empty unless given: with --channel 1 and
    // --target-channel 0, the source uses channel 1 and the target channel 0.
    command.add_option("--source-channel", options.sourceChannel,
                       "channel of the source (default: --channel)");
    command.add_option("--target-channel", options.targetChannel,
                       "channel of the target (default: --channel)");
}

void addReportOptions(CLI::App& command, RecordingOptions& options) {
    command.add_flag("--json", options.json,
                     "print one JSON document on standard output instead of the report");
    // With --json as well, checkRecordingFiles still counts standard output as taken, by the
    // document.
    command.add_flag("--quiet", options.quiet, "print no report (errors and warnings still show)");
    command.add_flag("--summary", options.summary,
                     "report the whole run only: no line per second (for long recordings)");
}
