// The module's filter as it was on complex transforms of 2N points, moved here as a test oracle.
#include "tests/effect/complex_oracle_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "dsp/dsp_memory.h"
#include "tests/support/vector_ops.h"

namespace {

// The power estimate per bin is P = 0.92 |X|^2 + 0.08 P: it follows the reference's spectrum
// closely (a time constant of well under two blocks) so that the normalised step stays right
// when the reference's level changes, while the old share smooths block-to-block jitter. The
// 1e-11 keeps the step finite in bins with no reference power at all, small enough to leave
// bins of any real signal (even int8 at one unit) unaffected.
constexpr double kPowerNewWeight = 0.92;
constexpr double kPowerOldWeight = 0.08;
constexpr double kPowerRegularisation = 1e-11;

void zeroArray(Complex64* array, int32_t count) {
    std::memset(array, 0, static_cast<size_t>(count) * sizeof(Complex64));
}

double squaredMagnitude(const Complex64& z) {
    return z.re * z.re + z.im * z.im;
}

void updatePower(Complex64& power, const Complex64& spectrum) {
    power = {kPowerNewWeight * squaredMagnitude(spectrum) + kPowerOldWeight * power.re, 0.0};
}

int32_t orderOf(int32_t length) {
    int32_t order = 0;
    while ((int32_t{1} << order) < length) ++order;
    return order;
}

}  // namespace

ComplexOracleFilter::~ComplexOracleFilter() {
    release();
}

bool ComplexOracleFilter::start(int32_t blockLength, double stepSize, int32_t adaptationDelay) {
    release();
    stepSize_ = stepSize;
    adaptDelay_ = adaptationDelay;
    adaptCountdown_ = adaptationDelay;
    desiredPeak_ = 0.0;
    selfResets_ = 0;
    if (blockLength <= 0 || blockLength > (int32_t{1} << (FFT_MAX_ORDER - 1)) ||
        (blockLength & (blockLength - 1)) != 0) {
        return false;
    }
    const int32_t length = 2 * blockLength;

    const int64_t arrayBytes = int64_t{length} * int64_t{sizeof(Complex64)};
    for (Complex64** array : {&reference_, &desired_, &weights_, &scratch_, &step_, &power_}) {
        *array = static_cast<Complex64*>(dspMalloc(arrayBytes));
        if (*array == nullptr) {
            release();
            return false;
        }
        zeroArray(*array, length);
    }

    FftSpec* spec = nullptr;
    if (dspFftCreate(&spec, orderOf(length), FFT_SCALE_INV, 0) != DSP_STATUS_OK ||
        spec == nullptr) {
        release();
        return false;
    }
    fftSpec_ = spec;
    int32_t workBytes = 0;
    if (dspFftWorkSize(fftSpec_, &workBytes) != DSP_STATUS_OK || workBytes < 0) {
        release();
        return false;
    }
    // A work size of 0 is a valid, empty work area.
    if (workBytes > 0) {
        fftWork_ = static_cast<uint8_t*>(dspMalloc(workBytes));
        if (fftWork_ == nullptr) {
            release();
            return false;
        }
    }
    blockLength_ = blockLength;
    return true;
}

void ComplexOracleFilter::release() {
    for (Complex64** array : {&reference_, &desired_, &weights_, &scratch_, &step_, &power_}) {
        dspFree(*array);
        *array = nullptr;
    }
    if (fftSpec_ != nullptr) dspFftFree(fftSpec_);
    fftSpec_ = nullptr;
    dspFree(fftWork_);
    fftWork_ = nullptr;
    blockLength_ = 0;
}

// The previous reference block moves to the first half; the new blocks come in.
void ComplexOracleFilter::takeInput(const double* reference, const double* desired) {
    const int32_t n = blockLength_;
    std::memcpy(reference_, reference_ + n, static_cast<size_t>(n) * sizeof(Complex64));
    for (int32_t k = 0; k < n; ++k) {
        reference_[n + k] = {std::isfinite(reference[k]) ? reference[k] : 0.0, 0.0};
        desired_[k] = {std::isfinite(desired[k]) ? desired[k] : 0.0, 0.0};
    }
}

// The filter starts again from nothing; the block's input is discarded.
void ComplexOracleFilter::resetState() {
    const int32_t length = 2 * blockLength_;
    for (Complex64* array : {weights_, reference_, desired_, scratch_, power_}) {
        zeroArray(array, length);
    }
    adaptCountdown_ = adaptDelay_;
    desiredPeak_ = 0.0;
}

// Filters the block with the weights as they are, then adapts them (unless the adaptation
// delay still runs) and keeps the filter at N taps.
void ComplexOracleFilter::filterAndAdapt(double* error) {
    const int32_t n = blockLength_;
    const int32_t length = 2 * n;
    Complex64* scratch = scratch_;
    Complex64* step = step_;
    Complex64* power = power_;

    const double mu = stepSize_;

    dspFftFwd(reference_, scratch, fftSpec_, fftWork_);  // X
    dspConj(scratch, step, length);                      // conj(X)
    dspMulInPlace(weights_, scratch, length);
    dspFftInvInPlace(scratch, fftSpec_, fftWork_);  // y; its second half is the block's output

    for (int32_t j = 0; j < n; ++j) {
        const double e = desired_[j].re - scratch[n + j].re;
        scratch[n + j] = {e, 0.0};
        scratch[j] = {0.0, 0.0};
        error[j] = e;
        updatePower(power[j], step[j]);
        updatePower(power[n + j], step[n + j]);
    }
    dspFftFwdInPlace(scratch, fftSpec_, fftWork_);  // E

    if (adaptCountdown_ != 0) {
        // A negative delay counts away from zero and stops at the bottom of the range.
        if (adaptCountdown_ != std::numeric_limits<int32_t>::min()) --adaptCountdown_;
    } else {
        dspMulInPlace(step, scratch, length);  // E * conj(X)
        for (int32_t k = 0; k < length; ++k) {
            step[k] = {mu / (power[k].re + kPowerRegularisation), 0.0};
        }
        dspMulInPlace(step, scratch, length);
        dspAddInPlace(scratch, weights_, length);
    }

    // Constraint: the time-domain filter keeps taps 0 .. N-1 only.
    dspFftInvInPlace(weights_, fftSpec_, fftWork_);
    zeroArray(weights_ + n, n);
    dspFftFwdInPlace(weights_, fftSpec_, fftWork_);
}

void ComplexOracleFilter::process(const double* reference, const double* desired, double* error,
                                  double* taps) {
    takeInput(reference, desired);
    if (resetPending_) {
        resetPending_ = false;
        resetState();
        std::memset(error, 0, static_cast<size_t>(blockLength_) * sizeof(double));
    } else {
        noteDesiredPeak();
        filterAndAdapt(error);
        if (diverged(error)) selfReset(error);
    }
    if (taps != nullptr) copyTaps(taps);
}

void ComplexOracleFilter::copyTaps(double* taps) {
    dspFftInv(weights_, scratch_, fftSpec_, fftWork_);
    for (int32_t k = 0; k < blockLength_; ++k) taps[k] = scratch_[k].re;
}

// Before the block's arithmetic: the bound a block's error is held to includes its own desired
// block. Until a desired sample is non-zero the weights stay exactly zero and so does the
// error, which a bound of zero then admits. The samples are finite here.
void ComplexOracleFilter::noteDesiredPeak() {
    // Four partial maxima, so that the comparisons do not wait on each other.
    double peak[4] = {desiredPeak_, 0.0, 0.0, 0.0};
    int32_t k = 0;
    for (; k + 4 <= blockLength_; k += 4) {
        for (int32_t lane = 0; lane < 4; ++lane) {
            const double magnitude = std::fabs(desired_[k + lane].re);
            peak[lane] = magnitude > peak[lane] ? magnitude : peak[lane];
        }
    }
    for (; k < blockLength_; ++k) {
        const double magnitude = std::fabs(desired_[k].re);
        peak[0] = magnitude > peak[0] ? magnitude : peak[0];
    }
    desiredPeak_ = std::max(std::max(peak[0], peak[1]), std::max(peak[2], peak[3]));
}

// After the block's arithmetic. A NaN fails every comparison and an infinity exceeds the bound,
// which is held below infinity, so one comparison per sample covers all three cases.
bool ComplexOracleFilter::diverged(const double* error) const {
    const double bound = std::min(kRunawayRatio * desiredPeak_, std::numeric_limits<double>::max());
    bool within = true;
    for (int32_t k = 0; k < blockLength_; ++k) within &= std::fabs(error[k]) <= bound;
    return !within || !weightsFinite();
}

// The weights are the spectrum of N real taps: a non-finite tap makes every bin non-finite, and
// bins N+1 .. 2N-1 mirror bins 1 .. N-1, so bins 0 .. N tell. x * 0 is 0 for every finite x
// and NaN otherwise; four partial sums keep the additions from waiting on each other.
bool ComplexOracleFilter::weightsFinite() const {
    const int32_t bins = blockLength_ + 1;
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    int32_t k = 0;
    for (; k + 4 <= bins; k += 4) {
        for (int32_t lane = 0; lane < 4; ++lane) {
            sum[lane] += weights_[k + lane].re * 0.0 + weights_[k + lane].im * 0.0;
        }
    }
    for (; k < bins; ++k) sum[0] += weights_[k].re * 0.0 + weights_[k].im * 0.0;
    return sum[0] + sum[1] + sum[2] + sum[3] == 0.0;
}

// What a reset block does, except that the error output is the desired input as it entered.
void ComplexOracleFilter::selfReset(double* error) {
    for (int32_t k = 0; k < blockLength_; ++k) error[k] = desired_[k].re;
    resetState();
    ++selfResets_;
}
