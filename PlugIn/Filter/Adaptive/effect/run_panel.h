#pragma once

#include <cstdint>

class PropDialog;

// What a run needs of the settings panel, each in the module's own framework state. Every
// operation is harmless when the panel has no window (texts then read as empty).
namespace run_panel {

void enableDelayField(PropDialog& panel, bool enable);
// The texts of the delay and MU fields, read as at the start of a run.
int32_t readDelay(PropDialog& panel);
double readMu(PropDialog& panel);
void showOrder(PropDialog& panel, int32_t length);

}  // namespace run_panel
