// The panel window the host shows or embeds.
#include "../ui/module_state.h"
#include "plugin.h"
#include "plugin_ops.h"

namespace plugin_ops {

HWND QB_STDCALL getPanelWindow(LEEffect* self) {
    qbui::ModuleStateScope moduleState;
    return PlugIn::from(self)->panel.GetSafeHwnd();
}

}  // namespace plugin_ops
