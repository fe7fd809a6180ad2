#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The recorded voices the speech scene plays: the voice files of a folder (every .wav except
// the noise test file), in name order, resampled to the scene's rate.
// A file whose rate, channel count or length lies outside what a voice recording needs is
// skipped before anything is allocated for it; so is one that is not a regular file (a FIFO, a
// device) or no sound file, and one that holds no samples or samples that are not finite. Each
// is named in `skipped` with the reason.
struct VoiceSamples {
    std::vector<std::vector<double>> voices;
    std::vector<std::string> names;
    std::vector<std::string> skipped;
};

VoiceSamples loadVoiceSamples(const std::string& folder, int sampleRate);

// The same for the given files, in the given order.
VoiceSamples loadVoiceFiles(const std::vector<std::filesystem::path>& paths, int sampleRate);

// The .wav files of a folder in name order (none when it cannot be read).
std::vector<std::filesystem::path> soundFilesIn(const std::string& folder);

// The signal resampled from one rate to another (Speex DSP's resampler, its delay removed);
// empty when the resampler cannot be made.
std::vector<double> resample(const std::vector<double>& in, int from, int to);
