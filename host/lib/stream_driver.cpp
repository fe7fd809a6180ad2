#include "stream_driver.h"

#include <cstring>

namespace qbhost {

size_t sampleBytes(int32_t flags) {
    if ((flags & FMT_PLAY_BUFFER) != 0) return sizeof(double);
    switch (flags & (FMT_INT32 | FMT_INT16 | FMT_INT8 | FMT_FLOAT32 | FMT_DOUBLE64)) {
        case FMT_INT32:
            return sizeof(int32_t);
        case FMT_INT16:
            return sizeof(int16_t);
        case FMT_INT8:
            return sizeof(int8_t);
        case FMT_FLOAT32:
            return sizeof(float);
        case FMT_DOUBLE64:
            return sizeof(double);
        default:
            return 0;
    }
}

std::unique_ptr<StreamDriver> StreamDriver::create(const Module& module,
                                                   const StreamSettings& settings,
                                                   std::string* error) {
    if (sampleBytes(settings.flags) == 0 || settings.blockLength <= 0) {
        if (error) *error = "the stream format names no single sample type";
        return nullptr;
    }
    std::unique_ptr<StreamDriver> driver(new StreamDriver());
    driver->flags_ = settings.flags;
    driver->blockLength_ = settings.blockLength;
    HostModel& host = driver->host_;
    // Requests made while blocks stream would otherwise grow the log without bound.
    host.logging = false;
    const uint8_t streamFlag = (settings.flags & FMT_PLAY_BUFFER) != 0 ? 1 : 0;
    host.blockLength = settings.blockLength;
    host.setStream(settings.flags, settings.blockLength, streamFlag);

    driver->effect_ = EffectClient::create(module, host);
    if (!driver->effect_) {
        if (error) *error = "the module created no effect";
        return nullptr;
    }
    const EffectClient& effect = *driver->effect_;
    effect.registerParameters();
    if (settings.state) {
        host.setDocument(*settings.state);
        effect.loadState();
    }
    StreamFormat pinType{};
    pinType.flags = settings.flags;
    pinType.streamFlag = streamFlag;
    pinType.length = settings.blockLength;
    pinType.secondLength = settings.blockLength;
    effect.setParameter(PARAM_PIN_TYPE, &pinType);
    if (settings.mu) effect.setMu(*settings.mu);
    if (settings.tapsOutput) effect.setTapsOutput(*settings.tapsOutput);
    if (settings.delay) effect.setDelay(*settings.delay);
    // The run is this host's: whatever the effect renegotiated, the stream stays as chosen.
    host.blockLength = settings.blockLength;
    host.setStream(settings.flags, settings.blockLength, streamFlag);

    driver->taps_.assign(static_cast<size_t>(settings.blockLength), 0.0);
    return driver;
}

StreamDriver::~StreamDriver() {
    if (running_) stop();
}

void StreamDriver::start() {
    effect_->start();
    running_ = true;
}

void StreamDriver::stop() {
    effect_->stop();
    running_ = false;
}

void StreamDriver::process(const void* source, const void* target, void* error) {
    // A block the effect leaves unwritten reads back as silence.
    std::memset(error, 0, static_cast<size_t>(blockLength_) * sampleBytes(flags_));
    pins_.set(flags_, blockLength_, const_cast<void*>(source), const_cast<void*>(target), error,
              hasTapsPin() ? taps_.data() : nullptr);
    const uint8_t control = 1;
    pins_.processWith(*effect_, &control);
}

std::vector<uint8_t> StreamDriver::saveState() {
    host_.setDocument({});
    effect_->saveState();
    return host_.document;
}

}  // namespace qbhost
