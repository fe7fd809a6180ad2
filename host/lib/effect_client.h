#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "host/lib/host_model.h"
#include "host/lib/module_loader.h"

namespace qbhost {

// One effect object as the host holds it: every operation is called through the effect's
// table of operations, with the host's conventions.
class EffectClient {
  public:
    // Creates an effect through the module's LoadEffect, tied to the model; null when the
    // module returns none.
    static std::unique_ptr<EffectClient> create(const Module& module, HostModel& host,
                                                int32_t hostValueB = 0);
    ~EffectClient();  // destroys the effect (destructor slot with flags 1)
    EffectClient(const EffectClient&) = delete;
    EffectClient& operator=(const EffectClient&) = delete;

    LEEffect* raw() const { return effect_; }
    const LEEffectOps& ops() const { return *effect_->ops; }
    HostModel& host() const { return host_; }

    void getName(char* name) const { ops().getName(effect_, name); }
    void start() const { ops().start(effect_); }
    int32_t process(StreamFormat** inputs, StreamFormat** outputs, const uint8_t* control) const {
        return ops().process(effect_, inputs, outputs, control);
    }
    void stop() const { ops().stop(effect_); }
    uint8_t getPinName(int32_t index, int32_t direction, char* text) const {
        return ops().getPinName(effect_, index, direction, text);
    }
    int32_t getInputCount() const { return ops().getInputCount(effect_); }
    int32_t getOutputCount() const { return ops().getOutputCount(effect_); }
    int32_t setInputCount(int32_t count, PinFormat* format) const {
        return ops().setInputCount(effect_, count, format);
    }
    int32_t setOutputCount(int32_t count, PinFormat* format) const {
        return ops().setOutputCount(effect_, count, format);
    }
    void setParameter(int32_t index, const void* value, intptr_t extra = 0) const {
        ops().setParameter(effect_, index, value, extra);
    }
    int32_t getParameter(int32_t index, void* result) const {
        return ops().getParameter(effect_, index, result);
    }
    int32_t getPinFormat(int32_t index, int32_t direction, PinFormat* format) const {
        return ops().getPinFormat(effect_, index, direction, format);
    }
    HWND getPanelWindow() const { return ops().getPanelWindow(effect_); }
    void saveState() const { ops().saveState(effect_); }
    void loadState() const { ops().loadState(effect_); }
    void onLengthChange(int32_t length, int32_t selector) const {
        ops().onLengthChange(effect_, length, selector);
    }
    void registerParameters() const { ops().registerParameters(effect_); }

    // Typed parameter helpers.
    void setMu(double mu) const { setParameter(PARAM_MU, &mu); }
    double getMu() const;
    void setTapsOutput(bool on) const;
    void setDelay(int32_t delay) const { setParameter(PARAM_DELAY, &delay); }
    int32_t getDelay() const;

  private:
    EffectClient(LEEffect* effect, HostModel& host) : effect_(effect), host_(host) {}
    LEEffect* effect_;
    HostModel& host_;
};

// The pin records of one block: two inputs and two outputs, as Process receives them.
struct BlockPins {
    std::array<StreamFormat, 2> inputRecords{};
    std::array<StreamFormat, 2> outputRecords{};
    std::array<StreamFormat*, 2> inputs{};
    std::array<StreamFormat*, 2> outputs{};

    BlockPins();
    BlockPins(const BlockPins&) = delete;
    BlockPins& operator=(const BlockPins&) = delete;

    // Sets both inputs' format and the four data blocks (any may be null).
    void set(int32_t flags, int32_t length, void* source, void* target, void* error, void* taps);
    int32_t processWith(const EffectClient& effect, const uint8_t* control = nullptr) {
        return effect.process(inputs.data(), outputs.data(), control);
    }
};

// What GetInfoEffect reports.
struct ModuleInfo {
    char name[13];
    int32_t kind;
    EffectInfo info;
};
ModuleInfo queryModuleInfo(const Module& module);

}  // namespace qbhost
