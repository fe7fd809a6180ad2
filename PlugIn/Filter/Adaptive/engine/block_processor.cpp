#include <cstring>
#include <limits>

#include "../dsp/vector_ops.h"
#include "../effect/plugin.h"
#include "../effect/plugin_ops.h"
#include "block_entry.h"
#include "reset_state.h"
#include "sample_conversion.h"

// One block of the constrained frequency-domain block LMS filter (overlap-save, transforms of
// L = 2N points, step normalised per bin by a recursive power estimate). Every array is the
// run's; nothing is allocated here.

namespace {

constexpr double kPowerNewWeight = 0.92;
constexpr double kPowerOldWeight = 0.08;
constexpr double kPowerRegularisation = 1e-11;

void zeroArray(Complex64* array, int32_t count) {
    std::memset(array, 0, static_cast<size_t>(count) * sizeof(Complex64));
}

// The previous reference block moves to the first half; the new blocks come in.
void takeInput(PlugIn& p, const AdmittedBlock& block) {
    const int32_t n = block.length;
    std::memcpy(p.refBuf, p.refBuf + n, static_cast<size_t>(n) * sizeof(Complex64));
    readSamples(block.type, block.reference, n, p.refBuf + n);
    readSamples(block.type, block.desired, n, p.desiredBuf);
}

// The filter starts again from nothing; the block's input is discarded.
void resetFilter(PlugIn& p) {
    const int32_t length = p.fftLength;
    for (Complex64* array :
         {p.weights, p.refBuf, p.desiredBuf, p.scratchBuf, p.powerBuf, p.errorBuf}) {
        zeroArray(array, length);
    }
    p.adaptCountdown = p.adaptDelay;
}

double squaredMagnitude(const Complex64& z) {
    return z.re * z.re + z.im * z.im;
}

void updatePower(Complex64& power, const Complex64& spectrum) {
    power = {kPowerNewWeight * squaredMagnitude(spectrum) + kPowerOldWeight * power.re, 0.0};
}

// Filters the block with the weights as they are, then adapts them (unless the adaptation
// delay still runs) and keeps the filter at N taps.
void filterAndAdapt(PlugIn& p, int32_t n) {
    const int32_t length = 2 * n;
    const FftSpec* spec = p.fftSpec;
    uint8_t* work = p.fftWork;
    Complex64* scratch = p.scratchBuf;
    Complex64* step = p.stepBuf;
    Complex64* power = p.powerBuf;

    const double mu = p.mu.load(std::memory_order_relaxed);

    dspFftFwd(p.refBuf, scratch, spec, work);  // X
    dspConj(scratch, step, length);            // conj(X)
    dspMulInPlace(p.weights, scratch, length);
    dspFftInvInPlace(scratch, spec, work);  // y; its second half is the block's filter output

    for (int32_t j = 0; j < n; ++j) {
        const double error = p.desiredBuf[j].re - scratch[n + j].re;
        scratch[n + j] = {error, 0.0};
        scratch[j] = {0.0, 0.0};
        updatePower(power[j], step[j]);
        updatePower(power[n + j], step[n + j]);
    }
    std::memcpy(p.errorBuf, scratch + n, static_cast<size_t>(n) * sizeof(Complex64));
    dspFftFwdInPlace(scratch, spec, work);  // E

    if (p.adaptCountdown != 0) {
        // A negative delay counts away from zero and stops at the bottom of the range.
        if (p.adaptCountdown != std::numeric_limits<int32_t>::min()) --p.adaptCountdown;
    } else {
        dspMulInPlace(step, scratch, length);  // E * conj(X)
        for (int32_t k = 0; k < length; ++k) {
            step[k] = {mu / (power[k].re + kPowerRegularisation), 0.0};
        }
        dspMulInPlace(step, scratch, length);
        dspAddInPlace(scratch, p.weights, length);
    }

    // Constraint: the time-domain filter keeps taps 0 .. N-1 only.
    dspFftInvInPlace(p.weights, spec, work);
    zeroArray(p.weights + n, n);
    dspFftFwdInPlace(p.weights, spec, work);
}

}  // namespace

namespace plugin_ops {

int32_t QB_STDCALL process(LEEffect* self, StreamFormat** inputs, StreamFormat** outputs,
                           const uint8_t* control) {
    PlugIn& p = *PlugIn::from(self);
    const std::optional<AdmittedBlock> block = admitBlock(p, inputs, control);
    if (!block) return 1;
    const int32_t n = block->length;

    takeInput(p, *block);

    // Taken in one step, so a request made while this block runs waits for the next one.
    int32_t pending = RESET_PENDING;
    if (p.resetState.compare_exchange_strong(pending, RESET_NONE, std::memory_order_relaxed)) {
        resetFilter(p);
    } else {
        filterAndAdapt(p, n);
    }

    // The taps after this block's update; the error came from the weights before it. The taps
    // pin is looked at only while the taps output is on, and only when the host says it has a
    // second output pin: a loaded state can turn the taps on without the pin being added, and
    // the host's array of output records then holds one entry.
    if (p.tapsOutput.load(std::memory_order_relaxed) == 1 && self->ops->getOutputCount(self) >= 2) {
        if (void* taps = outputBlock(outputs, 1)) {
            dspFftInv(p.weights, p.scratchBuf, p.fftSpec, p.fftWork);
            writeRealParts(p.scratchBuf, n, taps);
        }
    }
    if (void* error = outputBlock(outputs, 0)) writeSamples(block->type, p.errorBuf, n, error);
    return 1;
}

}  // namespace plugin_ops
