#pragma once

// Counts the releases of one watched block through the global operator delete, which this
// suite replaces natively (release_counter_native.cpp).

namespace release_counter {

// From now on, counts how often the block at p is released (and nothing else).
void watch(const void* p);
// Stops counting and returns how often the watched block was released since watch.
long stop();

}  // namespace release_counter
