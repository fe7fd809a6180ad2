/*
 * Turns a folder or list of sound files into mono voices at one sample rate. Each file passes
 * through a chain of checks, from header limits to the sample values, and the first one it fails
 * adds a line to the skipped list while loading goes on with the next file. Voices that pass are
 * resampled last, so the limits apply to the file's own rate and length.
 */
#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "host/cli/sound_file.h"
#include "host/cli/voice_samples.h"

namespace {

// Both ends of the rate range are accepted.
constexpr int kMinRate = 4000;
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 64;
constexpr sf_count_t kMaxSeconds = 600;

}  // namespace

// Equal rates return the input untouched, without the filter. Otherwise silence is appended to
// push the last samples out of the filter, and the delay is cut from the front of the output.
std::vector<double> resample(const std::vector<double>& in, int from, int to) {
    if (from == to || in.empty()) return in;
    int err = 0;
    SpeexResamplerState* resampler = speex_resampler_init(1, static_cast<spx_uint32_t>(from),
                                                          static_cast<spx_uint32_t>(to), 8, &err);
    if (resampler == nullptr) return {};
    std::vector<float> input(in.begin(), in.end());
    // The resampler's own delay is flushed with trailing silence.
    input.resize(input.size() + static_cast<size_t>(speex_resampler_get_input_latency(resampler)),
                 0.0f);
    // Room for the scaled length, with 16 samples to spare for the rounding down: 480 input
    // samples from 48000 to 16000 Hz give 160 + 16.
    std::vector<float> output(input.size() * static_cast<size_t>(to) / static_cast<size_t>(from) +
                              16);
    auto inLength = static_cast<spx_uint32_t>(input.size());
    auto outLength = static_cast<spx_uint32_t>(output.size());
    speex_resampler_process_float(resampler, 0, input.data(), &inLength, output.data(), &outLength);
    // Counted in output samples, and read before the state is destroyed.
    const auto skip = static_cast<size_t>(speex_resampler_get_output_latency(resampler));
    speex_resampler_destroy(resampler);
    std::vector<double> out;
    // The start is capped at the output length, so a very short output yields an empty result.
    for (size_t i = std::min(skip, static_cast<size_t>(outLength)); i < outLength; ++i) {
        out.push_back(output[i]);
    }
    return out;
}

// The extension match is case-sensitive, so "a.WAV" is left out. Directory order is unspecified;
// sorting makes the voice order repeatable.
std::vector<std::filesystem::path> soundFilesIn(const std::string& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".wav") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

VoiceSamples loadVoiceSamples(const std::string& folder, int sampleRate) {
    std::vector<std::filesystem::path> paths = soundFilesIn(folder);
    std::erase_if(paths, [](const std::filesystem::path& path) { return path.stem() == "Noise"; });
    return loadVoiceFiles(paths, sampleRate);
}

// A voice and its name are appended together at the end, so equal indexes in the two lists belong
// together.
VoiceSamples loadVoiceFiles(const std::vector<std::filesystem::path>& paths, int sampleRate) {
    VoiceSamples samples;
    for (const auto& path : paths) {
        std::string error;
        // A FIFO, a device or a file that is no sound file is named and left out.
        auto file = SoundFile::openForReading(path.string(), &error);
        if (!file) {
            samples.skipped.push_back(error);
            continue;
        }
        const SF_INFO& info = file->info();
        if (info.samplerate < kMinRate || info.samplerate > kMaxRate) {
            samples.skipped.push_back(
                path.string() + ": sample rate " + std::to_string(info.samplerate) + " Hz (" +
                std::to_string(kMinRate) + " to " + std::to_string(kMaxRate) + " Hz taken)");
            continue;
        }
        // The length limit scales with the rate: at 48000 Hz it is 600 * 48000 = 28800000 frames.
        if (info.channels > kMaxChannels || info.frames > kMaxSeconds * info.samplerate) {
            samples.skipped.push_back(path.string() + ": " + std::to_string(info.channels) +
                                      " channel(s), " + std::to_string(info.frames) +
                                      " frames (up to " + std::to_string(kMaxChannels) +
                                      " channels and " + std::to_string(kMaxSeconds) + " s taken)");
            continue;
        }
        std::vector<double> voice;
        std::vector<double> block(4096);
        for (;;) {
            // Only the first channel is used. A short read marks the end, so a file of exactly
            // 8192 frames takes a third, empty read.
            const size_t got =
                file->readChannel(0, SampleChoice::Double, block.data(), block.size());
            voice.insert(voice.end(), block.begin(),
                         block.begin() + static_cast<std::ptrdiff_t>(got));
            if (got < block.size()) break;
        }
        // One NaN or infinity would make the scene's every second unmeasurable.
        if (!std::all_of(voice.begin(), voice.end(), [](double x) { return std::isfinite(x); })) {
            samples.skipped.push_back(path.string() +
                                      ": holds samples that are not finite numbers");
            continue;
        }
        voice = resample(voice, file->info().samplerate, sampleRate);
        if (voice.empty()) {
            samples.skipped.push_back(path.string() + ": holds no samples");
            continue;
        }
        samples.voices.push_back(std::move(voice));
        samples.names.push_back(path.stem().string());
    }
    return samples;
}
