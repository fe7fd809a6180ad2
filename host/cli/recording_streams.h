#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/erle_meter.h"
#include "host/cli/output_files.h"
#include "host/cli/recording_options.h"
#include "host/cli/sample_types.h"
#include "host/cli/sound_file.h"

// The files of a command that streams two recordings through an adaptive filter: the two
// sources and the known response, the outputs in temporaries until everything is complete, the
// block loop with what it measures, and the signals that end the program, looked at between
// blocks. The filter itself is the command's.

// One block through the command's filter.
class BlockFilter {
  public:
    virtual ~BlockFilter() = default;
    // N samples of the stream's type in each of the three blocks; `block` counts from 1. False
    // and a one-line reason when the error was not computed.
    virtual bool process(const void* source, const void* target, void* error, size_t block,
                         std::string* why) = 0;
    // The filter's taps (tapCount of open) after the last block.
    virtual const double* taps() const = 0;
};

// What the block loop saw.
struct StreamMeasures {
    explicit StreamMeasures(size_t windowSamples) : erle(windowSamples) {}
    ErleMeter erle;                                   // per second of the target's rate
    std::vector<std::optional<double>> misalignment;  // per second, with a known response
    std::vector<double> sourceKept;                   // the first frames, for the lag estimate
    std::vector<double> targetKept;
    std::vector<double> lastWholeTaps;  // after the last whole block
    size_t blocks = 0;
    size_t wholeBlocks = 0;
    size_t frames = 0;
    size_t sourceFrames = 0;  // of the source, read beside those frames of the target
    size_t dropped = 0;       // samples of a partial last block left out (--tail drop)
};

class RecordingStreams {
  public:
    // Opens the two recordings and checks them against each other and against blocks of
    // `blockLength` frames of the sample type `samples` for a filter of `tapCount` taps
    // (`lengthOption` names the filter's length in messages), reads the known response, chooses
    // the error's format and reserves every buffer of the block loop. Null and a one-line
    // reason in *error when any of it fails ("not enough memory for …" among them).
    static std::unique_ptr<RecordingStreams> open(const RecordingOptions& options,
                                                  SampleChoice samples, int64_t blockLength,
                                                  int64_t tapCount, const char* lengthOption,
                                                  std::string* error);
    ~RecordingStreams();
    RecordingStreams(const RecordingStreams&) = delete;
    RecordingStreams& operator=(const RecordingStreams&) = delete;

    int64_t blockLength() const { return blockLength_; }
    const SoundFile& source() const { return *source_; }
    const SoundFile& target() const { return *target_; }
    int sampleRate() const { return target_->info().samplerate; }
    const std::vector<double>& truth() const { return truth_; }
    // The taps of every whole block are kept: for --taps, or measured against --truth.
    bool wantsTaps() const { return !options_->tapsPath.empty() || !truth_.empty(); }
    int errorFormat() const { return errorFormat_; }
    // "OUT.wav (WAV, 16-bit PCM)", or standard output.
    std::string describeError() const;
    // "WAV, 16-bit PCM", or "WAV (RF64 past 4 GiB), …" where the length may not fit a WAV.
    std::string errorFormatName() const;

    // The outputs, each in a temporary file of its folder (the error, the taps, then the
    // command's own `extraOutputs`), the stop handlers, and the error's sound file. False and a
    // one-line reason when one cannot be made.
    bool createOutputs(const std::vector<NamedPath>& extraOutputs, std::string* error);
    // The temporary of extraOutputs[i].
    TemporaryOutput& extraOutput(size_t i) { return *extraTemps_[i]; }

    // Every block of the target through the filter (a partial last one as --tail says), in the
    // sample type chosen at open, until the end or a stop signal; the filter is started and
    // stopped by the caller. With wantsTaps() the taps of every whole block are kept (and
    // measured against the known response). Allocates nothing. False and a one-line reason when
    // a block or the error's file fails.
    bool stream(BlockFilter& filter, const char* label, std::string* error);
    const StreamMeasures& measures() const { return *measures_; }

    // 0, or after a stop signal the exit status (128 + the signal), the reason said on stderr.
    int stoppedStatus() const;
    // The error's file finished and the taps written, still under their temporary names.
    bool completeOutputs(std::string* error);
    // Every output put in place, unless a signal came meanwhile: the stream outputs first, so
    // that one failing leaves every regular output as it was.
    bool commitOutputs(std::string* error);
    // Samples of the error clipped in an integer subtype.
    size_t clippedSamples() const;

  private:
    RecordingStreams() = default;
    // The error's length against what its format holds: refused when the target's length is
    // known to be too long (stream() stops a length not known before where the format ends).
    bool checkErrorLength(std::string* error);
    // "--error OUT.wav", "--error - (standard output)".
    std::string errorName() const;
    // The error goes straight into standard output or a FIFO or device named by --error.
    bool errorIsStream() const { return options_->errorToStdout() || errorStreamFd_ >= 0; }
    // The buffers stream() uses, sized before any output is made; false and why not.
    bool reserveBlocks(std::string* error);
    // "not enough memory for blocks of … (… MiB); use a smaller --block".
    std::string blocksMemoryMessage() const;
    const RecordingOptions* options_ = nullptr;
    SampleChoice samples_ = SampleChoice::Double;
    const char* lengthOption_ = "";
    int64_t blockLength_ = 0;
    int64_t tapCount_ = 0;
    std::unique_ptr<SoundFile> source_;
    std::unique_ptr<SoundFile> target_;
    std::vector<double> truth_;
    int errorFormat_ = 0;
    int errorStreamFd_ = -1;       // a FIFO or a device named by --error, written into directly
    int64_t errorFrames_ = 0;      // known before the run; 0: not known
    int64_t errorFramesHeld_ = 0;  // the most the format holds; 0: any length
    std::unique_ptr<TemporaryOutput> errorTemp_;
    std::unique_ptr<TemporaryOutput> tapsTemp_;
    std::vector<std::unique_ptr<TemporaryOutput>> extraTemps_;
    std::unique_ptr<SoundFile> errorFile_;
    std::unique_ptr<StreamMeasures> measures_;
    // One block of each signal in the sample type (f64 storage keeps every type aligned), and
    // the target's and the error's as doubles for the meter when the type is not f64.
    std::vector<double> sourceBlock_, targetBlock_, errorBlock_;
    std::vector<double> targetValues_, errorValues_;
};
