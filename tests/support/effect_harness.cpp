/*
 * Drives one hosted effect the way a host does. The constructor fixes the stream format before the
 * effect is created, settings travel as text through the panel's controls, and each block goes
 * through one set of pins. run() builds on process(), which fills in the harness's own format and
 * passes on to processAs().
 */
#include "tests/support/effect_harness.h"

#include <cstdio>

#include "resource.h"
#include "ui/win32_compat.h"

namespace {

// The record length a play buffer carries; never the block length of these tests.
constexpr int32_t kPlayBufferRecordLength = 3;

HWND panelControl(qbhost::EffectClient& effect, int controlId) {
    return GetDlgItem(effect.getPanelWindow(), controlId);
}

}  // namespace

EffectHarness::EffectHarness(int32_t flags, int32_t n)
    : hosted_([&](qbhost::HostModel& host) {
          // These go in through the callback because HostedEffect runs it before creating the
          // effect. It uses the parameters, not n_ and flags_, which are initialised only after
          // hosted_.
          host.blockLength = n;
          const bool playBuffer = (flags & FMT_PLAY_BUFFER) != 0;
          host.setStream(flags, playBuffer ? kPlayBufferRecordLength : n, playBuffer ? 1 : 0);
      }),
      flags_(flags),
      n_(n) {}

void EffectHarness::setFieldText(int controlId, const std::string& text) {
    SetWindowTextA(panelControl(effect(), controlId), text.c_str());
}

std::string EffectHarness::fieldText(int controlId) {
    // Holds 511 characters and the terminator, so longer text comes back cut.
    char text[512] = {};
    GetWindowTextA(panelControl(effect(), controlId), text, sizeof text);
    return text;
}

bool EffectHarness::fieldEnabled(int controlId) {
    return IsWindowEnabled(panelControl(effect(), controlId)) != FALSE;
}

void EffectHarness::setMu(double mu) {
    char text[64];
    // Seventeen significant digits bring any double back unchanged: 0.3 is written as
    // 0.29999999999999999.
    std::snprintf(text, sizeof text, "%.17g", mu);
    setFieldText(IDC_MU, text);
}

void EffectHarness::setDelay(int32_t delay) {
    setFieldText(IDC_DELAY, std::to_string(delay));
}

void EffectHarness::requestReset() {
    const uint8_t ignored = 0;
    effect().setParameter(PARAM_RESET, &ignored);
}

int32_t EffectHarness::process(const void* source, const void* target, void* error, void* taps,
                               const uint8_t* control) {
    const bool playBuffer = (flags_ & FMT_PLAY_BUFFER) != 0;
    return processAs(flags_, playBuffer ? kPlayBufferRecordLength : n_, source, target, error, taps,
                     control);
}

int32_t EffectHarness::processAs(int32_t flags, int32_t length, const void* source,
                                 const void* target, void* error, void* taps,
                                 const uint8_t* control) {
    pins_.set(flags, length, const_cast<void*>(source), const_cast<void*>(target), error, taps);
    return pins_.processWith(effect(), control);
}

EffectHarness::Outputs EffectHarness::run(const std::vector<double>& x,
                                          const std::vector<double>& d) {
    // x and d must each hold at least n_ values, as only their pointers are passed on.
    Outputs out{std::vector<double>(static_cast<size_t>(n_), kUnwritten),
                std::vector<double>(static_cast<size_t>(n_), kUnwritten)};
    process(x.data(), d.data(), out.error.data(), out.taps.data());
    return out;
}
