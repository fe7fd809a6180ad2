// Random automation during runs: every parameter set between blocks with extremes and garbage,
// the panel's controls used in between (where this program reaches them), resets and delay
// changes. Whatever was set, the parameters read back inside their ranges and the outputs stay
// finite for finite input.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "host/validate/expected_limits.h"
#include "host/validate/panel_access.h"
#include "host/validate/run_helpers.h"
#include "host/validate/validation_groups.h"

namespace qbvalidate {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

constexpr int kLengthField = 6002;
constexpr int kMuField = 6003;
constexpr int kDelayField = 9000;
constexpr int kPinKindCombo = 6000;
constexpr int kSampleTypeCombo = 6001;
constexpr int kTapsCheckBox = 6006;
constexpr int kResetButton = 6005;

double garbageMu(qbhost::SeededRandom& random) {
    static const double kValues[] = {kNan,
                                     -kNan,
                                     kInf,
                                     -kInf,
                                     -0.5,
                                     -1e300,
                                     1e300,
                                     2.0,
                                     1.0,
                                     0.0,
                                     -0.0,
                                     1e-320,
                                     kExpectedStepMaximum,
                                     kExpectedStepAboveRange,
                                     kExpectedStepBelowRange,
                                     5e-324};
    if (random.chance(0.3)) return random.anyBits();
    if (random.chance(0.3)) return random.uniform(0.0, 1.0);
    return random.pick(kValues);
}

int32_t garbageDelay(qbhost::SeededRandom& random) {
    static const int32_t kValues[] = {
        INT_MIN, -1000,  -1, 0, 1, 3, kExpectedDelayMaximum, kExpectedDelayMaximum + 1,
        9999,    INT_MAX};
    return random.chance(0.5) ? random.pick(kValues) : static_cast<int32_t>(random.word());
}

StreamFormat garbageFormat(qbhost::SeededRandom& random, int32_t runLength) {
    StreamFormat format;
    auto* bytes = reinterpret_cast<uint8_t*>(&format);
    for (size_t i = 0; i < sizeof format; ++i) bytes[i] = static_cast<uint8_t>(random.below(256));
    format.data = nullptr;
    static const int32_t kFlags[] = {
        0, 1, 2, 3, FMT_VECTOR | FMT_INT8, 0x5, 0x9, 0x21, 0x41, 0x141, 0x7f, -1, 0x100};
    static const int32_t kLengths[] = {INT_MIN, -1, 0, 1, 2, 16, 100, 1024, 999999, INT_MAX};
    if (random.chance(0.7)) format.flags = random.pick(kFlags);
    if (random.chance(0.7)) format.length = random.chance(0.5) ? runLength : random.pick(kLengths);
    if (random.chance(0.5)) format.secondLength = format.length;
    return format;
}

// The leading decimal integer of a text, clamped to the int32 range (atoi is undefined for a
// value out of range, and the texts tried include such values).
int32_t leadingInteger(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value < INT32_MIN) return INT32_MIN;
    if (value > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(value);
}

const char* garbageText(qbhost::SeededRandom& random, char* buffer, size_t size) {
    static const char* const kTexts[] = {"",
                                         "abc",
                                         "nan",
                                         "inf",
                                         "-inf",
                                         "1e400",
                                         "-5",
                                         "0x10",
                                         "1.5e-3",
                                         "0.5",
                                         "12.345",
                                         "   7",
                                         "5.",
                                         "-0",
                                         "1e-400",
                                         "99999999999999999999",
                                         "0.000000001",
                                         "2",
                                         "16",
                                         "1024",
                                         "1000"};
    if (random.chance(0.2)) {
        // A long run of digits with a point somewhere.
        const size_t length = 1 + random.index(size - 2);
        for (size_t i = 0; i < length; ++i) buffer[i] = static_cast<char>('0' + random.below(10));
        if (random.chance(0.5)) buffer[random.index(length)] = '.';
        buffer[length] = '\0';
        return buffer;
    }
    if (random.chance(0.3)) {
        std::snprintf(buffer, size, "%.*f", static_cast<int>(random.below(12)),
                      random.uniform(-2.0, 2.0));
        return buffer;
    }
    return random.pick(kTexts);
}

class Automation {
  public:
    Automation(GroupContext& context, EffectUnderTest& effect, const RunSettings& settings)
        : context_(context), random_(context.random()), effect_(effect), settings_(settings) {}

    // One random action between blocks; returns what it did, for failure messages.
    std::string act() {
        switch (random_.below(context_.options().panel != nullptr ? 8 : 6)) {
            case 0:
                return setMu();
            case 1:
                return setTaps();
            case 2:
                return setPinType();
            case 3:
                return setDelay();
            case 4: {
                const uint8_t any = static_cast<uint8_t>(random_.below(256));
                effect_->setParameter(PARAM_RESET, &any);
                return "SetParameter(5, reset)";
            }
            case 5:
                return readParameters();
            default:
                return usePanel();
        }
    }

    void checkRanges(const std::string& action) {
        const double mu = effect_->getMu();
        context_.check(mu >= 0.0 && mu <= 1.0,
                       "after %s: the step size reads back as %.17g, outside 0..1", action.c_str(),
                       mu);
        uint8_t taps = 0xEE;
        effect_->getParameter(PARAM_TAPS_OUTPUT, &taps);
        context_.check(taps == 0 || taps == 1, "after %s: taps output reads back as %d",
                       action.c_str(), taps);
        context_.check((taps == 1) == (effect_.host.outputCount >= 2),
                       "after %s: taps output %d but the host has %d output pins", action.c_str(),
                       taps, effect_.host.outputCount);
    }

  private:
    std::string setMu() {
        const double value = garbageMu(random_);
        effect_->setMu(value);
        char text[96];
        std::snprintf(text, sizeof text, "SetParameter(0, %.17g)", value);
        return text;
    }

    std::string setTaps() {
        const uint8_t value = random_.chance(0.5) ? static_cast<uint8_t>(random_.below(256))
                                                  : static_cast<uint8_t>(random_.below(2));
        effect_->setParameter(PARAM_TAPS_OUTPUT, &value);
        uint8_t taps = 0;
        effect_->getParameter(PARAM_TAPS_OUTPUT, &taps);
        context_.check(taps == (value != 0 ? 1 : 0), "SetParameter(1, %d) reads back as %d", value,
                       taps);
        return "SetParameter(1, " + std::to_string(value) + ")";
    }

    std::string setPinType() {
        const StreamFormat format = garbageFormat(random_, settings_.length);
        effect_->setParameter(PARAM_PIN_TYPE, &format);
        char text[96];
        std::snprintf(text, sizeof text, "SetParameter(2, flags 0x%x, lengths %d/%d)", format.flags,
                      format.length, format.secondLength);
        return text;
    }

    std::string setDelay() {
        const int32_t value = garbageDelay(random_);
        effect_->setDelay(value);
        context_.check(effect_->getDelay() == value, "SetParameter(4, %d) reads back as %d", value,
                       effect_->getDelay());
        return "SetParameter(4, " + std::to_string(value) + ")";
    }

    std::string readParameters() {
        char text[512];
        std::memset(text, 0x5A, sizeof text);
        effect_->getParameter(PARAM_LENGTH, text);
        const void* end = std::memchr(text, '\0', sizeof text);
        if (context_.check(end != nullptr, "GetParameter(3) gave no terminated text")) {
            bool digits = text[0] != '\0';
            for (const char* p = text; *p != '\0'; ++p) digits = digits && *p >= '0' && *p <= '9';
            context_.check(digits || std::strcmp(text, "Invalid Len") == 0,
                           "GetParameter(3) gave \"%.40s\"", text);
        }
        StreamFormat format{};
        effect_->getParameter(PARAM_PIN_TYPE, &format);
        return "GetParameter(2, 3)";
    }

    std::string usePanel() {
        const PanelAccess& panel = *context_.options().panel;
        HWND window = effect_->getPanelWindow();
        if (!panel.exists(window)) return "no panel window";
        char buffer[64];
        switch (random_.below(9)) {
            case 0: {
                const char* text = garbageText(random_, buffer, sizeof buffer);
                panel.commitText(window, kMuField, text, random_.chance(0.3));
                return std::string("MU field \"") + text + "\"";
            }
            case 1: {
                const char* text = garbageText(random_, buffer, sizeof buffer);
                panel.commitText(window, kDelayField, text, random_.chance(0.3));
                return std::string("delay field \"") + text + "\"";
            }
            case 2: {
                const char* text = garbageText(random_, buffer, sizeof buffer);
                panel.commitText(window, kLengthField, text, random_.chance(0.3));
                return std::string("length field \"") + text + "\"";
            }
            case 3: {
                static const short kDeltas[] = {120, -120, 1, -1, 60, 240, -32768, 32767, 0};
                const short delta = random_.pick(kDeltas);
                const int field = random_.chance(0.6) ? kMuField : kDelayField;
                panel.wheel(window, field, delta);
                return "wheel " + std::to_string(delta) + " on field " + std::to_string(field);
            }
            case 4:
                panel.clickCheckBox(window, kTapsCheckBox);
                context_.check(
                    panel.checked(window, kTapsCheckBox) == (effect_.host.outputCount >= 2),
                    "the taps check box and the host's output pins disagree");
                return "taps check box";
            case 5:
                panel.clickButton(window, kResetButton);
                return "reset button";
            case 6: {
                const int position = random_.between(-1, 4);
                const int combo = random_.chance(0.5) ? kPinKindCombo : kSampleTypeCombo;
                panel.selectItem(window, combo, position);
                return "combo " + std::to_string(combo) + " item " + std::to_string(position);
            }
            case 7: {
                const PanelKey key = random_.chance(0.5) ? PanelKey::enter : PanelKey::escape;
                panel.pressKey(window, random_.chance(0.5) ? kMuField : kResetButton, key);
                context_.check(panel.exists(window), "Enter or Escape closed the panel");
                return key == PanelKey::enter ? "Enter key" : "Escape key";
            }
            default: {
                const std::string text = panel.text(window, kDelayField);
                const int32_t delay = effect_->getDelay();
                context_.check(
                    std::to_string(delay) == text || text.empty() || delay == leadingInteger(text),
                    "the delay field shows \"%s\" but parameter 4 reads %d", text.c_str(), delay);
                return "read delay field";
            }
        }
    }

    GroupContext& context_;
    qbhost::SeededRandom& random_;
    EffectUnderTest& effect_;
    const RunSettings& settings_;
};

// The panel's controls reach the effect: a committed step size and delay read back as
// parameters, and the taps check box switches the taps output and the host's pins.
void checkPanelReachesEffect(GroupContext& context, EffectUnderTest& effect) {
    const PanelAccess& panel = *context.options().panel;
    HWND window = effect->getPanelWindow();
    context.addCase();
    if (!context.check(panel.exists(window), "the effect has no panel window")) return;
    panel.commitText(window, kMuField, "0.25", false);
    context.check(effect->getMu() == 0.25,
                  "the MU field's commit of 0.25 gives a step size of %.17g", effect->getMu());
    panel.commitText(window, kDelayField, "7", true);
    context.check(effect->getDelay() == 7, "the delay field's commit of 7 gives a delay of %d",
                  effect->getDelay());
    uint8_t before = 0;
    effect->getParameter(PARAM_TAPS_OUTPUT, &before);
    panel.clickCheckBox(window, kTapsCheckBox);
    uint8_t after = 0;
    effect->getParameter(PARAM_TAPS_OUTPUT, &after);
    context.check(after == (before == 0 ? 1 : 0) && (after == 1) == (effect.host.outputCount >= 2),
                  "the taps check box switched the taps output from %d to %d (%d output pins)",
                  before, after, effect.host.outputCount);
    panel.clickCheckBox(window, kTapsCheckBox);
}

void automatedRun(GroupContext& context, const RunSettings& settings, uint64_t blocks) {
    qbhost::SeededRandom& random = context.random();
    context.addCase();
    EffectUnderTest effect(context.module());
    if (!context.check(effect.ok(), "LoadEffect returned null")) return;
    effect.setStream(settings.flags, settings.length);
    if (context.options().panel != nullptr) checkPanelReachesEffect(context, effect);
    startRun(effect, settings);
    // The run's blocks keep the run's format, whatever the automation renegotiates.
    BlockCall call(settings.flags, settings.length, settings.length);
    Automation automation(context, effect, settings);
    std::string last = "start";
    for (uint64_t block = 0; block < blocks; ++block) {
        const int actions = static_cast<int>(random.below(3));
        for (int i = 0; i < actions; ++i) {
            last = automation.act();
            automation.checkRanges(last);
        }
        // Play buffers take the block length from the host: keep it the run's.
        effect.host.blockLength = settings.length;
        processSignal(effect, call, static_cast<SignalKind>(random.below(4)), random);
        context.addBlocks(1);
        const std::string where =
            describe(settings) + ", block " + std::to_string(block + 1) + " after " + last;
        checkProcessedOutputs(context, effect, call, where);
        if (context.failureCount() > 20) break;
    }
    // Settle: a sane step size and a reset bring the run back to zero weights.
    effect->setMu(0.01);
    effect.host.blockLength = settings.length;
    const uint8_t reset = 1;
    effect->setParameter(PARAM_RESET, &reset);
    processSignal(effect, call, SignalKind::Noise, random);
    context.check(errorIsZero(call), "%s: after automation the reset block does not output zeros",
                  describe(settings).c_str());
    processSignal(effect, call, SignalKind::Noise, random);
    context.check(errorEqualsTarget(call),
                  "%s: after automation and a reset the run does not start from zero weights",
                  describe(settings).c_str());
    context.addBlocks(2);
    effect->stop();
}

}  // namespace

void runAutomationGroup(GroupContext& context) {
    if (context.options().panel == nullptr) {
        context.note("panel actions skipped: %s", context.options().panelNote.c_str());
    }
    qbhost::SeededRandom& random = context.random();
    const uint64_t runs = context.scaled(16);
    for (uint64_t run = 0; run < runs; ++run) {
        RunSettings settings;
        settings.flags = random.pick(qbhost::sampleFormats()).flags;
        settings.length = 1 << random.between(0, 12);
        settings.mu = random.uniform(0.0, kExpectedStepAboveRange);
        settings.delay = random.between(0, 3);
        settings.taps = random.chance(0.5);
        const uint64_t blocks = settings.length >= 2048 ? 12 : 40;
        automatedRun(context, settings, blocks);
    }
}

}  // namespace qbvalidate
