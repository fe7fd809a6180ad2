// The settings the host keeps with its documents: 10 bytes in three pieces, the step size
// (f64), the taps output byte and the power normalisation byte.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "plugin.h"
#include "plugin_ops.h"
#include "step_size.h"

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

// Brings the pin controls in line with the host's stream format, without announcing anything.
void showStreamFormat(PropDialog& panel, const StreamFormat& stream) {
    const int32_t flags = stream.flags;
    if ((flags & FMT_PLAY_BUFFER) != 0) {
        panel.m_cbPinKind.SetCurSel(1);
        panel.m_cbSampleType.SetCurSel(0);
        panel.m_cbSampleType.EnableWindow(FALSE);
        panel.m_edLength.EnableWindow(FALSE);
    } else {
        panel.m_cbSampleType.EnableWindow(TRUE);
        if ((flags & FMT_VECTOR) != 0) {
            panel.m_cbPinKind.SetCurSel(0);
            panel.m_edLength.EnableWindow(TRUE);
            char text[32] = {};
            std::snprintf(text, sizeof text, "%d", static_cast<int>(stream.length));
            panel.m_edLength.SetValueText(text);
        }
        // In this order, so that the last type present wins.
        if ((flags & FMT_INT32) != 0) panel.m_cbSampleType.SetCurSel(0);
        if ((flags & FMT_INT16) != 0) panel.m_cbSampleType.SetCurSel(1);
        if ((flags & FMT_FLOAT32) != 0) panel.m_cbSampleType.SetCurSel(2);
        if ((flags & FMT_DOUBLE64) != 0) panel.m_cbSampleType.SetCurSel(3);
    }
    panel.ShowOrder(stream.length);
}

}  // namespace

namespace plugin_ops {

void QB_STDCALL saveState(LEEffect* self) {
    PlugIn& plugIn = *PlugIn::from(self);
    const double mu = plugIn.mu.load(std::memory_order_relaxed);
    const uint8_t tapsOutput = plugIn.tapsOutput.load(std::memory_order_relaxed);
    const uint8_t powerNorm = plugIn.powerNorm;
    savePiece(plugIn, mu);
    savePiece(plugIn, tapsOutput);
    savePiece(plugIn, powerNorm);
}

void QB_STDCALL loadState(LEEffect* self) {
    PlugIn& plugIn = *PlugIn::from(self);
    // Loaded into copies of the fields (the host writes raw bytes; the engine may read the
    // fields meanwhile), then stored whole.
    double mu = plugIn.mu.load(std::memory_order_relaxed);
    uint8_t tapsOutput = plugIn.tapsOutput.load(std::memory_order_relaxed);
    uint8_t powerNorm = plugIn.powerNorm;
    loadPiece(plugIn, mu);
    loadPiece(plugIn, tapsOutput);
    loadPiece(plugIn, powerNorm);

    // A damaged document must not make the filter diverge: an infinite or NaN step size is
    // not taken. Finite values are taken as saved.
    if (std::isfinite(mu)) plugIn.mu.store(mu, std::memory_order_relaxed);
    // The panel shows any non-zero byte as on, and the engine must agree with it.
    plugIn.tapsOutput.store(tapsOutput != 0 ? 1 : 0, std::memory_order_relaxed);
    plugIn.powerNorm = powerNorm != 0 ? 1 : 0;

    qbui::ModuleStateScope moduleState;
    PropDialog& panel = plugIn.panel;
    panel.m_chkTapsOutput.SetCheck(
        plugIn.tapsOutput.load(std::memory_order_relaxed) != 0 ? BST_CHECKED : BST_UNCHECKED);
    panel.m_chkPowerNorm.SetCheck(plugIn.powerNorm != 0 ? BST_CHECKED : BST_UNCHECKED);
    showStepSize(panel.m_edMu, plugIn.mu.load(std::memory_order_relaxed));

    StreamFormat stream;
    std::memset(&stream, 0, sizeof stream);
    hostRequest(&plugIn, HOST_GET_STREAM_FORMAT, 0, &stream);
    showStreamFormat(panel, stream);
    hostRequest(&plugIn, HOST_PARAMETER_CHANGED, 3, intptr_t{0});
}

}  // namespace plugin_ops
