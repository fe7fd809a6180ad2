#pragma once

#include <string>

#include "host/cli/demo_report.h"

// Draws the demo's scenes into one PNG with gnuplot: the convergence of both cancellers and the
// identified against the true response, and the speech scene's ERLE and signals. Either scene
// may be absent. False and a one-line reason in *error when gnuplot fails.
bool drawDemoPicture(const std::string& path, const SceneRun* identify, const SceneRun* speech,
                     std::string* error);
