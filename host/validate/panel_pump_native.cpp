// The message loop of the headless windows of the module linked into this program.
#include "panel_access.h"
#include "ui/message_pump.h"

namespace qbvalidate {

// The headless backend makes its windows anywhere.
bool PanelAccess::windowsCanBeMade(std::string* /*why*/) {
    return true;
}

void PanelAccess::pump() {
    qbui::PumpMessages();
}

}  // namespace qbvalidate
