/*
 * Carries values between a run and the settings panel's fields. Each function declares its module
 * state scope first, so the scope lasts until the return, past the field access and the parsing.
 */
#include "run_panel.h"

#include "../panel/decimal_text.h"
#include "../panel/prop_dialog.h"

namespace run_panel {

namespace {

// A field's text in a zero-filled 512-byte buffer, at most 500 characters.
struct FieldText {
    char text[512] = {};
    // The 501 counts the terminating null, as in the Win32 call.
    explicit FieldText(const CEditExt& field) { field.GetWindowText(text, 501); }
};

}  // namespace

void enableDelayField(PropDialog& panel, bool enable) {
    qbui::ModuleStateScope moduleState;
    panel.m_edDelay.EnableWindow(enable ? TRUE : FALSE);
}

int32_t readDelay(PropDialog& panel) {
    qbui::ModuleStateScope moduleState;
    // The temporary lives to the end of the full expression, so the text stays valid while it is
    // parsed.
    return parseDecimalInt(FieldText(panel.m_edDelay).text);
}

double readMu(PropDialog& panel) {
    qbui::ModuleStateScope moduleState;
    return parseDecimalReal(FieldText(panel.m_edMu).text);
}

void showOrder(PropDialog& panel, int32_t length) {
    qbui::ModuleStateScope moduleState;
    panel.ShowOrder(length);
}

}  // namespace run_panel
