#pragma once

#include <cstddef>

// The counters behind allocationTally(), fed by the platform's interposed allocation functions.
// Safe to call from inside malloc: they neither allocate nor need initialising at run time.
namespace qbvalidate {
void countAllocation(size_t bytes);
void countRelease();
}  // namespace qbvalidate
