/*
 * Moves sound samples between test vectors and files on disk. Writing and the integer read call
 * libsndfile directly, each opening, transferring and closing its own handle within one function.
 * The double and float reads, and the frame count, go through SoundFile instead, with readChannel
 * collecting one channel per call into a vector. Another function patches a FLAC header in place
 * without libsndfile. Failures surface as an exception, a false or a -1, depending on the
 * function.
 */
#include <sndfile.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "host/cli/sound_file.h"
#include "tests/support/test_sound_files.h"

namespace {

// One channel of a file through the program's reader, in blocks, as elements of `choice`; false
// when the file cannot be opened. `info` gets the file's header.
template <typename T>
bool readChannel(const std::string& path, int channel, SampleChoice choice, std::vector<T>* out,
                 SF_INFO* info) {
    std::string error;
    const auto file = SoundFile::openForReading(path, &error);
    if (!file) return false;
    if (info != nullptr) *info = file->info();
    out->clear();
    constexpr size_t kBlock = 4096;
    std::vector<T> block(kBlock);
    for (;;) {
        const size_t got = file->readChannel(channel, choice, block.data(), kBlock);
        out->insert(out->end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
        // A short block marks the end. With 5000 frames the reads give 4096 and 904; with 8192
        // they give 4096, 4096 and a final 0.
        if (got < kBlock) return true;
    }
}

}  // namespace

void writeSound(const std::string& path, const TestSound& sound) {
    SF_INFO info{};
    info.samplerate = sound.sampleRate;
    info.channels = sound.channels;
    info.format = sound.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) throw std::runtime_error("cannot write " + path);
    // Without this, integers going to a floating-point file keep their raw size; with it, full
    // scale maps to 1.0, so a sample of 2^30 is stored as 0.5.
    sf_command(file, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
    const auto frames = static_cast<sf_count_t>(sound.frames());
    const sf_count_t written = sf_writef_int(file, sound.samples.data(), frames);
    // The error text has to be taken before sf_close, which frees the handle it belongs to.
    const std::string problem = written == frames ? "" : sf_strerror(file);
    // Closing writes the header's sizes and the encoder's last bytes: a failure there is a short
    // file too.
    if (sf_close(file) != 0 || written != frames) {
        throw std::runtime_error("cannot write " + path + " whole: " + std::to_string(written) +
                                 " of " + std::to_string(frames) + " frames written" +
                                 (problem.empty() ? "" : " (" + problem + ")"));
    }
}

// libsndfile's integer reading (floats scaled to the file's peak, as it does), which the
// program's reader has no form of.
TestSound readSound(const std::string& path) {
    // For reading, libsndfile wants the format field zero on entry, except for raw files, and
    // fills the struct from the header.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) throw std::runtime_error("cannot read " + path);
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    TestSound sound;
    sound.sampleRate = info.samplerate;
    sound.channels = info.channels;
    sound.format = info.format;
    sound.samples.resize(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_int(file, sound.samples.data(), info.frames);
    // Closed before the count is checked, so the throw below leaves no open handle.
    sf_close(file);
    if (got != info.frames) {
        throw std::runtime_error("cannot read " + path + " whole: " + std::to_string(got) +
                                 " of the " + std::to_string(info.frames) +
                                 " frames its header gives");
    }
    return sound;
}

std::vector<double> readDoubles(const std::string& path) {
    std::vector<double> values;
    if (!readChannel(path, 0, SampleChoice::Double, &values, nullptr)) {
        throw std::runtime_error("cannot read " + path);
    }
    return values;
}

int64_t soundFrames(const std::string& path) {
    std::string error;
    const auto file = SoundFile::openForReading(path, &error);
    return file ? static_cast<int64_t>(file->info().frames) : -1;
}

bool writeFloats(const std::string& path, int sampleRate, int channels,
                 const std::vector<float>& frames) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    // Counts whole frames: 7 floats in 2 channels give 3 frames, and the last float is not
    // written. The channel count must not be zero.
    const auto count = static_cast<sf_count_t>(frames.size() / static_cast<size_t>(channels));
    const sf_count_t written = sf_writef_float(file, frames.data(), count);
    // The close comes first in the condition so that it runs even after a short write.
    return sf_close(file) == 0 && written == count;
}

bool readFloats(const std::string& path, FloatSound* sound) {
    SF_INFO info{};
    std::vector<float> first;
    if (!readChannel(path, 0, SampleChoice::Float, &first, &info)) return false;
    sound->sampleRate = info.samplerate;
    sound->channels.assign(1, std::move(first));
    // Each further channel opens the file again and reads it from the start. The channel count
    // comes from the header that the first read stored.
    for (int channel = 1; channel < info.channels; ++channel) {
        std::vector<float> values;
        if (!readChannel(path, channel, SampleChoice::Float, &values, nullptr)) return false;
        sound->channels.push_back(std::move(values));
    }
    // A file that ends early still reads without an error, so the length of the first channel is
    // compared with the header's count.
    return static_cast<sf_count_t>(sound->channels[0].size()) == info.frames;
}
void claimFlacFrames(const std::string& path, uint64_t frames) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // "fLaC", the block header, 10 bytes of block and frame sizes, then 64 bits of rate (20),
    // channels (3), bits per sample (5) and the count (36), big-endian.
    constexpr std::streamoff kCountWord = 18;
    unsigned char word[8];
    file.seekg(kCountWord);
    file.read(reinterpret_cast<char*>(word), sizeof word);
    uint64_t value = 0;
    for (unsigned char byte : word) value = value << 8 | byte;
    constexpr uint64_t kCountMask = (uint64_t{1} << 36) - 1;
    // The upper 28 bits, holding rate, channels and sample size, stay as they were; bits of the
    // new count above the 36th are dropped.
    value = (value & ~kCountMask) | (frames & kCountMask);
    // Stores the lowest byte last. The count's top four bits share word[3] with the low four bits
    // of the sample size.
    for (int i = 7; i >= 0; --i, value >>= 8) word[i] = static_cast<unsigned char>(value & 0xff);
    // A file stream has one position for reading and writing, and the read moved it 8 bytes on, so
    // it must go back.
    file.seekp(kCountWord);
    file.write(reinterpret_cast<const char*>(word), sizeof word);
}
