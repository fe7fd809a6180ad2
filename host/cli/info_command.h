#pragma once

#include <cstdio>

#include "host/lib/module_loader.h"

// Prints what the module says of itself: name, kind, pins and their formats, parameters.
int runInfoCommand(const qbhost::Module& module, std::FILE* out);
