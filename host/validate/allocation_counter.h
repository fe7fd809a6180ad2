#pragma once

#include <cstdint>

#include "host/lib/module_loader.h"

namespace qbvalidate {

// Heap operations counted so far in this process (or, on Windows, made by the watched module).
struct AllocationTally {
    uint64_t allocations = 0;
    uint64_t releases = 0;
    uint64_t largestBytes = 0;  // the largest single request since resetLargestAllocation()
};
AllocationTally allocationTally();
void resetLargestAllocation();

// Starts counting what the module allocates; false when this program cannot count it. On
// Linux every allocation of the process is counted (the module's too, linked in or loaded);
// on Windows the module's imports of the C run-time and heap functions are redirected.
bool watchModuleAllocations(const qbhost::Module& module);
// How the count is made, for the report.
const char* allocationCountingMethod();

}  // namespace qbvalidate
