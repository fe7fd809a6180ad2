#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The files a daemon run plays and records, and how its recording is lined up with what was
// played.

// A 32-bit float WAV of two channels (left FL, right FR); false when it cannot be written.
bool writeStereoFloat(const std::string& path, const std::vector<float>& left,
                      const std::vector<float>& right, int rate);

struct StereoRecording {
    std::vector<float> left, right;
    int rate = 0;
};
// False when the file cannot be read or is not two channels.
bool readStereo(const std::string& path, StereoRecording* recording);

// Where `needle` sits inside `haystack`: the lag of the cross-correlation's peak, and the
// normalised correlation there (1 for an exact copy).
struct Alignment {
    size_t lag = 0;
    double correlation = 0.0;
};
Alignment align(const std::vector<float>& haystack, const std::vector<float>& needle);
