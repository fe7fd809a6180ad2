/*
 * Turns a pair of signals into a stereo sound file, reads a stereo recording back as two channels,
 * and finds where one signal lies within another. The search runs in two stages: an FFT
 * cross-correlation picks the lag, then the samples at that lag give a normalised score.
 */
#include "tests/pipewire/daemon_audio.h"

#include <fftw3.h>

#include <cmath>
#include <complex>

#include "tests/support/test_sound_files.h"

bool writeStereoFloat(const std::string& path, const std::vector<float>& left,
                      const std::vector<float>& right, int rate) {
    // The left channel sets the length, so the right one must have at least as many samples.
    std::vector<float> frames(2 * left.size());
    for (size_t t = 0; t < left.size(); ++t) {
        frames[2 * t] = left[t];
        frames[2 * t + 1] = right[t];
    }
    return writeFloats(path, rate, 2, frames);
}

bool readStereo(const std::string& path, StereoRecording* recording) {
    FloatSound sound;
    // On failure the caller's recording is left as it was.
    if (!readFloats(path, &sound) || sound.channels.size() != 2) return false;
    recording->rate = sound.sampleRate;
    recording->left = std::move(sound.channels[0]);
    recording->right = std::move(sound.channels[1]);
    return true;
}

Alignment align(const std::vector<float>& haystack, const std::vector<float>& needle) {
    // A power of two no smaller than both lengths together, so that the circular correlation does
    // not wrap negative lags onto the ones searched.
    size_t length = 1;
    while (length < haystack.size() + needle.size()) length *= 2;
    const size_t bins = length / 2 + 1;
    double* time = fftw_alloc_real(length);
    fftw_complex* a = fftw_alloc_complex(bins);
    fftw_complex* b = fftw_alloc_complex(bins);
    fftw_plan forwardA = fftw_plan_dft_r2c_1d(static_cast<int>(length), time, a, FFTW_ESTIMATE);
    fftw_plan forwardB = fftw_plan_dft_r2c_1d(static_cast<int>(length), time, b, FFTW_ESTIMATE);
    fftw_plan inverse = fftw_plan_dft_c2r_1d(static_cast<int>(length), a, time, FFTW_ESTIMATE);

    auto load = [&](const std::vector<float>& signal) {
        for (size_t t = 0; t < length; ++t) {
            time[t] = t < signal.size() ? static_cast<double>(signal[t]) : 0.0;
        }
    };
    load(haystack);
    // Both signals pass through the same time buffer, so this transform must run before the needle
    // is loaded.
    fftw_execute(forwardA);
    load(needle);
    fftw_execute(forwardB);
    for (size_t k = 0; k < bins; ++k) {
        // The conjugate makes this a correlation; without it the product would be a convolution.
        const std::complex<double> product = std::complex<double>(a[k][0], a[k][1]) *
                                             std::conj(std::complex<double>(b[k][0], b[k][1]));
        a[k][0] = product.real();
        a[k][1] = product.imag();
    }
    // FFTW leaves the result scaled by the length, which does not move the peak.
    fftw_execute(inverse);
    Alignment best;
    double peak = -INFINITY;
    // Only the needle late in the haystack: the recording starts before the file does.
    for (size_t lag = 0; lag < haystack.size(); ++lag) {
        if (time[lag] > peak) {
            peak = time[lag];
            best.lag = lag;
        }
    }
    fftw_destroy_plan(forwardA);
    fftw_destroy_plan(forwardB);
    fftw_destroy_plan(inverse);
    fftw_free(time);
    fftw_free(a);
    fftw_free(b);

    // The correlation at the peak, from the samples themselves.
    double cross = 0.0, energyH = 0.0, energyN = 0.0;
    for (size_t t = 0; t < needle.size(); ++t) {
        const double n = static_cast<double>(needle[t]);
        const double h =
            best.lag + t < haystack.size() ? static_cast<double>(haystack[best.lag + t]) : 0.0;
        cross += n * h;
        energyH += h * h;
        energyN += n * n;
    }
    best.correlation = energyH > 0.0 && energyN > 0.0 ? cross / std::sqrt(energyH * energyN) : 0.0;
    return best;
}
