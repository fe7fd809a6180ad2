#pragma once

#include <cstdint>
#include <string>

#include "host/validate/effect_under_test.h"
#include "host/validate/group_context.h"
#include "host/validate/test_signals.h"

namespace qbvalidate {

// The settings a run starts with.
struct RunSettings {
    int32_t flags = FMT_PLAY_BUFFER;
    int32_t length = 256;
    double mu = 0.05;
    int32_t delay = 0;
    bool taps = false;
};

std::string describe(const RunSettings& settings);

// Sets the host and the effect up for the run and starts it.
void startRun(EffectUnderTest& effect, const RunSettings& settings);

// Fills both inputs with the kind, marks the outputs, processes the block with the host's pins
// and control byte 1.
int32_t processSignal(EffectUnderTest& effect, BlockCall& call, SignalKind kind,
                      qbhost::SeededRandom& random);

// False only when the block provably still holds its mark (see provablyUnwritten): the
// floating types' mark is a signalling NaN, which no output can be; an integer block without a
// twin always counts as written.
bool written(const SampleBuffer& block);

// Checks that Process wrote what a processed block writes: the error block (finite samples for
// floating types) and the taps (when the taps pin was given), and nothing behind either block.
// `twin`, when given, is the same block processed by a twin effect with the other mark: it lets
// an integer error block be called unwritten.
void checkProcessedOutputs(GroupContext& context, const EffectUnderTest& effect,
                           const BlockCall& call, const std::string& where,
                           const BlockCall* twin = nullptr);
// Checks that neither output block was touched.
void checkUntouchedOutputs(GroupContext& context, const BlockCall& call, const std::string& where);

// True when both calls wrote their outputs and these are equal sample for sample (taps when
// compareTaps). Integer blocks are told written only when the two calls carry different marks.
bool sameOutputs(const BlockCall& a, const BlockCall& b, bool compareTaps);
// True when the error block equals the target block sample for sample.
bool errorEqualsTarget(const BlockCall& call);
bool errorIsZero(const BlockCall& call);
bool tapsAreZero(const BlockCall& call);

}  // namespace qbvalidate
