#pragma once

#include <cstdint>
#include <string>

namespace qbvalidate {

class PanelAccess;

// How one validation runs: the seed makes it repeatable, strictness (1..10) scales the counts.
struct ValidateOptions {
    uint64_t seed = 1;
    int strictness = 5;
    // Empty: every group; otherwise only the group of this name.
    std::string onlyGroup;
    // The panel's windows, when this program can reach them; null otherwise.
    PanelAccess* panel = nullptr;
    // Why the panel cannot be reached (printed when panel is null).
    std::string panelNote;
    // False where this program can make no window at all: the effect cannot make its panel
    // either, and GetPanelWindow is not held to giving one.
    bool windowsCanBeMade = true;
};

}  // namespace qbvalidate
