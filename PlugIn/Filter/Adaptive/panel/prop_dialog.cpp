#include "prop_dialog.h"

#include <cstdio>
#include <cstring>

#include "../boundary/parameter_index.h"
#include "../dsp/power_of_two.h"
#include "../engine/filter_limits.h"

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

}  // namespace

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
