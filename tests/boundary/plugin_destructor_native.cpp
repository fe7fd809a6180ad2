// The destructor with flags 0 tears the effect down (its panel window goes) but keeps the
// object's memory for the host; with flag bit 0 it also releases the memory.
#include <gtest/gtest.h>

#include <new>

#include "tests/support/heap_counter.h"
#include "tests/support/module_under_test.h"
#include "ui/win32_compat.h"

TEST(PlugInDestructor, FlagsZeroDestroysWithoutReleasingTheMemory) {
    qbhost::HostModel host;
    host.logging = false;
    LEEffect* effect = moduleUnderTest().loadEffect()(qbhost::HostModel::callback(), host.id(), 9);
    ASSERT_NE(effect, nullptr);
    HWND panel = effect->ops->getPanelWindow(effect);
    ASSERT_TRUE(IsWindow(panel));
    heap_counter::watch(effect);
    effect->ops->destroy(effect, 0);
    EXPECT_EQ(heap_counter::stop(), 0);
    EXPECT_FALSE(IsWindow(panel));
    EXPECT_EQ(effect->hostValueB, 9);
    ::operator delete(static_cast<void*>(effect));
}

TEST(PlugInDestructor, FlagBit0ReleasesTheMemoryOnce) {
    qbhost::HostModel host;
    host.logging = false;
    LEEffect* effect = moduleUnderTest().loadEffect()(qbhost::HostModel::callback(), host.id(), 9);
    ASSERT_NE(effect, nullptr);
    HWND panel = effect->ops->getPanelWindow(effect);
    heap_counter::watch(effect);
    effect->ops->destroy(effect, 1);
    EXPECT_EQ(heap_counter::stop(), 1);
    EXPECT_FALSE(IsWindow(panel));
}
