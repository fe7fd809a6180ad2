#pragma once

#include <string>
#include <vector>

// The recorded voices the speech scene plays: the voice files of a folder (every .wav except
// the noise test file), in name order, resampled to the scene's rate.
struct VoiceSamples {
    std::vector<std::vector<double>> voices;
    std::vector<std::string> names;
};

VoiceSamples loadVoiceSamples(const std::string& folder, int sampleRate);
