#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    // Under Wine a redirected stdout is fully buffered; keep the output in step with a crash.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
