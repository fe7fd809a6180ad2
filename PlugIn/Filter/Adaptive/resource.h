#pragma once

// Resource and control numbers of the module.
#define IDD_PROPDIALOG 9000
