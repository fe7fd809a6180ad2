// The settings the host keeps with its documents: 10 bytes in three pieces, the step size
// (f64), the taps output byte and the power normalisation byte.
#include <cmath>

#include "../boundary/parameter_index.h"
#include "plugin.h"
#include "plugin_ops.h"

namespace {

template <typename T>
void loadPiece(PlugIn& plugIn, T& into) {
    // A request the host cannot fill delivers nothing and leaves the value as it was.
    hostRequest(&plugIn, HOST_LOAD_BYTES, static_cast<int32_t>(sizeof into), &into);
}

template <typename T>
void savePiece(PlugIn& plugIn, const T& from) {
    hostRequest(&plugIn, HOST_SAVE_BYTES, static_cast<int32_t>(sizeof from), &from);
}

}  // namespace

namespace plugin_ops {

void QB_STDCALL saveState(LEEffect* self) {
    PlugIn& plugIn = *PlugIn::from(self);
    const FilterSettings& settings = plugIn.settings;
    const double mu = settings.stepSize.load(std::memory_order_relaxed);
    const uint8_t tapsOutput = settings.tapsOutput.load(std::memory_order_relaxed);
    const uint8_t powerNorm = settings.powerNormalisation.load(std::memory_order_relaxed);
    savePiece(plugIn, mu);
    savePiece(plugIn, tapsOutput);
    savePiece(plugIn, powerNorm);
}

void QB_STDCALL loadState(LEEffect* self) {
    PlugIn& plugIn = *PlugIn::from(self);
    FilterSettings& settings = plugIn.settings;
    // Loaded into copies of the settings (the host writes raw bytes; the engine may read the
    // settings meanwhile), then stored whole.
    double mu = settings.stepSize.load(std::memory_order_relaxed);
    uint8_t tapsOutput = settings.tapsOutput.load(std::memory_order_relaxed);
    uint8_t powerNorm = settings.powerNormalisation.load(std::memory_order_relaxed);
    loadPiece(plugIn, mu);
    loadPiece(plugIn, tapsOutput);
    loadPiece(plugIn, powerNorm);

    // A damaged document must not make the filter diverge: an infinite or NaN step size is
    // not taken. Finite values are taken as saved.
    if (std::isfinite(mu)) settings.stepSize.store(mu, std::memory_order_relaxed);
    // The panel shows any non-zero byte as on, and the engine must agree with it.
    settings.tapsOutput.store(tapsOutput != 0 ? 1 : 0, std::memory_order_relaxed);
    settings.powerNormalisation.store(powerNorm != 0 ? 1 : 0, std::memory_order_relaxed);

    plugIn.panel.ShowLoadedSettings();
    hostRequest(&plugIn, HOST_PARAMETER_CHANGED, PARAM_LENGTH, intptr_t{0});
}

}  // namespace plugin_ops
