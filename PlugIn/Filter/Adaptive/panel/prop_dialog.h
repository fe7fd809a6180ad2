#pragma once

// The effect's settings panel: a modeless dialog made from template 9000, created hidden and
// without a parent at the end of the effect's construction and destroyed with it.

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "boundary/le_effect.h"
#include "panel/edit_ext.h"
#include "resource.h"
#include "settings/filter_settings.h"
#include "ui/button.h"
#include "ui/combo_box.h"
#include "ui/dialog.h"
#include "ui/module_state.h"
#include "ui/static_text.h"

// An update of the view posted to the panel's thread: wParam names it, lParam carries its value.
inline constexpr UINT WM_PANEL_UPDATE = WM_APP + 2;

// What the panel shows and acts on: the effect (for its host requests and its pins), the
// effect's settings, and the effect's reset request.
struct PanelSubject {
    LEEffect* effect = nullptr;
    FilterSettings* settings = nullptr;
    void (*requestReset)(LEEffect* effect) = nullptr;
};

// A stream format the host asked for with parameter 2 "Pin Type".
struct RequestedPinType {
    int32_t flags;
    int32_t length;
    int32_t secondLength;
};

class PropDialog : public CDialog {
    QB_DECLARE_MESSAGE_MAP()
  public:
    enum { IDD = IDD_PROPDIALOG };

    PropDialog();
    ~PropDialog() override;

    // Set before the window is made; the panel's thread is the one that made it.
    PanelSubject m_subject;
    uint8_t m_bCloseRequested;
    CComboBox m_cbPinKind;
    CComboBox m_cbSampleType;
    CEditExt m_edLength;
    CStatic m_stOrder;
    CButton m_chkTapsOutput;
    CEditExt m_edMu;
    CButton m_chkPowerNorm;
    CEditExt m_edDelay;

    // Makes the window (hidden, no parent) in the module's own state; FALSE when it cannot be
    // made, which leaves the panel without a window. The calling thread becomes the panel's.
    BOOL CreatePanel();

    // The effect's operations update the view through these. On the
    // panel's thread each acts on the windows at once; from any other thread it is posted to
    // the panel's thread, so that no caller waits for the panel's message loop. The settings
    // they concern are already stored when they are called.
    void EnableDelayField(bool enable);
    // Shows the value in the MU field; a run then takes exactly this value.
    void ShowStepSize(double value);
    void ShowDelay(int32_t delay);
    void ShowTapsOutput(bool on);
    // The loaded settings, then the pin controls as the host's stream format has them.
    void ShowLoadedSettings();
    void ShowLengthOrder(int32_t length);
    // Parameter 2: selects the pin controls for the format and applies them.
    void ApplyPinType(const RequestedPinType& requested);

    // The filter order for a vector length: log2(length) when it is a whole power of two,
    // otherwise "Invalid Len" (also for length <= 0).
    void ShowOrder(int32_t length);

    // Selects the first item whose data agree with flags in the bits of mask; with none the
    // selection stays.
    static void SelectItemByFlags(CComboBox& combo, int32_t flags, int32_t mask);
    // The item data of the selection; -1 when nothing is selected.
    static int32_t SelectedItemData(CComboBox& combo);

    // The user's actions.
    void ApplyPinSettings();
    void CommitMu();
    void OnTapsOutputClicked();
    void OnPowerNormClicked();
    void OnPinSelChange();
    void OnResetClicked();
    void OnClose();
    // The fields' texts, whatever changed them, kept in the settings for the next run.
    void OnMuTextChanged();
    void OnDelayTextChanged();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  protected:
    void DoDataExchange(CDataExchange* pDX) override;

  private:
    bool OnPanelThread() const;
    // True when the update was posted to the panel's thread.
    bool PostUnlessOnPanelThread(WPARAM update, LPARAM value);
    void CarryOutPostedUpdate(WPARAM update, LPARAM value);
    void ShowLoadedSettingsNow();
    void ApplyPinTypeNow(const RequestedPinType& requested);

    std::thread::id m_panelThread;
    // The text the effect last wrote into the MU field, and the value it stands for.
    std::string m_muWrittenText;
    double m_muWrittenValue = 0.0;
    // A pin type posted to the panel's thread.
    std::mutex m_postedPinTypeLock;
    RequestedPinType m_postedPinType = {};
};
