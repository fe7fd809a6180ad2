// The destructor with flags 0 keeps the object's memory (the sanitizer build would see a free).
#include <gtest/gtest.h>

#include <new>

#include "module_under_test.h"

TEST(PlugInDestructor, FlagsZeroDestroysWithoutReleasingTheMemory) {
    qbhost::HostModel host;
    LEEffect* effect = moduleUnderTest().loadEffect()(qbhost::HostModel::callback(), host.id(), 9);
    ASSERT_NE(effect, nullptr);
    effect->ops->destroy(effect, 0);
    EXPECT_EQ(effect->hostValueB, 9);
    ::operator delete(static_cast<void*>(effect));
}
