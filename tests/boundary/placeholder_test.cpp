/*
 * Passes when the module under test yields a non-null loadEffect entry.
 */
#include <gtest/gtest.h>
#include "module_under_test.h"
TEST(Boundary, Loads) { EXPECT_NE(moduleUnderTest().loadEffect(), nullptr); }
