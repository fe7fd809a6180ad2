#pragma once

// The instruction-set levels this processor runs, for suites that cover every path of the FFT
// and the filter (suites that include this link the DSP library).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/isa_test_access.h"

inline std::vector<Isa> supportedIsas() {
    std::vector<Isa> isas;
    for (Isa isa : {Isa::Scalar, Isa::Sse2, Isa::Avx2}) {
        if (isaSupported(isa)) isas.push_back(isa);
    }
    return isas;
}

// Test names: Scalar, Sse2, Avx2.
inline std::string isaTestName(Isa isa) {
    switch (isa) {
        case Isa::Scalar:
            return "Scalar";
        case Isa::Sse2:
            return "Sse2";
        case Isa::Avx2:
            return "Avx2";
    }
    return "Unknown";
}

struct IsaPrinter {
    std::string operator()(const ::testing::TestParamInfo<Isa>& info) const {
        return isaTestName(info.param);
    }
};

// Runs the suite's cases with one level active, and restores the widest one afterwards.
class KernelPathTest : public ::testing::TestWithParam<Isa> {
  protected:
    void SetUp() override { ASSERT_TRUE(selectIsa(GetParam())); }
    void TearDown() override { selectIsa(widestIsa()); }
};
