// The effect's settings panel, PropDialog, whole: its window and controls, the view of the
// effect's settings, and its answers to the user's actions.
#include "panel/prop_dialog.h"

#include <cstdio>
#include <cstring>

#include "boundary/parameter_index.h"
#include "dsp/power_of_two.h"
#include "engine/filter_limits.h"
#include "panel/decimal_text.h"
#include "panel/numeric_text.h"
#include "settings/step_size.h"

QB_BEGIN_MESSAGE_MAP(PropDialog, CDialog)
QB_ON_WM_CLOSE()
QB_ON_BN_CLICKED(IDC_TAPS_OUTPUT, OnTapsOutputClicked)
QB_ON_BN_CLICKED(IDC_POWER_NORM, OnPowerNormClicked)
QB_ON_CBN_SELCHANGE(IDC_PIN_KIND, OnPinSelChange)
QB_ON_CBN_SELCHANGE(IDC_SAMPLE_TYPE, OnPinSelChange)
QB_ON_BN_CLICKED(IDC_RESET, OnResetClicked)
QB_ON_COMMAND_CODE(EN_CHANGE, IDC_MU, OnMuTextChanged)
QB_ON_COMMAND_CODE(EN_CHANGE, IDC_DELAY, OnDelayTextChanged)
QB_END_MESSAGE_MAP()

namespace {

struct ComboItemSpec {
    int position;
    const char* text;
    int32_t data;
};

constexpr ComboItemSpec kPinKindItems[] = {
    {0, "Vector", FMT_VECTOR},
    {1, "Play Buffer", FMT_PLAY_BUFFER},
};

constexpr ComboItemSpec kSampleTypeItems[] = {
    {0, "Integer 32bit", FMT_INT32},
    {1, "Integer 16bit", FMT_INT16},
    {2, "Float 32bit", FMT_FLOAT32},
    {3, "Double 64bit", FMT_DOUBLE64},
};

template <size_t N>
void insertItems(CComboBox& combo, const ComboItemSpec (&items)[N]) {
    for (const ComboItemSpec& item : items) {
        combo.InsertString(item.position, item.text);
        combo.SetItemData(item.position, static_cast<DWORD_PTR>(item.data));
    }
}

int32_t itemDataAsFlags(DWORD_PTR data) {
    return static_cast<int32_t>(static_cast<uint32_t>(data));
}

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

// The window and its controls.

PropDialog::PropDialog() : m_bCloseRequested(0) {}

PropDialog::~PropDialog() {
    // The window goes first, while the controls' objects still receive its last messages.
    qbui::ModuleStateScope moduleState;
    if (m_hWnd != nullptr) DestroyWindow();
}

BOOL PropDialog::CreatePanel() {
    qbui::ModuleStateScope moduleState;
    m_panelThread = std::this_thread::get_id();
    try {
        return Create(IDD, nullptr);
    } catch (...) {
        // No memory for the window's parts: the effect lives on without a panel window.
        if (m_hWnd != nullptr) DestroyWindow();
        return FALSE;
    }
}

void PropDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PIN_KIND, m_cbPinKind);
    DDX_Control(pDX, IDC_SAMPLE_TYPE, m_cbSampleType);
    DDX_Control(pDX, IDC_LENGTH, m_edLength);
    DDX_Control(pDX, IDC_ORDER, m_stOrder);
    DDX_Control(pDX, IDC_TAPS_OUTPUT, m_chkTapsOutput);
    DDX_Control(pDX, IDC_MU, m_edMu);
    DDX_Control(pDX, IDC_POWER_NORM, m_chkPowerNorm);
    DDX_Control(pDX, IDC_DELAY, m_edDelay);
}

BOOL PropDialog::OnInitDialog() {
    CDialog::OnInitDialog();

    m_edMu.SetValueText("0.000000001");
    m_edMu.LimitText(16);
    m_edMu.SetAllowDecimals(1);
    m_edMu.SetWheelEnabled(1);
    m_edMu.SetMaxValue(filter_limits::kModuleStepMaximum);
    m_edMu.SetMinValue(filter_limits::kModuleStepMinimum);

    m_edDelay.SetValueText("1");
    m_edDelay.LimitText(4);
    m_edDelay.SetAllowDecimals(0);
    m_edDelay.SetWheelEnabled(1);
    m_edDelay.SetMaxValue(filter_limits::kDelayMaximum);
    m_edDelay.SetMinValue(filter_limits::kDelayMinimum);

    LEEffect* effect = m_subject.effect;
    const int32_t blockLength = hostRequest(effect, HOST_GET_BLOCK_LENGTH, 0, intptr_t{1});
    ShowOrder(blockLength);
    hostRequest(effect, HOST_PARAMETER_CHANGED, PARAM_LENGTH, intptr_t{0});

    const FilterSettings* settings = m_subject.settings;
    const bool tapsOutput = settings != nullptr && settings->tapsOutput.load() == 1;
    const bool powerNorm = settings != nullptr && settings->powerNormalisation.load() == 1;
    m_chkTapsOutput.SetCheck(tapsOutput ? BST_CHECKED : BST_UNCHECKED);
    m_chkPowerNorm.SetCheck(powerNorm ? BST_CHECKED : BST_UNCHECKED);

    insertItems(m_cbPinKind, kPinKindItems);
    insertItems(m_cbSampleType, kSampleTypeItems);
    // Selections by position notify nothing, so the pins are not announced here.
    m_cbPinKind.SetCurSel(1);
    m_cbSampleType.SetCurSel(0);

    m_cbSampleType.EnableWindow(FALSE);
    m_edLength.EnableWindow(FALSE);

    m_edLength.LimitText(7);
    m_edLength.SetValueText("16");
    m_edLength.SetMaxValue(999999.0);
    m_edLength.SetMinValue(2.0);
    return TRUE;
}

void PropDialog::ShowOrder(int32_t length) {
    char text[32] = {};
    bool valid = false;
    const PowerOfTwoTest order = testPowerOfTwo(length);
    if (order.passes) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(order.order));
        valid = true;
    }
    if (!valid) std::snprintf(text, sizeof text, "%s", "Invalid Len");
    m_stOrder.SetWindowText(text);
}

void PropDialog::SelectItemByFlags(CComboBox& combo, int32_t flags, int32_t mask) {
    const int count = combo.GetCount();
    for (int i = 0; i < count; ++i) {
        if (((itemDataAsFlags(combo.GetItemData(i)) ^ flags) & mask) == 0) {
            combo.SetCurSel(i);
            return;
        }
    }
}

int32_t PropDialog::SelectedItemData(CComboBox& combo) {
    const int selection = combo.GetCurSel();
    if (selection < 0) return -1;
    return itemDataAsFlags(combo.GetItemData(selection));
}

// The panel as a view of the effect's settings: the updates the effect's operations ask for,
// carried out at once on the panel's thread or posted to it from any other, and the fields'
// texts followed into the settings.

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

// The panel's answers to the user's actions: each changes the effect's fields and tells the
// host, with the pin and parameter changes bracketed by host requests 131 and 132.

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
