#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "block_length.h"
#include "erle_meter.h"
#include "progress_meter.h"
#include "run_command.h"
#include "sound_file.h"
#include "state_file.h"
#include "stream_driver.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "error: %s\n", message.c_str());
    return 1;
}

std::string lowerExtension(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool writeTaps(const std::string& path, const std::vector<double>& taps, int sampleRate,
               std::string* error) {
    if (lowerExtension(path) == "csv") {
        std::ofstream out(path, std::ios::trunc);
        out << "index,tap\n";
        char line[64];
        for (size_t i = 0; i < taps.size(); ++i) {
            std::snprintf(line, sizeof line, "%zu,%.17g\n", i, taps[i]);
            out << line;
        }
        out.close();
        if (!out) *error = "cannot write " + path;
        return static_cast<bool>(out);
    }
    auto file =
        SoundFile::openForWriting(path, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, sampleRate, error);
    if (!file) return false;
    if (!file->writeDoubles(taps.data(), taps.size())) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

void printErleLine(std::FILE* out, const char* label, const ErleMeter::Window& window) {
    const auto erle = ErleMeter::erleDb(window);
    if (!erle) {
        std::fprintf(out, "%s  (target silent)\n", label);
    } else if (std::isinf(*erle)) {
        std::fprintf(out, "%s  inf (error silent)\n", label);
    } else {
        std::fprintf(out, "%s %7.2f\n", label, *erle);
    }
}

}  // namespace

int runRunCommand(const qbhost::Module& module, const RunOptions& options, std::FILE* out) {
    if (!isUsableBlockLength(options.blockLength)) {
        return fail("--block " + std::to_string(options.blockLength) +
                    " is not a power of two from 1 to " + std::to_string(kMaxBlockLength));
    }
    if (options.channel < 0) return fail("--channel must not be negative");
    if (options.mu && !std::isfinite(*options.mu)) return fail("--mu must be a finite number");
    if (!options.tapsPath.empty()) {
        const std::string extension = lowerExtension(options.tapsPath);
        if (extension != "wav" && extension != "csv") {
            return fail("--taps " + options.tapsPath + ": the name must end in .wav or .csv");
        }
    }

    std::error_code ec;
    for (const std::string* input : {&options.sourcePath, &options.targetPath}) {
        if (std::filesystem::equivalent(*input, options.errorPath, ec)) {
            return fail("--error " + options.errorPath + " would overwrite the recording it reads");
        }
    }

    std::string error;
    auto source = SoundFile::openForReading(options.sourcePath, &error);
    if (!source) return fail(error);
    auto target = SoundFile::openForReading(options.targetPath, &error);
    if (!target) return fail(error);
    if (source->info().samplerate != target->info().samplerate) {
        return fail("sample rates differ: " + options.sourcePath + " is " +
                    std::to_string(source->info().samplerate) + " Hz, " + options.targetPath +
                    " is " + std::to_string(target->info().samplerate) + " Hz");
    }
    for (const SoundFile* file : {source.get(), target.get()}) {
        if (options.channel >= file->info().channels) {
            return fail(file->path() + " has " + std::to_string(file->info().channels) +
                        " channel(s); there is no channel " + std::to_string(options.channel));
        }
    }

    qbhost::StreamSettings settings;
    const SampleType& type = sampleType(options.samples);
    settings.flags = type.flags;
    settings.blockLength = options.blockLength;
    if (!options.statePath.empty()) {
        std::vector<uint8_t> state;
        if (!readStateFile(options.statePath, &state, &error)) return fail(error);
        settings.state = std::move(state);
        settings.mu = options.mu;  // a loaded state keeps its own step size unless --mu is given
    } else {
        settings.mu = options.mu.value_or(kDefaultRunMu);
    }
    if (!options.tapsPath.empty()) settings.tapsOutput = true;
    settings.delay = options.delay;

    const int sampleRate = target->info().samplerate;
    auto errorFile =
        SoundFile::openForWriting(options.errorPath, target->info().format, sampleRate, &error);
    if (!errorFile) return fail(error);

    auto driver = qbhost::StreamDriver::create(module, settings, &error);
    if (!driver) return fail(error);
    if (!options.tapsPath.empty() && !driver->hasTapsPin()) {
        return fail("the module offered no impulse-response pin for --taps");
    }
    const double mu = driver->effect().getMu();

    const auto n = static_cast<size_t>(options.blockLength);
    const size_t bytes = n * qbhost::sampleBytes(type.flags);
    // f64 storage keeps every sample type aligned.
    const size_t words = (bytes + sizeof(double) - 1) / sizeof(double);
    std::vector<double> sourceBlock(words), targetBlock(words), errorBlock(words);

    ErleMeter erle(static_cast<size_t>(sampleRate));
    erle.reserveFor(static_cast<size_t>(target->info().frames));
    const double totalFrames = static_cast<double>(target->info().frames);
    ProgressMeter progress("run", totalFrames);
    std::chrono::steady_clock::duration processing{};
    size_t blocks = 0;
    size_t frames = 0;
    driver->start();
    for (;;) {
        const size_t got =
            target->readChannel(options.channel, options.samples, targetBlock.data(), n);
        if (got == 0) break;
        source->readChannel(options.channel, options.samples, sourceBlock.data(), n);
        const auto begin = std::chrono::steady_clock::now();
        driver->process(sourceBlock.data(), targetBlock.data(), errorBlock.data());
        processing += std::chrono::steady_clock::now() - begin;
        for (size_t k = 0; k < got; ++k) {
            erle.add(sampleValue(targetBlock.data(), options.samples, k),
                     sampleValue(errorBlock.data(), options.samples, k));
        }
        if (!errorFile->write(options.samples, errorBlock.data(), got)) {
            return fail("cannot write " + options.errorPath);
        }
        ++blocks;
        frames += got;
        progress.update(static_cast<double>(frames));
        if (got < n) break;
    }
    driver->stop();
    progress.finish();
    errorFile.reset();

    if (!options.tapsPath.empty() &&
        !writeTaps(options.tapsPath, driver->taps(), sampleRate, &error)) {
        return fail(error);
    }
    if (!options.saveStatePath.empty() &&
        !writeStateFile(options.saveStatePath, driver->saveState(), &error)) {
        return fail(error);
    }

    const double seconds = static_cast<double>(frames) / sampleRate;
    const double processingSeconds = std::chrono::duration<double>(processing).count();
    std::fprintf(out, "source:  %s (%s, %d Hz, %d channel(s))\n", options.sourcePath.c_str(),
                 describeFormat(source->info().format).c_str(), source->info().samplerate,
                 source->info().channels);
    std::fprintf(out, "target:  %s (%s, %d Hz, %d channel(s))\n", options.targetPath.c_str(),
                 describeFormat(target->info().format).c_str(), sampleRate,
                 target->info().channels);
    std::fprintf(out, "error:   %s (%s)\n", options.errorPath.c_str(),
                 describeFormat(target->info().format).c_str());
    if (source->info().frames < target->info().frames) {
        std::fprintf(out, "note:    the source is shorter than the target; silence follows it\n");
    }
    std::fprintf(out, "samples: %s, %s (x: a file sample as a float in [-1, 1]); channel %d\n",
                 type.name, type.mapping, options.channel);
    std::fprintf(out, "filter:  %d taps, mu %.15g, adaptation delay %d block(s)\n",
                 options.blockLength, mu, options.delay);
    std::fprintf(out, "blocks:  %zu of %d samples", blocks, options.blockLength);
    if (blocks * n > frames) {
        std::fprintf(out, " (the last one padded with %zu zeros)", blocks * n - frames);
    }
    std::fprintf(out, "\n");
    std::fprintf(out, "audio:   %.3f s (%zu samples)\n", seconds, frames);
    std::fprintf(out, "ERLE (10 log10 of target power over error power), dB:\n");
    std::fprintf(out, "  second    ERLE\n");
    const auto& windows = erle.windows();
    for (size_t i = 0; i < windows.size(); ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "  %6zu ", i + 1);
        printErleLine(out, label, windows[i]);
    }
    printErleLine(out, "  last second  ", windows.empty() ? ErleMeter::Window{} : windows.back());
    printErleLine(out, "  whole run    ", erle.total());
    if (processingSeconds > 0.0 && seconds > 0.0) {
        std::fprintf(out,
                     "real-time factor: %.5f (%.4f s of processing for %.3f s of audio, %.0fx "
                     "faster than real time)\n",
                     processingSeconds / seconds, processingSeconds, seconds,
                     seconds / processingSeconds);
    }
    return 0;
}
