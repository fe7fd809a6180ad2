// The panel's answers to the user's actions: each changes the effect's fields and tells the
// host, with the pin and parameter changes bracketed by host requests 131 and 132.
#include <cstring>

#include "../boundary/parameter_index.h"
#include "decimal_text.h"
#include "numeric_text.h"
#include "prop_dialog.h"
#include "step_size.h"

namespace {

constexpr int32_t kPinKindVector = FMT_VECTOR;
constexpr int32_t kPinKindPlayBuffer = FMT_PLAY_BUFFER;
constexpr int32_t kShortestVector = 2;

PinFormat emptyPinFormat() {
    PinFormat format;
    std::memset(&format, 0, sizeof format);
    return format;
}

void request(LEEffect* effect, int32_t code, int32_t arg = 0) {
    hostRequest(effect, code, arg, intptr_t{0});
}

}  // namespace

void PropDialog::OnPinSelChange() {
    ApplyPinSettings();
}

void PropDialog::ApplyPinSettings() {
    LEEffect* effect = m_subject.effect;
    const int32_t kind = SelectedItemData(m_cbPinKind);
    int32_t length = 1;
    int32_t flags = 0;
    if (kind == kPinKindPlayBuffer) {
        m_cbSampleType.EnableWindow(FALSE);
        m_edLength.EnableWindow(FALSE);
        length = hostRequest(effect, HOST_GET_BLOCK_LENGTH, 0, intptr_t{1});
        flags = FMT_PLAY_BUFFER;
    } else {
        m_cbSampleType.EnableWindow(TRUE);
        if (kind == kPinKindVector) {
            m_edLength.EnableWindow(TRUE);
            char text[16] = {};
            m_edLength.GetWindowText(text, static_cast<int>(sizeof text));
            // Saturating where atoi would overflow; the field allows 7 digits anyway.
            const int32_t typed = parseDecimalInt(text);
            if (typed < kShortestVector) {
                length = kShortestVector;
                m_edLength.SetValueText("2");
            } else {
                length = typed;
            }
        } else {
            m_edLength.EnableWindow(FALSE);
        }
        // With no sample type selected this is -1, and nothing is announced below.
        flags = kind | SelectedItemData(m_cbSampleType);
    }

    if (length > 0) {
        ShowOrder(length);
        request(effect, HOST_PARAMETER_CHANGED, PARAM_LENGTH);
    }
    if (flags <= 0) return;

    request(effect, HOST_BEGIN_PANEL_CHANGE);
    PinFormat format = emptyPinFormat();
    format.flags = flags;
    format.length = length;
    format.secondLength = length;
    hostRequest(effect, HOST_SET_OUTPUT_FORMAT, PIN_OUTPUT_ERROR, &format);
    // The count is asked again before every pin: the host may change it on the way.
    for (int32_t i = 0; effect != nullptr && i < effect->ops->getInputCount(effect); ++i) {
        hostRequest(effect, HOST_SET_INPUT_FORMAT, i, &format);
    }
    if (m_subject.settings != nullptr &&
        m_subject.settings->tapsOutput.load(std::memory_order_relaxed) != 0) {
        format.flags = FMT_VECTOR | FMT_DOUBLE64;
        format.streamFlag = 0;
        hostRequest(effect, HOST_SET_OUTPUT_FORMAT, PIN_OUTPUT_TAPS, &format);
    }
    request(effect, HOST_PARAMETER_CHANGED, PARAM_PIN_TYPE);
    request(effect, HOST_END_PANEL_CHANGE);
}

void PropDialog::CommitMu() {
    char text[64] = {};
    m_edMu.GetWindowText(text, 60);
    // Decimal notation only: a text such as "nan" or "inf" reads as 0, never as a non-number.
    const BoundedStepSize x = boundStepSize(numeric_text::parseDecimal(text));
    if (x.changed) ShowStepSize(x.value);
    LEEffect* effect = m_subject.effect;
    request(effect, HOST_BEGIN_PANEL_CHANGE);
    if (m_subject.settings != nullptr) {
        m_subject.settings->stepSize.store(x.value, std::memory_order_relaxed);
    }
    request(effect, HOST_PARAMETER_CHANGED, PARAM_MU);
    request(effect, HOST_END_PANEL_CHANGE);
}

void PropDialog::OnTapsOutputClicked() {
    LEEffect* effect = m_subject.effect;
    FilterSettings* settings = m_subject.settings;
    if (effect == nullptr || settings == nullptr) return;
    const int state = m_chkTapsOutput.GetCheck();
    request(effect, HOST_BEGIN_PANEL_CHANGE);
    if (state == BST_CHECKED) {
        StreamFormat stream;
        std::memset(&stream, 0, sizeof stream);
        hostRequest(effect, HOST_GET_STREAM_FORMAT, 0, &stream);
        PinFormat taps = impulseResponsePinFormat(stream.length);
        // The pin exists before the engine starts writing to it, and is gone only after.
        effect->ops->setOutputCount(effect, 2, &taps);
        settings->tapsOutput.store(1, std::memory_order_relaxed);
    } else {
        settings->tapsOutput.store(0, std::memory_order_relaxed);
        effect->ops->setOutputCount(effect, 1, nullptr);
    }
    request(effect, HOST_PARAMETER_CHANGED, PARAM_TAPS_OUTPUT);
    request(effect, HOST_END_PANEL_CHANGE);
}

void PropDialog::OnPowerNormClicked() {
    if (m_subject.settings == nullptr) return;
    m_subject.settings->powerNormalisation.store(m_chkPowerNorm.GetCheck() == BST_CHECKED ? 1 : 0,
                                                 std::memory_order_relaxed);
}

void PropDialog::OnResetClicked() {
    if (m_subject.requestReset != nullptr) m_subject.requestReset(m_subject.effect);
}

void PropDialog::OnClose() {
    // The default processing turns the close into the Cancel command, which then ends the
    // panel (OnCancel).
    m_bCloseRequested = 1;
    Default();
}

void PropDialog::OnCancel() {
    // Escape leaves the panel open; only the window's close command ends it.
    if (m_bCloseRequested == 1) CDialog::OnCancel();
    m_bCloseRequested = 0;
}

void PropDialog::OnOK() {
    // Enter leaves the panel open.
    m_bCloseRequested = 0;
}

LRESULT PropDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Every handler touches the panel and the effect: in the module's own state.
    qbui::ModuleStateScope moduleState;
    if (message == WM_PANEL_UPDATE) {
        CarryOutPostedUpdate(wParam, lParam);
        return 0;
    }
    if (message == WM_VALUE_COMMITTED) {
        const auto id = static_cast<int>(wParam);
        if (id == m_edLength.GetDlgCtrlID()) {
            ApplyPinSettings();
        } else if (id == m_edDelay.GetDlgCtrlID()) {
            // The delay lives in the field's text; the host only learns that it changed.
            request(m_subject.effect, HOST_PARAMETER_CHANGED, PARAM_DELAY);
        } else if (id == m_edMu.GetDlgCtrlID()) {
            CommitMu();
        }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
