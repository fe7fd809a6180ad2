#pragma once

struct PlugIn;

// Asks for a reset of the filter, carried out by the next processed block of the run; ignored
// while no run is active. Safe to call while blocks are processed on another thread.
void requestReset(PlugIn& plugIn);
