/*
 * Describes the settings panel as constant data: a table of controls and a dialog template that
 * points to it and takes its count from the table's size. On Windows the template is only defined
 * here, while other builds also register it during static initialisation. The registration stands
 * after the template in the same file, so the data it hands over is already in place.
 */
#include "panel_template.h"

#include "../resource.h"
#include "../ui/win_app.h"

namespace {

using qbui::ControlClass;

// Controls built from this start visible. The two hidden ones spell out their styles without
// WS_VISIBLE.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// WS_GROUP starts a new group at each label.
constexpr DWORD kLabel = kChild | WS_GROUP | SS_LEFT;

// Each row gives class, id, text, x, y, width, height and style, in dialog units. A combo box's
// height includes its open list, which is why 106 can exceed the panel's 87. CBS_SORT orders the
// entries by text, so an index does not reflect the order of insertion. Only the length field has
// ES_NUMBER, as the step size needs a decimal point. Fixed captions share one id, so a label that
// code must reach needs its own.
const qbui::DialogControlTemplate kPanelControls[] = {
    {ControlClass::ComboBox, IDC_PIN_KIND, "", 7, 7, 66, 106,
     kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT},
    {ControlClass::ComboBox, IDC_SAMPLE_TYPE, "", 7, 24, 66, 74,
     kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT},
    {ControlClass::Static, IDC_LABEL_NONE, "Length:", 7, 44, 24, 8, kLabel},
    {ControlClass::Edit, IDC_LENGTH, "", 35, 42, 36, 13,
     kChild | WS_BORDER | WS_TABSTOP | ES_RIGHT | ES_AUTOHSCROLL | ES_NUMBER},
    {ControlClass::Static, IDC_LABEL_NONE, "MU Value:", 86, 8, 36, 8, kLabel},
    {ControlClass::Edit, IDC_MU, "", 123, 6, 55, 12,
     kChild | WS_BORDER | WS_TABSTOP | ES_RIGHT | ES_AUTOHSCROLL},
    {ControlClass::Button, IDC_POWER_NORM, "Power Freq. Normalization", 85, 32, 96, 10,
     kChild | WS_DISABLED | WS_TABSTOP | BS_AUTOCHECKBOX},
    {ControlClass::Button, IDC_RESET, "Reset", 7, 68, 174, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {ControlClass::Button, IDC_TAPS_OUTPUT, "Taps Output", 85, 42, 76, 10,
     kChild | WS_TABSTOP | BS_AUTOCHECKBOX},
    {ControlClass::Static, IDC_LABEL_NONE, "Order Filter:", 85, 22, 37, 10, kLabel},
    {ControlClass::Static, IDC_HIDDEN_LABEL, "", 7, 55, 73, 10, WS_CHILD | WS_GROUP | SS_LEFT},
    {ControlClass::ComboBox, IDC_HIDDEN_COMBO, "", 19, 55, 56, 91,
     WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT},
    {ControlClass::Static, IDC_ORDER, "", 123, 22, 54, 8, kLabel},
    {ControlClass::Static, IDC_LABEL_NONE, "Delay Adapt.:", 85, 55, 43, 8, kLabel},
    {ControlClass::Edit, IDC_DELAY, "", 130, 53, 48, 12,
     kChild | WS_BORDER | WS_TABSTOP | ES_RIGHT | ES_AUTOHSCROLL},
};

}  // namespace

// Italian (Italy): LANG_ITALIAN 0x10, SUBLANG_ITALIAN 0x01.
const qbui::DialogTemplate kPanelTemplate = {
    IDD_PROPDIALOG,
    0x0410,
    0,
    0,
    186,
    87,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    "Finestra di dialogo",
    8,
    "MS Sans Serif",
    kPanelControls,
    sizeof kPanelControls / sizeof kPanelControls[0],
};

#if !defined(_WIN32)
// The native module has no resource section: the template becomes its resource here.
[[maybe_unused]] static const bool kPanelTemplateRegistered =
    qbui::RegisterDialogTemplate(qbui::HeadlessModuleInstance(), &kPanelTemplate);
#endif
