#pragma once

// The global operator new and delete of a test program that links quenbar_test_heap_counter
// (native builds): malloc and free, with every call counted and the releases of one watched
// block counted apart, so a test sees what code allocates and whether a destructor gave the
// memory back.

namespace heap_counter {

long newCalls();     // calls of operator new (all forms) so far
long deleteCalls();  // calls of operator delete with a non-null pointer so far

// From now on, counts how often the block at p is released (and nothing else).
void watch(const void* p);
// Stops counting and returns how often the watched block was released since watch.
long stop();

}  // namespace heap_counter
