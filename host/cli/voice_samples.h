#pragma once

#include <string>
#include <vector>

// The recorded voices the speech scene plays: the voice files of a folder (every .wav except
// the noise test file), in name order, resampled to the scene's rate.
// A file whose rate, channel count or length lies outside what a voice recording needs is
// skipped before anything is allocated for it, and named in `skipped` with the reason.
struct VoiceSamples {
    std::vector<std::vector<double>> voices;
    std::vector<std::string> names;
    std::vector<std::string> skipped;
};

VoiceSamples loadVoiceSamples(const std::string& folder, int sampleRate);
