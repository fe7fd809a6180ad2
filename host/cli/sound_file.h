#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/cli/sample_types.h"

// A sound file opened through libsndfile, read or written one block at a time in one of the
// run's sample types (see sample_types.cpp for the scale of each).
class SoundFile {
  public:
    // Null and a one-line reason in *error when the file cannot be opened, or when its header
    // claims more frames than the file can hold. "-" reads standard input (named "standard
    // input" in messages), in any format libsndfile reads from a pipe.
    static std::unique_ptr<SoundFile> openForReading(const std::string& path, std::string* error);
    // A mono file of the given major format and subtype, written to the open descriptor `fd`
    // (the run's temporary file, or standard output), which stays the caller's; `path` names it
    // in messages. `frames` is the length to be written (0: not known before the end): a WAV
    // file that may not fit in WAV's 32-bit sizes is written as RF64, which libsndfile turns
    // into a plain WAV when it ends within them (see formatForLength).
    static std::unique_ptr<SoundFile> openForWriting(const std::string& path, int fd, int format,
                                                     int sampleRate, int64_t frames,
                                                     std::string* error);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    const SF_INFO& info() const { return info_; }
    const std::string& path() const { return path_; }
    // The frames the header promises, when it can be believed: 0 for a stream (a pipe), whose
    // header may give any length. A regular file's count is believed even where its encoding
    // cannot seek (GSM 6.10, G.721), once it is within what the file's size can hold.
    int64_t knownFrames() const { return lengthKnown_ ? info_.frames : 0; }

    // Room for blocks of `frames` frames, so that reading and writing them allocates nothing;
    // throws std::bad_alloc when there is not enough memory.
    void reserveFrames(size_t frames);
    // Reads up to `frames` frames and stores one channel of them in `block` as elements of the
    // chosen type, zero-padding the rest of the block; returns the frames read.
    size_t readChannel(int channel, SampleChoice choice, void* block, size_t frames);
    // Writes `frames` elements of the chosen type from `block`; false and the system's reason
    // in *error when the file took fewer.
    bool write(SampleChoice choice, const void* block, size_t frames, std::string* error);
    // Writes f64 frames as they stand.
    bool writeDoubles(const double* values, size_t frames, std::string* error);
    // Finishes the file (its header); false and the reason in *error.
    bool close(std::string* error);
    // Samples written beyond full scale into an integer subtype, which holds them at full scale.
    size_t clippedSamples() const { return clipped_; }

  private:
    SoundFile() = default;
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
    bool lengthKnown_ = false;
    std::string path_;
    std::vector<double> doubles_;  // the interleaved frames of one block
    bool clips_ = false;
    size_t clipped_ = 0;
};

// The libsndfile major format a file name's extension names ("wav", "flac", "ogg", ...), or 0
// (also for one this libsndfile cannot write).
int majorFormatForExtension(const std::string& extension);
// The encoding an extension fixes (Vorbis for "ogg", Opus for "opus"), or 0 when the subtype is
// chosen (--error-subtype, or the target's).
int fixedSubtypeForExtension(const std::string& extension);
// The extensions majorFormatForExtension knows, for messages ("wav, flac, ...").
std::string knownSoundExtensions();
std::vector<std::string> knownSoundExtensionList();
// Whether libsndfile writes the major format into a pipe (one whose header is not written
// last), and those extensions ("au, flac").
bool writesIntoPipe(int major);
std::string pipeSoundExtensions();
// The subtype --error-subtype names (pcm16, pcm24, float, double), or 0.
int subtypeNamed(const std::string& name);

// "WAV, 16-bit PCM" and the like.
std::string describeFormat(int format);
// The same for a file of `frames` frames (0: not known): "WAV (RF64 past 4 GiB), …" for a WAV
// file written as RF64.
std::string describeFormatForLength(int format, int64_t frames);

// What a mono file of `frames` frames (0: a length not known before the end) is written as: a
// WAV file that may not fit in WAV's 32-bit sizes as RF64, which libsndfile writes as a plain
// WAV while it fits; every other format as it is.
int formatForLength(int format, int64_t frames);
// The most frames a mono file of the format holds (its sizes' widths), or 0 for a format that
// holds any length.
int64_t framesFormatHolds(int format);
// "AIFF holds at most 4294967295 bytes (32-bit chunk sizes)", for messages.
std::string formatCapacity(int format);
