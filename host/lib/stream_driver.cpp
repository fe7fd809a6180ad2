/*
 * Runs blocks through an effect and reports for each whether the effect wrote its output. The
 * creation step configures a host model and an effect from the settings, and for integer streams
 * does the same again for a twin. Each processed block is marked, handed over through the pins and
 * searched for the mark, with the twin repeating the work on its own output block. Buffers are
 * sized at creation and reused for each block.
 */
#include "host/lib/stream_driver.h"

#include <cstring>

#include "host/lib/block_marks.h"

namespace qbhost {

namespace {

// Mark 0 for the effect's block, 1 for its twin's (block_marks.h).
void markBlock(void* block, int32_t flags, size_t count, int which) {
    markSamples(block, count, sampleBytes(flags), floatingSamples(flags), which);
}

// Count, flags and mark number must be those given to markBlock, or the search looks for a
// different pattern.
bool holdsMark(const void* block, int32_t flags, size_t count, int which) {
    return samplesHoldMark(block, count, sampleBytes(flags), floatingSamples(flags), which);
}

}  // namespace

// Serves the effect and its twin alike, each with its own host, so that both start from the same
// settings. The host gets its stream before the effect exists, so that a request made during
// creation finds the chosen format.
std::unique_ptr<EffectClient> StreamDriver::setUp(const Module& module, HostModel& host,
                                                  const StreamSettings& settings) {
    // Requests made while blocks stream would otherwise grow the log without bound.
    host.logging = false;
    const uint8_t streamFlag = (settings.flags & FMT_PLAY_BUFFER) != 0 ? 1 : 0;
    host.blockLength = settings.blockLength;
    host.setStream(settings.flags, settings.blockLength, streamFlag);

    auto effect = EffectClient::create(module, host);
    if (!effect) return nullptr;
    effect->registerParameters();
    // The state goes in first, so that the pin type and the optional settings below override what
    // it restored. A setting left empty keeps the state's or the effect's own value.
    if (settings.state) {
        host.setDocument(*settings.state);
        effect->loadState();
    }
    StreamFormat pinType{};
    pinType.flags = settings.flags;
    pinType.streamFlag = streamFlag;
    pinType.length = settings.blockLength;
    pinType.secondLength = settings.blockLength;
    effect->setParameter(PARAM_PIN_TYPE, &pinType);
    if (settings.mu) effect->setMu(*settings.mu);
    if (settings.tapsOutput) effect->setTapsOutput(*settings.tapsOutput);
    if (settings.delay) effect->setDelay(*settings.delay);
    // The run is this host's: whatever the effect renegotiated, the stream stays as chosen.
    host.blockLength = settings.blockLength;
    host.setStream(settings.flags, settings.blockLength, streamFlag);
    return effect;
}

std::unique_ptr<StreamDriver> StreamDriver::create(const Module& module,
                                                   const StreamSettings& settings,
                                                   std::string* error) {
    // Checked before anything is created: a negative length would turn into a huge size in the
    // casts to size_t below.
    if (sampleBytes(settings.flags) == 0 || settings.blockLength <= 0) {
        if (error) *error = "the stream format names no single sample type";
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<StreamDriver> driver(new StreamDriver());
    driver->flags_ = settings.flags;
    driver->blockLength_ = settings.blockLength;
    driver->effect_ = setUp(module, driver->host_, settings);
    if (!driver->effect_) {
        if (error) *error = "the module created no effect";
        return nullptr;
    }
    const auto n = static_cast<size_t>(settings.blockLength);
    // Sized even when there is no taps pin, because process() asks for the pin's presence at each
    // block.
    driver->taps_.assign(n, 0.0);
    if (!floatingSamples(settings.flags)) {
        auto twin = std::make_unique<Twin>();
        twin->effect = setUp(module, twin->host, settings);
        if (!twin->effect) {
            if (error) *error = "the module created no second effect";
            return nullptr;
        }
        // In bytes, unlike the taps: 1024 int16 samples need 2048.
        twin->error.assign(n * sampleBytes(settings.flags), 0);
        twin->taps.assign(n, 0.0);
        driver->twin_ = std::move(twin);
    }
    return driver;
}

// The effects must be stopped while they and their hosts still exist; the members are destroyed
// after this body.
StreamDriver::~StreamDriver() {
    if (running_) stop();
}

void StreamDriver::start() {
    effect_->start();
    if (twin_) twin_->effect->start();
    running_ = true;
}

void StreamDriver::stop() {
    effect_->stop();
    if (twin_) twin_->effect->stop();
    running_ = false;
}

bool StreamDriver::process(const void* source, const void* target, void* error) {
    const auto n = static_cast<size_t>(blockLength_);
    markBlock(error, flags_, n, 0);
    // The casts only fit the pins' pointer type. Without a taps pin a null pointer is passed in
    // its place.
    pins_.set(flags_, blockLength_, const_cast<void*>(source), const_cast<void*>(target), error,
              hasTapsPin() ? taps_.data() : nullptr);
    const uint8_t control = 1;
    const auto begin = std::chrono::steady_clock::now();
    pins_.processWith(*effect_, &control);
    processing_ += std::chrono::steady_clock::now() - begin;
    bool unprocessed = holdsMark(error, flags_, n, 0);
    if (twin_) {
        // If a true output happens to equal mark 0 throughout, the twin computes the same output,
        // which differs from mark 1, and the block counts as processed. The twin runs even when
        // the first mark is already gone, so that its history stays in step with the effect's.
        markBlock(twin_->error.data(), flags_, n, 1);
        twin_->pins.set(flags_, blockLength_, const_cast<void*>(source), const_cast<void*>(target),
                        twin_->error.data(),
                        twin_->host.outputCount >= 2 ? twin_->taps.data() : nullptr);
        twin_->pins.processWith(*twin_->effect, &control);
        unprocessed = unprocessed && holdsMark(twin_->error.data(), flags_, n, 1);
    }
    // Clears the surviving mark, so that the caller gets silence and not the mark's pattern.
    if (unprocessed) std::memset(error, 0, n * sampleBytes(flags_));
    return !unprocessed;
}

std::vector<uint8_t> StreamDriver::saveState() {
    // The document is replaced first, so that a state loaded during setup is not returned as the
    // saved one. The caller gets a copy.
    host_.setDocument({});
    effect_->saveState();
    return host_.document;
}

}  // namespace qbhost
