#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Sound files as the tests write and read them: every libsndfile call of the C++ tests is here.
// Files are read through the program's own reader (host/cli/sound_file.h), one channel at a
// time. The program writes nothing but its mono error file, so the tests' inputs (any channels,
// integer or float samples) are written here.

// A sound file as interleaved frames at full 32-bit integer scale.
struct TestSound {
    int sampleRate = 8000;
    int channels = 1;
    int format = 0;  // libsndfile major format | subtype
    std::vector<int32_t> samples;
    size_t frames() const { return samples.size() / static_cast<size_t>(channels); }
};

// Throws std::runtime_error when the file cannot be written or read.
void writeSound(const std::string& path, const TestSound& sound);
TestSound readSound(const std::string& path);
// The frames of a mono file (the first channel of any other) as f64.
std::vector<double> readDoubles(const std::string& path);
// The frames a file's header gives; -1 when it cannot be opened.
int64_t soundFrames(const std::string& path);

// Sets the 36-bit count of samples in a FLAC file's STREAMINFO to `frames`: a header that
// claims more than the file holds.
void claimFlacFrames(const std::string& path, uint64_t frames);

// A 32-bit float WAV of interleaved frames; false when it cannot be written whole.
bool writeFloats(const std::string& path, int sampleRate, int channels,
                 const std::vector<float>& frames);

// Every channel of a file as floats, with its rate.
struct FloatSound {
    int sampleRate = 0;
    std::vector<std::vector<float>> channels;
};
// False when the file cannot be read to its end.
bool readFloats(const std::string& path, FloatSound* sound);
