/*
 * Runs two recordings block by block through a caller's adaptive filter and writes the error
 * signal, the learned taps and what was measured on the way. open() makes every check and reserves
 * the block buffers, createOutputs() makes the output files, stream() loops over the target,
 * completeOutputs() finishes the files and commitOutputs() puts them in place, and the calls have
 * to come in that order. The block length, the sample type and the error's format settled in
 * open() are what the later steps work from. The target alone sets how long the run lasts, and
 * stop signals are polled, so a run ends between blocks.
 */
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <new>
#include <tuple>

#include "host/cli/echo_scene.h"
#include "host/cli/exit_status.h"
#include "host/cli/progress_meter.h"
#include "host/cli/recording_streams.h"
#include "host/lib/echo_scene_builder.h"
#include "host/lib/stream_driver.h"

namespace {

// Frames of each signal kept for the lag estimate.
constexpr size_t kLagFrames = size_t{1} << 15;
// The largest interleaved block read at once, and the longest known response.
constexpr double kMaxBlockBytes = double{1 << 30};
// 16,777,216 taps, which as doubles take 128 MiB.
constexpr sf_count_t kMaxTruthFrames = sf_count_t{1} << 24;
constexpr int kMinSampleRate = 100;

// Reads channel 0 of the file as doubles, one tap a frame. The length has to be known and in range
// before anything is allocated, so a file reporting zero or negative frames is refused by the same
// test as one that is too long.
bool readTruth(const std::string& path, std::vector<double>* truth, std::string* error) {
    auto file = SoundFile::openForReading(path, error);
    if (!file) return false;
    const sf_count_t frames = file->info().frames;
    if (frames <= 0 || frames > kMaxTruthFrames) {
        *error = "--truth " + path + " holds " + std::to_string(static_cast<long long>(frames)) +
                 " frames; a response of 1 to " + std::to_string(kMaxTruthFrames) +
                 " taps is expected";
        return false;
    }
    truth->assign(static_cast<size_t>(frames), 0.0);
    const size_t got = file->readChannel(0, SampleChoice::Double, truth->data(), truth->size());
    // The header's frame count is only a promise; the response keeps the samples that were really
    // read.
    truth->resize(got);
    return true;
}

// The taps as a CSV text, written in pieces of a fixed size (a text of every tap at once would
// take about 25 bytes a tap).
bool writeTapsCsv(const std::vector<double>& taps, TemporaryOutput& output, std::string* error) {
    char piece[1 << 16];
    size_t used = static_cast<size_t>(std::snprintf(piece, sizeof piece, "index,tap\n"));
    for (size_t i = 0; i < taps.size(); ++i) {
        constexpr size_t kLongestLine = 48;  // an index and a %.17g number
        // The piece is written out before a line that might not fit, so snprintf never truncates.
        // The longest line is a 20-digit index, a comma, a 24-character number such as
        // -1.2345678901234567e-308 and the newline, 46 characters, or 47 with the terminating
        // null.
        if (used + kLongestLine > sizeof piece) {
            if (!output.writeAll(piece, used, error)) return false;
            used = 0;
        }
        used += static_cast<size_t>(
            std::snprintf(piece + used, sizeof piece - used, "%zu,%.17g\n", i, taps[i]));
    }
    // The remainder goes out here; with few taps this is the only write, and with none it holds
    // just the heading line.
    return output.writeAll(piece, used, error);
}

}  // namespace

// The sound file writes through the descriptor and may still have data to flush when it closes, so
// it goes first. Left to the members' own destruction, it would close after the descriptor was
// already gone.
RecordingStreams::~RecordingStreams() {
    errorFile_.reset();
    if (errorStreamFd_ >= 0) close(errorStreamFd_);
}

// Every early return drops the half-built object, whose destructor closes what had been opened by
// then. Apart from opening a FIFO or device named by --error, no output is touched here, so a
// refused command leaves no temporary behind.
std::unique_ptr<RecordingStreams> RecordingStreams::open(const RecordingOptions& options,
                                                         SampleChoice samples, int64_t blockLength,
                                                         int64_t tapCount, const char* lengthOption,
                                                         std::string* error) {
    std::unique_ptr<RecordingStreams> streams(new RecordingStreams());
    // Only the pointer is kept, as with lengthOption below: both must outlive this object, since
    // the later calls still read them.
    streams->options_ = &options;
    streams->samples_ = samples;
    streams->lengthOption_ = lengthOption;
    streams->blockLength_ = blockLength;
    streams->tapCount_ = tapCount;
    streams->source_ = SoundFile::openForReading(options.sourcePath, error);
    if (!streams->source_) return nullptr;
    streams->target_ = SoundFile::openForReading(options.targetPath, error);
    if (!streams->target_) return nullptr;
    const SoundFile& source = *streams->source_;
    const SoundFile& target = *streams->target_;
    if (source.info().samplerate != target.info().samplerate) {
        *error = "sample rates differ: " + source.path() + " is " +
                 std::to_string(source.info().samplerate) + " Hz, " + target.path() + " is " +
                 std::to_string(target.info().samplerate) + " Hz";
        return nullptr;
    }
    if (target.info().samplerate < kMinSampleRate) {
        // One ERLE window per second: a rate this low would make one per sample.
        *error = target.path() + " has a sample rate of " +
                 std::to_string(target.info().samplerate) + " Hz; recordings of " +
                 std::to_string(kMinSampleRate) + " Hz or more are taken";
        return nullptr;
    }
    for (const auto& [file, channel, option] :
         {std::tuple<const SoundFile*, int, const char*>{&source, options.sourceChannelIndex(),
                                                         "--source-channel"},
          {&target, options.targetChannelIndex(), "--target-channel"}}) {
        // The index counts from 0, so a stereo file has channels 0 and 1, and 2 is refused.
        if (channel >= file->info().channels) {
            *error = file->path() + " has " + std::to_string(file->info().channels) +
                     " channel(s); there is no channel " + std::to_string(channel) + " (" + option +
                     ", --channel)";
            return nullptr;
        }
        // Reckoned in double so that a huge block length cannot overflow, and with 8 bytes a
        // sample whatever the sample type. A stereo file at 67,108,864 frames a block comes to
        // exactly 1 GiB and still passes; one frame more is refused.
        const double bytes = static_cast<double>(blockLength) * file->info().channels *
                             static_cast<double>(sizeof(double));
        if (bytes > kMaxBlockBytes) {
            *error = "a block of " + std::to_string(blockLength) + " frames of " + file->path() +
                     " (" + std::to_string(file->info().channels) + " channels) would take " +
                     std::to_string(bytes / (1 << 20)) + " MiB; use a smaller " + lengthOption;
            return nullptr;
        }
    }
    if (!options.truthPath.empty() && !readTruth(options.truthPath, &streams->truth_, error)) {
        return nullptr;
    }

    // A FIFO or a device under --error is written into as it stands.
    if (isStreamOutput(options.errorPath)) {
        // Opened this early because the choice of format below has to probe whether it can seek.
        // The descriptor belongs to the object from here on, so a later refusal closes it too.
        streams->errorStreamFd_ = openStreamOutput({"--error", options.errorPath}, error);
        if (streams->errorStreamFd_ < 0) return nullptr;
    }

    // The error's file format: the major format its name or --error-format gives (the
    // target's without an extension, or on standard output), the subtype chosen or the
    // target's. A FIFO or a device under the name takes AU unless --error-format says.
    const bool namedStream = streams->errorStreamFd_ >= 0;
    // For a regular file the name alone decides here; for standard output, a FIFO or a device it
    // is --error-format, which may be empty.
    const std::string extension = options.errorToStdout() || namedStream
                                      ? options.errorFormat
                                      : lowerExtension(options.errorPath);
    int major = extension.empty() ? (target.info().format & SF_FORMAT_TYPEMASK)
                                  : majorFormatForExtension(extension);
    if (namedStream && extension.empty()) {
        major = SF_FORMAT_AU;
        if (const std::string named = lowerExtension(options.errorPath);
            !named.empty() && named != "au") {
            std::fprintf(stderr, "note: %s is not a regular file; the error goes into it as AU\n",
                         options.errorPath.c_str());
        }
    }
    // A pipe cannot take a header that is written last: without a format asked for, the stream
    // goes as AU, whose header may leave the length open.
    const int streamFd = namedStream ? streams->errorStreamFd_ : STDOUT_FILENO;
    // Seeking by 0 from the current position moves nothing and fails on a pipe, which makes it a
    // harmless probe. Standard output redirected into a regular file can seek and keeps the format
    // chosen above.
    if ((options.errorToStdout() || namedStream) && lseek(streamFd, 0, SEEK_CUR) < 0 &&
        !writesIntoPipe(major)) {
        if (!options.errorFormat.empty()) {
            *error = "--error-format " + options.errorFormat + " cannot go into " +
                     options.errorPath + " (it cannot seek, and its header is written last); " +
                     "into a pipe: " + pipeSoundExtensions();
            return nullptr;
        }
        // Only reached without --error-format, so the extension is empty and no subtype tied to
        // another format is carried over to AU.
        major = SF_FORMAT_AU;
        std::fprintf(stderr, "note: standard output is a pipe; the error goes to it as AU\n");
    }
    int subtype = options.errorSubtype.empty() ? (target.info().format & SF_FORMAT_SUBMASK)
                                               : subtypeNamed(options.errorSubtype);
    const int fixed = fixedSubtypeForExtension(extension);
    // An extension that implies its own encoding wins over both --error-subtype and the target's
    // subtype.
    if (fixed != 0) subtype = fixed;
    SF_INFO check{};
    check.samplerate = target.info().samplerate;
    check.channels = 1;
    check.format = major | subtype;
    // The target's own encoding where the error's format takes it; where it does not (a Vorbis
    // or Opus target, a float or GSM 6.10 target into FLAC), rather than a refusal, 24-bit
    // samples for a target of more than 16 bits, 16-bit samples for the others.
    if (options.errorSubtype.empty() && fixed == 0 && !sf_format_check(&check)) {
        // Reached only when neither the user nor the extension settled the subtype. A float WAV
        // target with a FLAC error gets 24-bit samples, for instance, and a Vorbis target gets
        // 16-bit ones.
        const int targetSubtype = target.info().format & SF_FORMAT_SUBMASK;
        const bool wide = targetSubtype == SF_FORMAT_PCM_24 || targetSubtype == SF_FORMAT_PCM_32 ||
                          targetSubtype == SF_FORMAT_FLOAT || targetSubtype == SF_FORMAT_DOUBLE;
        // Every format the error is written in that takes 16-bit samples takes 24-bit ones.
        const int fallback = wide ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16;
        check.format = major | fallback;
        if (sf_format_check(&check)) {
            std::fprintf(stderr,
                         "note: %s cannot hold the target's encoding (%s); the error is written "
                         "as %d-bit samples (--error-subtype chooses another)\n",
                         describeFormat(major).c_str(),
                         describeFormat(target.info().format).c_str(),
                         fallback == SF_FORMAT_PCM_24 ? 24 : 16);
        }
    }
    // Stored before the last check so that the message can name the combination that was refused.
    // That check catches a --error-subtype the format does not take, and a fallback that did not
    // fit either.
    streams->errorFormat_ = check.format;
    if (!sf_format_check(&check)) {
        *error = "cannot write the error as " + describeFormat(streams->errorFormat_) +
                 "; choose another --error-subtype (pcm16, pcm24, float, double)";
        return nullptr;
    }
    // Length and memory are settled here, before createOutputs() makes a temporary, so neither can
    // fail a run after hours of filtering.
    if (!streams->checkErrorLength(error)) return nullptr;
    if (!streams->reserveBlocks(error)) return nullptr;
    return streams;
}

std::string RecordingStreams::errorName() const {
    return options_->errorToStdout() ? "--error - (standard output)"
                                     : "--error " + options_->errorPath;
}

bool RecordingStreams::checkErrorLength(std::string* error) {
    // The error is as long as the target, or its whole blocks with --tail drop.
    int64_t frames = target_->knownFrames();
    // A target of 10,000 frames in blocks of 4,096 leaves a remainder of 1,808, so the error will
    // have 8,192 frames.
    if (options_->tail == "drop") frames -= frames % blockLength_;
    errorFrames_ = frames;
    // The capacity is kept in the object because stream() holds a target of unknown length to it.
    // Such a target has 0 frames here and passes this test.
    errorFramesHeld_ = framesFormatHolds(formatForLength(errorFormat_, frames));
    if (errorFramesHeld_ == 0 || frames <= errorFramesHeld_) return true;
    *error = errorName() + " cannot hold the error: " + std::to_string(frames) + " frames of " +
             describeFormat(errorFormat_) + ", and " + formatCapacity(errorFormat_) +
             "; write .wav (RF64 past 4 GiB), .w64 or .caf";
    return false;
}

std::string RecordingStreams::blocksMemoryMessage() const {
    const auto n = static_cast<double>(blockLength_);
    const bool doubles = samples_ == SampleChoice::Double || samples_ == SampleChoice::Play;
    // Bytes for each frame of the block: three blocks in the sample type, a double for each
    // channel of both recordings, and three more doubles when the type is not f64. With a 4-byte
    // type and two stereo files that is 12 + 8 * 7 = 68 bytes, so 65,536 frames are reported as 4
    // MiB.
    const double perFrame =
        3.0 * static_cast<double>(sampleType(samples_).bytes) +
        static_cast<double>(sizeof(double)) *
            (source_->info().channels + target_->info().channels + (doubles ? 0 : 3));
    char size[32];
    std::snprintf(size, sizeof size, "%.0f", n * perFrame / (1 << 20));
    return "not enough memory for blocks of " + std::to_string(blockLength_) + " samples (" + size +
           " MiB for the recordings' and the error's blocks); use a smaller " + lengthOption_;
}

// Does the allocating up front, so that running out of memory shows as a message about the block
// size and not as an exception in the middle of the run.
bool RecordingStreams::reserveBlocks(std::string* error) {
    const auto n = static_cast<size_t>(blockLength_);
    const size_t bytes = n * sampleType(samples_).bytes;
    // Rounded up to whole doubles: five samples of 4 bytes are 20 bytes and take three doubles.
    const size_t words = (bytes + sizeof(double) - 1) / sizeof(double);
    const bool doubles = samples_ == SampleChoice::Double || samples_ == SampleChoice::Play;
    const int rate = sampleRate();
    // A recording on a pipe has no length known before its end: its windows grow as it comes.
    const int64_t expected = target_->knownFrames();
    try {
        sourceBlock_.assign(words, 0.0);
        targetBlock_.assign(words, 0.0);
        errorBlock_.assign(words, 0.0);
        // Left empty for f64 types, whose blocks the meter reads directly; stream() must choose
        // its pointers by the same test.
        targetValues_.assign(doubles ? 0 : n, 0.0);
        errorValues_.assign(doubles ? 0 : n, 0.0);
        source_->reserveFrames(n);
        target_->reserveFrames(n);
        // The window is one second long: as many samples as the sample rate.
        measures_ = std::make_unique<StreamMeasures>(static_cast<size_t>(rate));
        StreamMeasures& m = *measures_;
        // Starts as zeros, which is what --taps receives if no whole block is ever completed.
        if (wantsTaps()) m.lastWholeTaps.assign(static_cast<size_t>(tapCount_), 0.0);
        m.sourceKept.reserve(kLagFrames);
        m.targetKept.reserve(kLagFrames);
        m.erle.reserveFor(static_cast<size_t>(std::max<int64_t>(expected, 0)));
        // One entry a second, with room for a partial last second: 100,000 frames at 48,000 Hz
        // reserve 2 + 2 = 4 entries.
        m.misalignment.reserve(static_cast<size_t>(expected / rate + 2));
    } catch (const std::bad_alloc&) {
        *error = blocksMemoryMessage();
        return false;
    }
    return true;
}

std::string RecordingStreams::describeError() const {
    return (options_->errorToStdout() ? std::string("standard output") : options_->errorPath) +
           " (" + errorFormatName() + ")";
}

std::string RecordingStreams::errorFormatName() const {
    return describeFormatForLength(errorFormat_, errorFrames_);
}

bool RecordingStreams::createOutputs(const std::vector<NamedPath>& extraOutputs,
                                     std::string* error) {
    const RecordingOptions& options = *options_;
    for (const auto& [path, option, temp] :
         {std::tuple<const std::string*, const char*, std::unique_ptr<TemporaryOutput>*>{
              errorIsStream() ? nullptr : &options.errorPath, "--error", &errorTemp_},
          {options.tapsPath.empty() ? nullptr : &options.tapsPath, "--taps", &tapsTemp_}}) {
        // A null path means the output is not wanted or is written directly. Its temporary then
        // stays null, which completeOutputs() and commitOutputs() test for.
        if (path == nullptr) continue;
        *temp = TemporaryOutput::create({option, *path}, error);
        if (!*temp) return false;
    }
    for (const NamedPath& output : extraOutputs) {
        // Pushed in the order given, so that extraOutput(i) answers for extraOutputs[i].
        extraTemps_.push_back(TemporaryOutput::create(output, error));
        if (!extraTemps_.back()) return false;
    }
    installStopHandlers();
    // Exactly one of the three applies: errorTemp_ was made above just when the error goes neither
    // to standard output nor to a FIFO or device.
    const int fd = options.errorToStdout() ? STDOUT_FILENO
                   : errorStreamFd_ >= 0   ? errorStreamFd_
                                           : errorTemp_->fd();
    // The sound file gets the path the user gave as its name, while the samples go into the
    // descriptor, for a regular file that of the temporary.
    errorFile_ =
        SoundFile::openForWriting(options.errorToStdout() ? "standard output" : options.errorPath,
                                  fd, errorFormat_, sampleRate(), errorFrames_, error);
    if (!errorFile_) return false;
    try {
        // The write buffer can only be reserved once the file exists; doing it here keeps the
        // block loop free of allocation.
        errorFile_->reserveFrames(static_cast<size_t>(blockLength_));
    } catch (const std::bad_alloc&) {
        *error = blocksMemoryMessage();
        return false;
    }
    return true;
}

// Each round reads a block of both recordings, filters it, measures it, writes the error and only
// then counts it. A stop signal also ends the loop with true, so the caller has to ask
// stoppedStatus() before treating the outputs as complete.
bool RecordingStreams::stream(BlockFilter& filter, const char* label, std::string* error) {
    const RecordingOptions& options = *options_;
    const SampleChoice samples = samples_;
    const auto n = static_cast<size_t>(blockLength_);
    const qbhost::SampleFormat& format = sampleType(samples);
    double* sourceBlock = sourceBlock_.data();
    double* targetBlock = targetBlock_.data();
    double* errorBlock = errorBlock_.data();
    // The blocks as doubles for the meter: f64 blocks as they are, other types converted.
    const bool doubles = samples == SampleChoice::Double || samples == SampleChoice::Play;
    const double* targetMeasured = doubles ? targetBlock : targetValues_.data();
    const double* errorMeasured = doubles ? errorBlock : errorValues_.data();
    const int rate = sampleRate();
    StreamMeasures& m = *measures_;
    const bool wantTaps = wantsTaps();
    const auto tapCount = static_cast<size_t>(tapCount_);
    // A recording on a pipe has no length known before its end: no progress is shown then.
    const int64_t expected = target_->knownFrames();
    ProgressMeter progress(label, static_cast<double>(expected), !options.quiet && expected > 0);
    std::optional<double> lastWholeMisalignment;
    for (;;) {
        if (stopSignal() != 0) break;
        // The target is read first because it decides whether there is another block at all.
        const size_t got =
            target_->readChannel(options.targetChannelIndex(), samples, targetBlock, n);
        if (got == 0) break;
        // The partial block is left before the source is read or the filter run, so it shows in no
        // count but dropped.
        if (got < n && options.tail == "drop") {
            m.dropped = got;
            break;
        }
        // A source that ends before the target does not end the loop; sourceFrames simply falls
        // behind frames, which lets the caller notice it.
        m.sourceFrames +=
            source_->readChannel(options.sourceChannelIndex(), samples, sourceBlock, n);
        // Both signals are pushed together and therefore stay equally long and aligned. Collecting
        // stops at 32,768 frames, the capacity reserved in reserveBlocks(), so the vectors do not
        // reallocate.
        for (size_t k = 0; k < got && m.targetKept.size() < kLagFrames; ++k) {
            m.sourceKept.push_back(qbhost::loadSample(format, sourceBlock, k));
            m.targetKept.push_back(qbhost::loadSample(format, targetBlock, k));
        }
        // blocks is raised only after the block has been written, hence the + 1 for a number that
        // counts from 1.
        if (!filter.process(sourceBlock, targetBlock, errorBlock, m.blocks + 1, error)) {
            return false;
        }
        // Only the samples that came from the target are converted, so in a partial last block
        // what lies beyond them is neither measured nor written.
        for (size_t k = 0; !doubles && k < got; ++k) {
            targetValues_[k] = qbhost::loadSample(format, targetBlock, k);
            errorValues_[k] = qbhost::loadSample(format, errorBlock, k);
        }
        m.erle.add(targetMeasured, errorMeasured, got);
        // A length not known before the end is held to what the error's format holds.
        if (errorFramesHeld_ > 0 && static_cast<int64_t>(m.frames + got) > errorFramesHeld_) {
            *error = errorName() + " cannot hold the error: it outgrew " +
                     describeFormat(errorFormat_) + " after " + std::to_string(m.frames) +
                     " frames, and " + formatCapacity(errorFormat_) +
                     "; write .wav (RF64 past 4 GiB), .w64 or .caf";
            return false;
        }
        // frames is raised after this write, so it counts just the frames the error's file has
        // accepted.
        if (!errorFile_->write(samples, errorBlock, got, error)) return false;
        ++m.blocks;
        m.frames += got;
        // A partial last block may still have moved the filter's taps, but they are not taken
        // over: the kept taps and the misalignment stay those of the last whole block.
        if (got == n) {
            ++m.wholeBlocks;
            if (wantTaps) std::copy_n(filter.taps(), tapCount, m.lastWholeTaps.begin());
            if (!truth_.empty()) {
                // The taps after the block that holds the end of each second.
                while ((m.misalignment.size() + 1) * static_cast<size_t>(rate) <= m.frames) {
                    // With blocks of 4,096 at 48,000 Hz the first entry comes after block 12, at
                    // 49,152 frames. A block of 100,000 frames spans two seconds and adds two
                    // equal entries, which is why this is a loop.
                    lastWholeMisalignment = qbhost::misalignmentDb(m.lastWholeTaps, truth_);
                    m.misalignment.push_back(lastWholeMisalignment);
                }
                // Measured again after every whole block, even when no second ended, so that the
                // entries filled in after the loop carry the latest value.
                lastWholeMisalignment = qbhost::misalignmentDb(m.lastWholeTaps, truth_);
            }
        }
        progress.update(static_cast<double>(m.frames));
        // A short read means the target has ended, so no further read is tried.
        if (got < n) break;
    }
    progress.finish();
    // Fills up to one misalignment entry for each ERLE window, so that the two can be reported
    // side by side. Seconds that ended in a partial block get the last whole block's value, or an
    // empty one if there was no whole block.
    while (!truth_.empty() && m.misalignment.size() < m.erle.windows().size()) {
        m.misalignment.push_back(lastWholeMisalignment);
    }
    return true;
}

int RecordingStreams::stoppedStatus() const {
    const int signal = stopSignal();
    if (signal == 0) return 0;
    // Printed at each call that finds a signal, so one call a run is enough.
    std::fprintf(stderr, "error: stopped by %s; no output was written\n",
                 signalName(signal).c_str());
    return exitStatusForSignal(signal);
}

bool RecordingStreams::completeOutputs(std::string* error) {
    // Closing comes first because some formats complete their header only then; a failure here
    // means the error's file is not whole, and the taps are not written.
    if (!errorFile_->close(error)) return false;
    if (!tapsTemp_) return true;
    const std::vector<double>& taps = measures_->lastWholeTaps;
    // The taps path's extension picks the form: csv gives text, and any other name gets a WAV of
    // doubles with one frame a tap.
    if (lowerExtension(options_->tapsPath) == "csv") return writeTapsCsv(taps, *tapsTemp_, error);
    auto tapsFile = SoundFile::openForWriting(options_->tapsPath, tapsTemp_->fd(),
                                              SF_FORMAT_WAV | SF_FORMAT_DOUBLE, sampleRate(),
                                              static_cast<int64_t>(taps.size()), error);
    // The chain stops at the first failure, and its null test keeps a file that could not be
    // opened from being used.
    return tapsFile && tapsFile->writeDoubles(taps.data(), taps.size(), error) &&
           tapsFile->close(error);
}

bool RecordingStreams::commitOutputs(std::string* error) {
    // Looked at once, before the first commit and not between commits, so a late signal does not
    // leave some outputs in place and others not.
    if (stopSignal() != 0) {
        *error = "stopped by a signal; no output was written";
        return false;
    }
    // The first two may be null: the error when it was written directly, the taps without --taps.
    std::vector<TemporaryOutput*> temps = {errorTemp_.get(), tapsTemp_.get()};
    for (const auto& temp : extraTemps_) temps.push_back(temp.get());
    // The streams first: what they got cannot be taken back, and one that fails then leaves
    // every regular output as it was.
    for (const bool streams : {true, false}) {
        for (TemporaryOutput* temp : temps) {
            if (temp != nullptr && temp->isStream() == streams && !temp->commit(error)) {
                return false;
            }
        }
    }
    return true;
}

// Needs a successful createOutputs(). It still works after completeOutputs(), which closes the
// error's file but keeps the object.
size_t RecordingStreams::clippedSamples() const {
    return errorFile_->clippedSamples();
}
