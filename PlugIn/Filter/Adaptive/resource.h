#pragma once

// Resource and control numbers of the module (shared by Quenbar.rc and the code).
#define IDD_PROPDIALOG 9000

#define IDC_PIN_KIND 6000
#define IDC_SAMPLE_TYPE 6001
#define IDC_LENGTH 6002
#define IDC_MU 6003
#define IDC_POWER_NORM 6004
#define IDC_RESET 6005
#define IDC_TAPS_OUTPUT 6006
#define IDC_HIDDEN_LABEL 6008
#define IDC_HIDDEN_COMBO 8000
#define IDC_ORDER 8001
// The same number as the dialog template, kept on purpose: hosts and saved panel layouts know
// the delay field by this id, and a template id and a control id never meet.
#define IDC_DELAY 9000
#define IDC_LABEL_NONE -1
