#pragma once

#include <cstdint>
#include <string>

#include "engine/filter_limits.h"
#include "host/lib/module_loader.h"

// The ranges the module declares for the settings a user gives on the command line, as it
// registers them (the ones `info` shows), and the one rule every subcommand applies to them.
struct ModuleLimits {
    double muMinimum = filter_limits::kModuleStepMinimum;
    double muMaximum = filter_limits::kModuleStepMaximum;
    int32_t delayMinimum = filter_limits::kDelayMinimum;
    int32_t delayMaximum = filter_limits::kDelayMaximum;
};

// Asks a new effect of the module; false and a reason when it makes none. A parameter that
// comes without a range keeps the defaults above.
bool readModuleLimits(const qbhost::Module& module, ModuleLimits* limits, std::string* error);

// Empty when the value lies in the range, else "--mu 2 is outside the module's range 0 ..
// 0.9999999999" (a value that is not a number is outside every range).
std::string checkMu(const ModuleLimits& limits, double mu, const char* option = "--mu");
std::string checkDelay(const ModuleLimits& limits, int64_t delay);
std::string checkBlockLength(int64_t blockLength);

// A value as the messages and the report show it (up to 10 significant digits).
std::string showNumber(double value);

// The ranges as the messages and the help state them: "0 .. 0.9999999999", "0 .. 10", "a power
// of two from 1 to 33554432".
std::string muRangeText(const ModuleLimits& limits);
std::string delayRangeText(const ModuleLimits& limits);
std::string blockLengthRuleText();
