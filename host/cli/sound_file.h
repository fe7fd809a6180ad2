#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sample_types.h"

// A sound file opened through libsndfile, read or written one block at a time in one of the
// run's sample types (see sample_types.cpp for the scale of each).
class SoundFile {
  public:
    // Null and a one-line reason in *error when the file cannot be opened.
    static std::unique_ptr<SoundFile> openForReading(const std::string& path, std::string* error);
    // A mono file of the given major format and subtype.
    static std::unique_ptr<SoundFile> openForWriting(const std::string& path, int format,
                                                     int sampleRate, std::string* error);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    const SF_INFO& info() const { return info_; }
    const std::string& path() const { return path_; }

    // Reads up to `frames` frames and stores one channel of them in `block` as elements of the
    // chosen type, zero-padding the rest of the block; returns the frames read.
    size_t readChannel(int channel, SampleChoice choice, void* block, size_t frames);
    // Writes `frames` elements of the chosen type from `block`; false when the file took fewer.
    bool write(SampleChoice choice, const void* block, size_t frames);
    // Writes f64 frames as they stand.
    bool writeDoubles(const double* values, size_t frames);

  private:
    SoundFile() = default;
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
    std::string path_;
    std::vector<double> doubles_;  // the interleaved frames of one block
};

// "WAV, 16-bit PCM" and the like.
std::string describeFormat(int format);
