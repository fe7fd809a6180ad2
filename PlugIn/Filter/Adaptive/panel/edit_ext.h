#pragma once

// The panel's numeric edit field. Its text is the value: a commit (Enter, loss of focus after
// an edit, or a wheel step where enabled) converts the text, bounds it, writes it back with the
// typed number of decimals and posts WM_VALUE_COMMITTED with the field's id to the parent.

#include <cstdint>

#include "ui/edit.h"

// Posted to a field's parent: wParam the field's control id, lParam 0.
inline constexpr UINT WM_VALUE_COMMITTED = WM_APP + 1;
static_assert(WM_VALUE_COMMITTED == 0x8001);

class CEditExt : public CEdit {
    QB_DECLARE_MESSAGE_MAP()
  public:
    static constexpr int kTextCacheBytes = 2048;

    CEditExt();
    ~CEditExt() override;

    // Makes text (cut to the cache) the shown text and the comparison base; posts nothing.
    void SetValueText(const char* text);
    // The setters store only the setting; the shown text is left as it is.
    void SetMaxValue(double value) { m_dMaxValue = value; }
    void SetMinValue(double value) { m_dMinValue = value; }
    void SetAllowDecimals(uint8_t allow) { m_bAllowDecimals = allow; }
    void SetWheelEnabled(uint8_t enabled) { m_bWheelEnabled = enabled; }

    char m_szLastText[kTextCacheBytes];
    double m_dMaxValue;
    double m_dMinValue;
    uint8_t m_bAllowDecimals;
    uint8_t m_bWheelEnabled;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BOOL OnMouseWheel(UINT flags, short delta, POINT point);
    void OnKillFocus(CWnd* newFocus);
    int OnCreate(LPCREATESTRUCT create);

  private:
    // Commits the shown text when it differs from the last committed one.
    void CommitText();
    // Bounds value, shows it formatted (decimals kept under the field's rule) and notifies.
    void ShowCommitted(double value, bool hasPoint, int32_t decimals);
};
