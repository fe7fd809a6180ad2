#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/cli/sound_file.h"

namespace {

template <typename T>
void ensureSize(std::vector<T>& buffer, size_t size) {
    if (buffer.size() < size) buffer.resize(size);
}

// Containers that store the samples of a plain subtype as they are, each in its full width.
bool storesSamplesPlainly(int major) {
    switch (major) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
        case SF_FORMAT_W64:
        case SF_FORMAT_AIFF:
        case SF_FORMAT_AU:
        case SF_FORMAT_CAF:
        case SF_FORMAT_RAW:
        case SF_FORMAT_NIST:
        case SF_FORMAT_IRCAM:
            return true;
        default:
            return false;
    }
}

// The bytes one sample of an uncompressed format takes; 0 for a compressed one. The subtype alone
// does not say: FLAC reports the PCM subtype of its decoded samples, and ADPCM, GSM or G.72x
// subtypes in a WAV are compressed.
int uncompressedSampleBytes(int format) {
    if (!storesSamplesPlainly(format & SF_FORMAT_TYPEMASK)) return 0;
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
            return 1;
        case SF_FORMAT_PCM_16:
            return 2;
        case SF_FORMAT_PCM_24:
            return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return 4;
        case SF_FORMAT_DOUBLE:
            return 8;
        default:
            return 0;
    }
}

// The most frames a compressed stream holds per byte of its file. FLAC's densest frame (a
// constant subframe) takes about ten bytes for up to 65535 samples; no codec libsndfile reads
// comes near 65536 frames in a byte.
constexpr double kCompressedFramesPerByte = 65536.0;

// Empty when the frames the header of a file of `bytes` bytes claims fit in it, else why not:
// every size taken from the header (what is reserved for the run) rests on it.
std::string checkClaimedFrames(const SF_INFO& info, long long bytes) {
    if (info.frames <= 0 || info.channels <= 0) return "";
    const int width = uncompressedSampleBytes(info.format);
    const double most = width > 0 ? static_cast<double>(bytes) / (width * info.channels)
                                  : static_cast<double>(bytes) * kCompressedFramesPerByte;
    if (static_cast<double>(info.frames) <= most) return "";
    return "its header claims " + std::to_string(static_cast<long long>(info.frames)) +
           " frames, more than its " + std::to_string(bytes) + " bytes can hold";
}

}  // namespace

std::unique_ptr<SoundFile> SoundFile::openForReading(const std::string& path, std::string* error) {
    std::unique_ptr<SoundFile> sound(new SoundFile());
    int fd = STDIN_FILENO;
    if (path == "-") {
        // Asked for by name: standard input is read whatever it is (a pipe, most often).
        sound->path_ = "standard input";
        sound->file_ = sf_open_fd(fd, SFM_READ, &sound->info_, SF_FALSE);
    } else {
        // Opened without waiting (a FIFO has no writer to wait for) and read only when it is a
        // regular file, so that no device or FIFO put under the name can block or feed the
        // reader.
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
            return nullptr;
        }
        struct stat status {};
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            if (error) *error = "cannot read " + path + ": not a regular file";
            return nullptr;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        sound->path_ = path;
        sound->file_ = sf_open_fd(fd, SFM_READ, &sound->info_, SF_TRUE);
    }
    if (sound->file_ == nullptr) {
        if (error) *error = "cannot read " + sound->path_ + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    // A length is believed only where the file can hold it (a pipe's is never believed).
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        if (std::string problem = checkClaimedFrames(sound->info_, status.st_size);
            !problem.empty()) {
            if (error) *error = "cannot read " + sound->path_ + ": " + problem;
            return nullptr;
        }
        sound->lengthKnown_ = sound->info_.frames > 0;
    }
    return sound;
}

void SoundFile::reserveFrames(size_t frames) {
    ensureSize(doubles_, frames * static_cast<size_t>(std::max(info_.channels, 1)));
}

std::unique_ptr<SoundFile> SoundFile::openForWriting(const std::string& path, int fd, int requested,
                                                     int sampleRate, int64_t frames,
                                                     std::string* error) {
    const int format = formatForLength(requested, frames);
    std::unique_ptr<SoundFile> sound(new SoundFile());
    sound->path_ = path;
    sound->info_.samplerate = sampleRate;
    sound->info_.channels = 1;
    sound->info_.format = format;
    if (!sf_format_check(&sound->info_)) {
        if (error) *error = "cannot write " + path + " as " + describeFormat(format);
        return nullptr;
    }
    sound->file_ = sf_open_fd(fd, SFM_WRITE, &sound->info_, SF_FALSE);
    if (sound->file_ == nullptr) {
        if (error) *error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    // A WAV file grown into RF64 stays a plain WAV if it ends within 4 GiB.
    if (format != requested) {
        sf_command(sound->file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    }
    // An error beyond full scale is clipped rather than wrapped around, and counted.
    sf_command(sound->file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Integer samples hold a value beyond full scale at full scale; floats and the lossy codecs
    // (which take floats) keep it.
    const int subtype = format & SF_FORMAT_SUBMASK;
    sound->clips_ = subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8 ||
                    subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24 ||
                    subtype == SF_FORMAT_PCM_32;
    return sound;
}

SoundFile::~SoundFile() {
    if (file_ != nullptr) sf_close(file_);
}

bool SoundFile::close(std::string* error) {
    if (file_ == nullptr) return true;
    sf_write_sync(file_);
    const int status = sf_error(file_);
    std::string reason = status != SF_ERR_NO_ERROR ? sf_strerror(file_) : "";
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (reason.empty() && closed != 0) reason = sf_error_number(closed);
    if (reason.empty()) return true;
    *error = "cannot write " + path_ + ": " + reason;
    return false;
}

size_t SoundFile::readChannel(int channel, SampleChoice choice, void* block, size_t frames) {
    const auto channels = static_cast<size_t>(info_.channels);
    ensureSize(doubles_, frames * channels);
    const auto got = static_cast<size_t>(
        sf_readf_double(file_, doubles_.data(), static_cast<sf_count_t>(frames)));
    // Every file is read as floats in [-1, 1], which the type's table entry scales.
    const qbhost::SampleFormat& format = sampleType(choice);
    qbhost::storeSamples(format, doubles_.data() + static_cast<size_t>(channel), channels, got,
                         format.fileScale, block, frames);
    return got;
}

bool SoundFile::write(SampleChoice choice, const void* block, size_t frames, std::string* error) {
    if (choice == SampleChoice::Double || choice == SampleChoice::Play) {
        return writeDoubles(static_cast<const double*>(block), frames, error);
    }
    const qbhost::SampleFormat& format = sampleType(choice);
    ensureSize(doubles_, frames);
    for (size_t i = 0; i < frames; ++i) {
        doubles_[i] = qbhost::loadSample(format, block, i) / format.fileScale;
    }
    return writeDoubles(doubles_.data(), frames, error);
}

bool SoundFile::writeDoubles(const double* values, size_t frames, std::string* error) {
    if (clips_) {
        for (size_t i = 0; i < frames; ++i) clipped_ += (values[i] > 1.0 || values[i] < -1.0);
    }
    const auto count = static_cast<sf_count_t>(frames);
    errno = 0;
    if (sf_writef_double(file_, values, count) == count) return true;
    const int code = errno;
    std::string reason = sf_strerror(file_);
    if (code != 0) reason = std::strerror(code);
    *error = "cannot write " + path_ + ": " + reason;
    return false;
}

namespace {

struct Extension {
    const char* name;
    int format;
    // The encoding the format always has (the lossy codecs); 0: the subtype is chosen.
    int subtype;
    // libsndfile writes it into a pipe whole; the others it refuses there (their headers are
    // written last), or for FLAC writes a stream that decoders find broken at its end.
    bool intoPipe;
};

constexpr Extension kExtensions[] = {
    {"wav", SF_FORMAT_WAV, 0, false},
    {"flac", SF_FORMAT_FLAC, 0, false},
    {"aiff", SF_FORMAT_AIFF, 0, false},
    {"aif", SF_FORMAT_AIFF, 0, false},
    {"au", SF_FORMAT_AU, 0, true},
    {"caf", SF_FORMAT_CAF, 0, false},
    {"w64", SF_FORMAT_W64, 0, false},
    {"rf64", SF_FORMAT_RF64, 0, false},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, SF_FORMAT_VORBIS, false},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, SF_FORMAT_OPUS, false},
};

// Where libsndfile writes the format: the lossy codecs are optional parts of it.
bool writable(const Extension& known) {
    SF_INFO check{};
    check.samplerate = 48000;
    check.channels = 1;
    check.format = (known.format & SF_FORMAT_TYPEMASK) |
                   (known.subtype != 0 ? known.subtype : SF_FORMAT_PCM_16);
    return sf_format_check(&check) != 0;
}

}  // namespace

int majorFormatForExtension(const std::string& extension) {
    for (const Extension& known : kExtensions) {
        if (extension == known.name && writable(known)) return known.format & SF_FORMAT_TYPEMASK;
    }
    return 0;
}

int fixedSubtypeForExtension(const std::string& extension) {
    for (const Extension& known : kExtensions) {
        if (extension == known.name) return known.subtype;
    }
    return 0;
}

std::string knownSoundExtensions() {
    std::string names;
    for (const Extension& known : kExtensions) {
        if (!writable(known)) continue;
        if (!names.empty()) names += ", ";
        names += known.name;
    }
    return names;
}

std::vector<std::string> knownSoundExtensionList() {
    std::vector<std::string> names;
    for (const Extension& known : kExtensions) {
        if (writable(known)) names.emplace_back(known.name);
    }
    return names;
}

bool writesIntoPipe(int major) {
    for (const Extension& known : kExtensions) {
        if (known.format == major) return known.intoPipe;
    }
    return false;
}

std::string pipeSoundExtensions() {
    std::string names;
    for (const Extension& known : kExtensions) {
        if (!known.intoPipe) continue;
        if (!names.empty()) names += ", ";
        names += known.name;
    }
    return names;
}

int subtypeNamed(const std::string& name) {
    if (name == "pcm16") return SF_FORMAT_PCM_16;
    if (name == "pcm24") return SF_FORMAT_PCM_24;
    if (name == "float") return SF_FORMAT_FLOAT;
    if (name == "double") return SF_FORMAT_DOUBLE;
    return 0;
}

namespace {

// The formats whose sizes limit the length of a file; W64, RF64 and CAF have 64-bit sizes, AU
// leaves the length open past 2 GiB (libsndfile then reads to the end of the file), Ogg counts
// in 64-bit granule positions: those hold any length.
struct Capacity {
    int major;
    int64_t bytes;   // the whole file, header included; 0: no limit in bytes
    int64_t frames;  // 0: no limit in frames
    const char* why;
};
constexpr int64_t kLargest32BitSize = 0xFFFFFFFFLL;
constexpr Capacity kCapacities[] = {
    {SF_FORMAT_WAV, kLargest32BitSize, 0, "32-bit RIFF sizes"},
    {SF_FORMAT_WAVEX, kLargest32BitSize, 0, "32-bit RIFF sizes"},
    {SF_FORMAT_AIFF, kLargest32BitSize, 0, "32-bit chunk sizes"},
    {SF_FORMAT_FLAC, 0, (int64_t{1} << 36) - 1, "a 36-bit count of samples"},
};
// Room left in a file of limited size for the header libsndfile writes (its chunks take a few
// hundred bytes).
constexpr int64_t kHeaderRoom = int64_t{1} << 16;

const Capacity* capacityOf(int format) {
    for (const Capacity& capacity : kCapacities) {
        if (capacity.major == (format & SF_FORMAT_TYPEMASK)) return &capacity;
    }
    return nullptr;
}

}  // namespace

int64_t framesFormatHolds(int format) {
    const Capacity* capacity = capacityOf(format);
    if (capacity == nullptr) return 0;
    if (capacity->frames > 0) return capacity->frames;
    const int width = uncompressedSampleBytes(format);
    // A compressed encoding in a container of 32-bit sizes holds at least this much.
    return (capacity->bytes - kHeaderRoom) / std::max(width, 1);
}

std::string formatCapacity(int format) {
    const Capacity* capacity = capacityOf(format);
    if (capacity == nullptr) return "";
    SF_FORMAT_INFO major{};
    major.format = format & SF_FORMAT_TYPEMASK;
    const std::string name =
        sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major) == 0 ? major.name : "it";
    if (capacity->frames > 0) {
        return name + " holds at most " + std::to_string(capacity->frames) + " frames (" +
               capacity->why + ")";
    }
    return name + " holds at most " + std::to_string(capacity->bytes) + " bytes (" + capacity->why +
           ")";
}

int formatForLength(int format, int64_t frames) {
    const int major = format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) return format;
    if (frames > 0 && frames <= framesFormatHolds(format)) return format;
    // RF64 takes fewer encodings than WAV (not GSM 6.10 or G.721): such a WAV stays a WAV and
    // is stopped where its sizes end.
    SF_INFO rf64{};
    rf64.samplerate = 8000;
    rf64.channels = 1;
    rf64.format = SF_FORMAT_RF64 | (format & SF_FORMAT_SUBMASK);
    return sf_format_check(&rf64) ? rf64.format : format;
}

std::string describeFormatForLength(int format, int64_t frames) {
    if (formatForLength(format, frames) == format) return describeFormat(format);
    SF_FORMAT_INFO subtype{};
    subtype.format = format & SF_FORMAT_SUBMASK;
    std::string text = "WAV (RF64 past 4 GiB)";
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &subtype, sizeof subtype) == 0) {
        text += ", ";
        text += subtype.name;
    }
    return text;
}

std::string describeFormat(int format) {
    SF_FORMAT_INFO major{};
    major.format = format & SF_FORMAT_TYPEMASK;
    SF_FORMAT_INFO subtype{};
    subtype.format = format & SF_FORMAT_SUBMASK;
    std::string text = "format 0x" + std::to_string(format);
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major) == 0) text = major.name;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &subtype, sizeof subtype) == 0) {
        text += ", ";
        text += subtype.name;
    }
    return text;
}
