// A module with known faults, for the test that the validator reports them: its effect is a
// bare one whose Process allocates on every block and changes the first byte of the error
// block, and whose GetName writes nothing. Built with QB_FAULTY_WRITES_NOTHING, Process writes
// no output at all, which a check that only looks for finite samples would take as success.
#include <cstdlib>
#include <new>

#include "boundary/le_effect.h"

namespace {

// Kept where the compiler cannot see it go unused, so the allocation stays.
void* volatile g_scratch = nullptr;

int32_t QB_STDCALL faultyProcess(LEEffect*, StreamFormat** inputs, StreamFormat** outputs,
                                 const uint8_t*) {
    g_scratch = std::malloc(64);
    std::free(g_scratch);
#if defined(QB_FAULTY_WRITES_NOTHING)
    (void)inputs;
    (void)outputs;
#else
    if (inputs[0]->data != nullptr && outputs[0]->data != nullptr) {
        *static_cast<unsigned char*>(outputs[0]->data) ^= 0x7f;
    }
#endif
    return 1;
}

const LEEffectOps kFaultyOps = [] {
    LEEffectOps ops = kLEEffectDefaultOps;
    ops.process = &faultyProcess;
    return ops;
}();

}  // namespace

extern "C" {

QB_EXPORT LEEffect* QB_STDCALL LoadEffect(HostCallback callback, int32_t hostValueA,
                                          int32_t hostValueB) {
    auto* effect = new (std::nothrow) LEEffect;
    if (effect != nullptr) initLEEffect(effect, &kFaultyOps, callback, hostValueA, hostValueB);
    return effect;
}

QB_EXPORT void QB_STDCALL GetInfoEffect(char* name, int32_t* kind, EffectInfo* info) {
    const char text[12] = {'Q', 'u', 'e', 'n', 'b', 'a', 'r'};
    for (int i = 0; i < 12; ++i) name[i] = text[i];
    *kind = 95;
    if (info != nullptr) {
        info->inputCount = 2;
        info->outputCount = 1;
        info->infoFlag = 1;
    }
}

}  // extern "C"
