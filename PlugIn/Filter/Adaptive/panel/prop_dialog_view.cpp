// The panel as a view of the effect's settings: the updates the effect's operations ask for,
// carried out at once on the panel's thread or posted to it from any other, and the fields'
// texts followed into the settings.
#include <cstdio>
#include <cstring>

#include "../boundary/parameter_index.h"
#include "decimal_text.h"
#include "prop_dialog.h"
#include "step_size.h"

namespace {

enum PostedUpdate : WPARAM {
    UPDATE_DELAY_ENABLED = 1,  // lParam: 1 enabled, 0 disabled
    UPDATE_STEP_SIZE,          // the settings' committed step size
    UPDATE_DELAY,              // lParam: the delay
    UPDATE_TAPS_OUTPUT,        // lParam: 1 on, 0 off
    UPDATE_LOADED_SETTINGS,
    UPDATE_LENGTH_ORDER,  // lParam: the length
    UPDATE_PIN_TYPE,      // the posted pin type
};

// A field's text as a run reads it: a zero-filled 512-byte buffer, at most 500 characters.
struct FieldText {
    char text[512] = {};
    explicit FieldText(const CEditExt& field) { field.GetWindowText(text, 501); }
};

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

StreamFormat currentStreamFormat(LEEffect* effect) {
    StreamFormat format;
    std::memset(&format, 0, sizeof format);
    hostRequest(effect, HOST_GET_STREAM_FORMAT, 0, &format);
    return format;
}

}  // namespace

bool PropDialog::OnPanelThread() const {
    return std::this_thread::get_id() == m_panelThread;
}

bool PropDialog::PostUnlessOnPanelThread(WPARAM update, LPARAM value) {
    // Without a window every window call is harmless, from any thread.
    if (m_hWnd == nullptr || OnPanelThread()) return false;
    ::PostMessage(m_hWnd, WM_PANEL_UPDATE, update, value);
    return true;
}

void PropDialog::CarryOutPostedUpdate(WPARAM update, LPARAM value) {
    FilterSettings* settings = m_subject.settings;
    switch (update) {
        case UPDATE_DELAY_ENABLED:
            EnableDelayField(value != 0);
            break;
        case UPDATE_STEP_SIZE:
            if (settings != nullptr) ShowStepSize(settings->stepSize.load());
            break;
        case UPDATE_DELAY:
            ShowDelay(static_cast<int32_t>(value));
            break;
        case UPDATE_TAPS_OUTPUT:
            ShowTapsOutput(value != 0);
            break;
        case UPDATE_LOADED_SETTINGS:
            ShowLoadedSettingsNow();
            break;
        case UPDATE_LENGTH_ORDER:
            ShowOrder(static_cast<int32_t>(value));
            break;
        case UPDATE_PIN_TYPE: {
            RequestedPinType requested;
            {
                const std::lock_guard<std::mutex> lock(m_postedPinTypeLock);
                requested = m_postedPinType;
            }
            ApplyPinTypeNow(requested);
            break;
        }
        default:
            break;
    }
}

void PropDialog::EnableDelayField(bool enable) {
    if (PostUnlessOnPanelThread(UPDATE_DELAY_ENABLED, enable ? 1 : 0)) return;
    qbui::ModuleStateScope moduleState;
    m_edDelay.EnableWindow(enable ? TRUE : FALSE);
}

void PropDialog::ShowStepSize(double value) {
    // The run takes the value itself, not its fifteen shown decimals; also with no window.
    if (m_subject.settings != nullptr) {
        m_subject.settings->fieldStepSize.store(value, std::memory_order_relaxed);
    }
    if (PostUnlessOnPanelThread(UPDATE_STEP_SIZE, 0)) return;
    qbui::ModuleStateScope moduleState;
    const StepSizeText shown = stepSizeText(value);
    m_muWrittenText = shown.text;
    m_muWrittenValue = value;
    m_edMu.SetValueText(shown.text);
}

void PropDialog::ShowDelay(int32_t delay) {
    if (m_subject.settings != nullptr) {
        m_subject.settings->fieldDelay.store(delay, std::memory_order_relaxed);
    }
    if (PostUnlessOnPanelThread(UPDATE_DELAY, delay)) return;
    qbui::ModuleStateScope moduleState;
    char text[32] = {};
    std::snprintf(text, sizeof text, "%d", static_cast<int>(delay));
    m_edDelay.SetValueText(text);
}

void PropDialog::ShowTapsOutput(bool on) {
    if (PostUnlessOnPanelThread(UPDATE_TAPS_OUTPUT, on ? 1 : 0)) return;
    qbui::ModuleStateScope moduleState;
    m_chkTapsOutput.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

void PropDialog::ShowLoadedSettings() {
    if (m_subject.settings != nullptr) {
        m_subject.settings->fieldStepSize.store(m_subject.settings->stepSize.load());
    }
    if (PostUnlessOnPanelThread(UPDATE_LOADED_SETTINGS, 0)) return;
    ShowLoadedSettingsNow();
}

void PropDialog::ShowLoadedSettingsNow() {
    qbui::ModuleStateScope moduleState;
    const FilterSettings* settings = m_subject.settings;
    if (settings == nullptr) return;
    m_chkTapsOutput.SetCheck(settings->tapsOutput.load() != 0 ? BST_CHECKED : BST_UNCHECKED);
    m_chkPowerNorm.SetCheck(settings->powerNormalisation.load() != 0 ? BST_CHECKED : BST_UNCHECKED);
    ShowStepSize(settings->stepSize.load());
    showStreamFormat(*this, currentStreamFormat(m_subject.effect));
}

void PropDialog::ShowLengthOrder(int32_t length) {
    if (PostUnlessOnPanelThread(UPDATE_LENGTH_ORDER, length)) return;
    qbui::ModuleStateScope moduleState;
    ShowOrder(length);
}

void PropDialog::ApplyPinType(const RequestedPinType& requested) {
    if (m_hWnd != nullptr && !OnPanelThread()) {
        {
            const std::lock_guard<std::mutex> lock(m_postedPinTypeLock);
            m_postedPinType = requested;
        }
        ::PostMessage(m_hWnd, WM_PANEL_UPDATE, UPDATE_PIN_TYPE, 0);
        return;
    }
    ApplyPinTypeNow(requested);
}

void PropDialog::ApplyPinTypeNow(const RequestedPinType& requested) {
    qbui::ModuleStateScope moduleState;
    const StreamFormat current = currentStreamFormat(m_subject.effect);
    if (requested.flags == current.flags && requested.secondLength == current.secondLength) return;
    SelectItemByFlags(m_cbPinKind, requested.flags, FMT_PIN_KIND_MASK);
    if ((requested.flags & FMT_PLAY_BUFFER) == 0) {
        SelectItemByFlags(m_cbSampleType, requested.flags, FMT_PANEL_SAMPLE_TYPE_MASK);
        if ((requested.flags & FMT_KEEP_LENGTH) == 0) {
            char text[32] = {};
            std::snprintf(text, sizeof text, "%d", static_cast<int>(requested.length));
            m_edLength.SetValueText(text);
        }
    }
    ApplyPinSettings();
}

void PropDialog::OnMuTextChanged() {
    if (m_subject.settings == nullptr) return;
    const FieldText field(m_edMu);
    // The effect's own text stands for the exact value it showed; any other text is read as a
    // run reads a number.
    const double value =
        m_muWrittenText == field.text ? m_muWrittenValue : parseDecimalReal(field.text);
    m_subject.settings->fieldStepSize.store(value, std::memory_order_relaxed);
}

void PropDialog::OnDelayTextChanged() {
    if (m_subject.settings == nullptr) return;
    const FieldText field(m_edDelay);
    m_subject.settings->fieldDelay.store(parseDecimalInt(field.text), std::memory_order_relaxed);
}
