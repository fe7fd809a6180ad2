// Every slot of the table of operations with edge arguments: bad indices and directions, null
// pointers where a slot takes a pointer and the contract allows one, the reserved slots.
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/validate/contract_probe.h"
#include "host/validate/panel_access.h"
#include "host/validate/run_helpers.h"
#include "host/validate/validation_groups.h"

namespace qbvalidate {

namespace {

constexpr int32_t kDirections[] = {INT_MIN, -1, 0, 1, 2, 7, INT_MAX};
constexpr int32_t kIndices[] = {INT_MIN, -1, 0, 1, 2, 5, INT_MAX};
constexpr uint8_t kPattern = 0xAB;

bool untouched(const void* bytes, size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        if (p[i] != kPattern) return false;
    }
    return true;
}

void checkName(GroupContext& context, EffectUnderTest& effect) {
    context.addCase();
    char name[16];
    std::memset(name, kPattern, sizeof name);
    effect->getName(name);
    const char expected[12] = {'Q', 'u', 'e', 'n', 'b', 'a', 'r', 0, 0, 0, 0, 0};
    context.check(std::memcmp(name, expected, sizeof expected) == 0 && untouched(name + 12, 4),
                  "GetName does not write exactly \"Quenbar\" and five zero bytes");
}

void checkPinNames(GroupContext& context, EffectUnderTest& effect) {
    static const char* const kNames[2][2] = {{"Source", "Target"}, {"Error", "IR"}};
    for (int32_t direction : kDirections) {
        for (int32_t index : kIndices) {
            context.addCase();
            char text[64];
            std::memset(text, kPattern, sizeof text);
            const uint8_t result = effect->getPinName(index, direction, text);
            context.check(result == 1, "GetPinName(%d, %d) returned %d", index, direction, result);
            const bool known =
                (direction == PIN_DIRECTION_INPUT || direction == PIN_DIRECTION_OUTPUT) &&
                (index == 0 || index == 1);
            if (known) {
                const char* name = kNames[direction][index];
                context.check(
                    std::strcmp(text, name) == 0 && untouched(text + std::strlen(name) + 1,
                                                              sizeof text - std::strlen(name) - 1),
                    "GetPinName(%d, %d) does not write \"%s\" alone", index, direction, name);
            } else {
                context.check(untouched(text, sizeof text),
                              "GetPinName(%d, %d) wrote for a pin that does not exist", index,
                              direction);
                // Nothing is written, so a null buffer is as good as any.
                effect->getPinName(index, direction, nullptr);
            }
        }
    }
}

void checkPinFormats(GroupContext& context, EffectUnderTest& effect) {
    qbhost::SeededRandom& random = context.random();
    for (int32_t direction : kDirections) {
        for (int32_t index : kIndices) {
            context.addCase();
            const int32_t n = random.between(-4, 1 << 20);
            effect.host.blockLength = n;
            PinFormat format;
            std::memset(&format, kPattern, sizeof format);
            const int32_t result = effect->getPinFormat(index, direction, &format);
            if (direction == PIN_DIRECTION_INPUT || direction == PIN_DIRECTION_OUTPUT) {
                const bool vectorOfDoubles =
                    direction == PIN_DIRECTION_OUTPUT && index != PIN_OUTPUT_ERROR;
                const int32_t flags =
                    vectorOfDoubles ? (FMT_VECTOR | FMT_DOUBLE64) : FMT_PLAY_BUFFER;
                context.check(result == (direction == PIN_DIRECTION_INPUT ? 0 : 1),
                              "GetPinFormat(%d, %d) returned %d", index, direction, result);
                context.check(format.flags == flags &&
                                  format.streamFlag == (vectorOfDoubles ? 0 : 1) &&
                                  format.length == n && format.secondLength == n,
                              "GetPinFormat(%d, %d) with block length %d: flags 0x%x, stream "
                              "flag %d, lengths %d/%d",
                              index, direction, n, format.flags, format.streamFlag, format.length,
                              format.secondLength);
                context.check(untouched(&format.data, sizeof format.data) &&
                                  untouched(format.unused20, sizeof format.unused20),
                              "GetPinFormat(%d, %d) wrote fields it leaves alone", index,
                              direction);
            } else {
                context.check(result == -1, "GetPinFormat(%d, %d) returned %d, expected -1", index,
                              direction, result);
                context.check(untouched(&format, sizeof format),
                              "GetPinFormat(%d, %d) wrote for a direction that does not exist",
                              index, direction);
                effect->getPinFormat(index, direction, nullptr);
            }
        }
    }
    effect.host.blockLength = 256;
}

void checkPinCounts(GroupContext& context, EffectUnderTest& effect) {
    qbhost::SeededRandom& random = context.random();
    for (int i = 0; i < 16; ++i) {
        context.addCase();
        const int32_t inputs = random.between(-3, 9);
        effect.host.inputCount = inputs;
        context.check(effect->getInputCount() == inputs, "GetInputCount does not give the host's");
        PinFormat garbage;
        std::memset(&garbage, static_cast<int>(random.below(256)), sizeof garbage);
        const int32_t asked =
            random.chance(0.5) ? random.between(INT_MIN, INT_MAX) : random.between(-2, 4);
        const int32_t result =
            effect->setInputCount(asked, random.chance(0.5) ? &garbage : nullptr);
        context.check(result == inputs && effect.host.inputCount == inputs,
                      "SetInputCount(%d) returned %d and left %d input pins (host has %d)", asked,
                      result, effect.host.inputCount, inputs);
        const int32_t outputs = random.between(0, 3);
        effect.host.outputCount = outputs;
        context.check(effect->getOutputCount() == outputs,
                      "GetOutputCount does not give the host's");
    }
    context.addCase();
    context.check(effect->setOutputCount(1, nullptr) == 1 && effect.host.outputCount == 1,
                  "SetOutputCount(1, null) does not reach the host");
    effect.host.inputCount = 2;
}

void checkParameterIndices(GroupContext& context, EffectUnderTest& effect) {
    constexpr int32_t kOutside[] = {INT_MIN, -100, -1, 6, 7, 100, INT_MAX};
    for (int32_t index : kOutside) {
        context.addCase();
        uint8_t buffer[512];
        std::memset(buffer, kPattern, sizeof buffer);
        context.check(effect->getParameter(index, buffer) == 0,
                      "GetParameter(%d) does not return 0", index);
        context.check(untouched(buffer, sizeof buffer), "GetParameter(%d) wrote a value", index);
        context.check(effect->getParameter(index, nullptr) == 0,
                      "GetParameter(%d, null) does not return 0", index);
        effect->setParameter(index, nullptr);
        effect->setParameter(index, buffer, static_cast<intptr_t>(index));
    }
    // The command writes no value; the pin type ignores a null value; the length cannot be set.
    context.addCase();
    uint8_t buffer[512];
    std::memset(buffer, kPattern, sizeof buffer);
    context.check(
        effect->getParameter(PARAM_RESET, buffer) == 0 && untouched(buffer, sizeof buffer),
        "GetParameter(5) wrote a value");
    effect->getParameter(PARAM_RESET, nullptr);
    effect->setParameter(PARAM_RESET, nullptr);
    effect->setParameter(PARAM_PIN_TYPE, nullptr);
    effect->setParameter(PARAM_LENGTH, nullptr);
    effect->setParameter(PARAM_LENGTH, buffer);
    for (int32_t index = PARAM_MU; index <= PARAM_DELAY; ++index) {
        context.addCase();
        std::memset(buffer, kPattern, sizeof buffer);
        context.check(effect->getParameter(index, buffer) == 0,
                      "GetParameter(%d) does not return 0", index);
    }
}

void checkRegistration(GroupContext& context, EffectUnderTest& effect) {
    struct Expected {
        const char* name;
        int32_t index;
        int32_t valueType;
        int32_t valueSize;
        bool enabled;
    };
    static const Expected kTable[] = {
        {"Reset", 5, 9, 1, true},
        {"Delay Adapt.", 4, 4, 4, true},
        {"Taps Output", 1, 9, 1, true},
        {"Length Filetr", 3, 8, 512, false},
        {"MU Value", 0, 7, 8, true},
        {"Pin Type", 2, 10, static_cast<int32_t>(sizeof(StreamFormat)), true}};
    for (int round = 0; round < 2; ++round) {
        context.addCase();
        effect.host.parameters.clear();
        effect->registerParameters();
        if (!context.check(effect.host.parameters.size() == 6,
                           "RegisterParameters registered %zu parameters",
                           effect.host.parameters.size())) {
            continue;
        }
        for (size_t i = 0; i < 6; ++i) {
            const auto& registered = effect.host.parameters[i];
            const Expected& expected = kTable[i];
            context.check(registered.name() == expected.name &&
                              registered.descriptor.index == expected.index &&
                              registered.descriptor.valueType == expected.valueType &&
                              registered.descriptor.valueSize == expected.valueSize &&
                              registered.enabled == expected.enabled,
                          "registered parameter %zu is \"%s\" index %d type %d size %d", i,
                          registered.name().c_str(), registered.descriptor.index,
                          registered.descriptor.valueType, registered.descriptor.valueSize);
        }
    }
}

void checkReservedSlots(GroupContext& context, EffectUnderTest& effect) {
    qbhost::SeededRandom& random = context.random();
    const LEEffectOps& ops = effect->ops();
    LEEffect* self = effect->raw();
    for (int i = 0; i < 32; ++i) {
        context.addCase();
        intptr_t w[11];
        for (intptr_t& word : w) {
            word = random.chance(0.3) ? 0 : static_cast<intptr_t>(random.next());
        }
        context.check(ops.reserved14(self, w[0]) == 0, "reserved slot 14 does not return 0");
        context.check(ops.reserved15(self, w[0], w[1], w[2], w[3], w[4], w[5], w[6]) == 1,
                      "reserved slot 15 does not return 1");
        context.check(ops.reserved16(self, w[0], w[1]) == 1, "reserved slot 16 does not return 1");
        ops.reserved19(self, w[0], w[1]);
        ops.reserved21(self, w[0], w[1], w[2]);
        context.check(ops.reserved22(self, w[0], w[1], w[2]) == 0,
                      "reserved slot 22 does not return 0");
        context.check(ops.reserved23(self, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8],
                                     w[9], w[10]) == 0,
                      "reserved slot 23 does not return 0");
        context.check(ops.reserved24(self, w[0], w[1], w[2], w[3]) == 0,
                      "reserved slot 24 does not return 0");
    }
}

void checkLengthNotices(GroupContext& context, EffectUnderTest& effect) {
    constexpr int32_t kLengths[] = {INT_MIN, -1, 0, 1, 3, 1000, 1024, 1 << 30, INT_MAX};
    constexpr int32_t kSelectors[] = {INT_MIN, -1, 0, 1, 2};
    for (int32_t streamFlags : {FMT_PLAY_BUFFER, FMT_VECTOR | FMT_INT16}) {
        effect.setStream(streamFlags, 512);
        for (int32_t length : kLengths) {
            for (int32_t selector : kSelectors) {
                context.addCase();
                effect->onLengthChange(length, selector);
            }
        }
    }
    // Also while a run is active: the run keeps its length. Its first block is processed at
    // that length from zero weights; a block of a length the notices named is left unprocessed.
    constexpr int32_t kRunLength = 16;
    constexpr int32_t kNoticedLength = 1024;
    qbhost::SeededRandom& random = context.random();
    effect.setStream(FMT_PLAY_BUFFER, kRunLength);
    effect->start();
    for (int32_t length : kLengths) {
        context.addCase();
        effect->onLengthChange(length, 1);
    }
    BlockCall call(FMT_PLAY_BUFFER, kRunLength, kRunLength);
    processSignal(effect, call, SignalKind::Noise, random);
    checkProcessedOutputs(context, effect, call, "block after OnLengthChange during a run");
    context.check(errorEqualsTarget(call),
                  "OnLengthChange during a run: its first block does not start from zero weights "
                  "at the run's length");
    BlockCall noticed(FMT_PLAY_BUFFER, kNoticedLength, kNoticedLength);
    effect.host.blockLength = kNoticedLength;
    processSignal(effect, noticed, SignalKind::Noise, random);
    effect.host.blockLength = kRunLength;
    checkUntouchedOutputs(context, noticed,
                          "OnLengthChange during a run: a block of the noticed length");
    context.addBlocks(2);
    effect->stop();
}

void checkPanelWindow(GroupContext& context, EffectUnderTest& effect) {
    if (!context.options().windowsCanBeMade) {
        context.note("GetPanelWindow not checked: %s", context.options().panelNote.c_str());
        return;
    }
    context.addCase();
    const HWND window = effect->getPanelWindow();
    if (!context.check(window != nullptr, "GetPanelWindow returned null")) return;
    context.check(effect->getPanelWindow() == window,
                  "GetPanelWindow gives a different window each time");
    const PanelAccess* panel = context.options().panel;
    if (panel != nullptr) {
        context.check(panel->exists(window), "GetPanelWindow gives a window that does not exist");
    }
}

void checkEmptyLoad(GroupContext& context, EffectUnderTest& effect) {
    context.addCase();
    effect.host.setDocument({});
    effect->saveState();
    const std::vector<uint8_t> before = effect.host.document;
    effect.host.setDocument({});
    effect->loadState();
    effect.host.setDocument({});
    effect->saveState();
    context.check(effect.host.document == before,
                  "LoadState from a document that delivers nothing changed the saved state");
}

// Calls outside the contract (null where a buffer or record is required) and a protocol point
// the interface leaves open (the host's pins after a load that turns the taps output on) are
// not failures: each runs in a child process and the report says which ones the effect
// survives.
void probeContractViolations(GroupContext& context) {
    struct Probe {
        const char* name;
        std::function<void(EffectUnderTest&, BlockCall&)> call;
    };
    const uint8_t process = 1;
    const Probe probes[] = {
        {"Process(null inputs)",
         [&](EffectUnderTest& e, BlockCall&) { e->process(nullptr, nullptr, &process); }},
        {"Process(null input record)",
         [&](EffectUnderTest& e, BlockCall&) {
             StreamFormat* inputs[2] = {nullptr, nullptr};
             e->process(inputs, nullptr, &process);
         }},
        {"Process(null outputs)",
         [&](EffectUnderTest& e, BlockCall& call) {
             StreamFormat records[2] = {};
             for (StreamFormat& record : records) {
                 record.flags = FMT_PLAY_BUFFER;
                 record.length = 16;
             }
             records[0].data = call.source.data();
             records[1].data = call.target.data();
             StreamFormat* inputs[2] = {&records[0], &records[1]};
             e->process(inputs, nullptr, &process);
         }},
        {"Process with one output pin after LoadState turned the taps output on",
         [&](EffectUnderTest& e, BlockCall& call) {
             std::vector<uint8_t> state(10, 0);
             state[8] = 1;
             e.host.setDocument(state);
             e->loadState();
             call.process(*e, 1, &process);
         }},
        {"SetParameter(0, null)",
         [](EffectUnderTest& e, BlockCall&) { e->setParameter(PARAM_MU, nullptr); }},
        {"SetParameter(1, null)",
         [](EffectUnderTest& e, BlockCall&) { e->setParameter(PARAM_TAPS_OUTPUT, nullptr); }},
        {"SetParameter(4, null)",
         [](EffectUnderTest& e, BlockCall&) { e->setParameter(PARAM_DELAY, nullptr); }},
        {"GetParameter(0..4, null)",
         [](EffectUnderTest& e, BlockCall&) {
             for (int32_t index = PARAM_MU; index <= PARAM_DELAY; ++index)
                 e->getParameter(index, nullptr);
         }},
        {"GetName(null)", [](EffectUnderTest& e, BlockCall&) { e->getName(nullptr); }},
        {"GetPinName(0, 0, null)",
         [](EffectUnderTest& e, BlockCall&) { e->getPinName(0, 0, nullptr); }},
        {"GetPinFormat(0, 0, null)",
         [](EffectUnderTest& e, BlockCall&) { e->getPinFormat(0, 0, nullptr); }},
    };
    std::string survived;
    std::string crashed;
    bool probed = false;
    for (const Probe& probe : probes) {
        context.addCase();
        const ProbeOutcome outcome = probeInChild([&] {
            EffectUnderTest effect(context.module());
            effect.setStream(FMT_PLAY_BUFFER, 16);
            effect->start();
            BlockCall call(FMT_PLAY_BUFFER, 16, 16);
            probe.call(effect, call);
            effect->stop();
        });
        if (outcome == ProbeOutcome::NotProbed) continue;
        probed = true;
        std::string& list = outcome == ProbeOutcome::Survived ? survived : crashed;
        list += list.empty() ? "" : ", ";
        list += probe.name;
    }
    if (!probed) {
        context.note("calls outside the contract not probed here (no child processes)");
        return;
    }
    context.note("probed in a child process, survives: %s",
                 survived.empty() ? "none" : survived.c_str());
    context.note("probed in a child process, crashes: %s",
                 crashed.empty() ? "none" : crashed.c_str());
}

}  // namespace

void runSlotEdgesGroup(GroupContext& context) {
    EffectUnderTest effect(context.module());
    if (!context.check(effect.ok(), "LoadEffect returned null")) return;
    checkName(context, effect);
    checkPinNames(context, effect);
    checkPinFormats(context, effect);
    checkPinCounts(context, effect);
    checkParameterIndices(context, effect);
    checkRegistration(context, effect);
    checkReservedSlots(context, effect);
    checkLengthNotices(context, effect);
    checkPanelWindow(context, effect);
    checkEmptyLoad(context, effect);
    probeContractViolations(context);
}

}  // namespace qbvalidate
