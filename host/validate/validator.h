#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/lib/module_loader.h"
#include "host/validate/validate_options.h"

namespace qbvalidate {

// Names of the groups, in the order they run.
std::vector<std::string> groupNames();

// Runs every group (or the one options.onlyGroup names) against the module and prints each
// group's figures and failures. Returns the number of failures (0: the module passed), or -1
// when options.onlyGroup names no group.
long runValidation(const qbhost::Module& module, const ValidateOptions& options, std::FILE* out);

}  // namespace qbvalidate
