// Every order up to 12 against a long-double evaluation of the definition, on every kernel set.
#include <cstring>
#include <map>
#include <utility>

#include "tests/dsp/fft_test_support.h"

namespace {

// One input with both of its transforms, stored without any flag's scale factor so that a single
// entry serves all flags.
struct Reference {
    ComplexVector input;
    ComplexVector forward;
    ComplexVector inverse;
};

// The direct transforms are the slow part; they are shared by all kernel sets.
const Reference& referenceFor(int32_t order) {
    // Entries of a std::map stay where they are when others are added, so a returned reference
    // remains valid while later orders are computed.
    static std::map<int32_t, Reference> cache;
    auto it = cache.find(order);
    if (it == cache.end()) {
        Reference r;
        // At order 12 the definition has 4096 * 4096, about 16.8 million, terms per direction. The
        // fixed seed per order makes the signal repeatable from run to run.
        r.input = randomSignal(int64_t{1} << order, 1000u + static_cast<uint32_t>(order));
        r.forward = directDft(r.input, false);
        r.inverse = directDft(r.input, true);
        it = cache.emplace(order, std::move(r)).first;
    }
    return it->second;
}

class FftDirectAccuracy : public KernelPathTest {};

TEST_P(FftDirectAccuracy, MatchesDefinitionForOrders0To12) {
    for (int32_t order = 0; order <= 12; ++order) {
        const Reference& ref = referenceFor(order);
        for (int32_t flag : kAllFlags) {
            // One spec and its work buffer serve four runs, both directions in both placements, so
            // a run that damaged the tables would show up in the next ones.
            SpecHolder spec(order, flag);
            ASSERT_NE(spec.get(), nullptr);
            for (bool inverse : {false, true}) {
                const ComplexVector expected =
                    scaled(inverse ? ref.inverse : ref.forward, scaleFactor(flag, order, inverse));
                for (Placement placement : {Placement::InPlace, Placement::OutOfPlace}) {
                    // The copy is compared bytewise after the call, which also catches changes
                    // that == would miss, such as 0.0 turning into -0.0.
                    const ComplexVector before = ref.input;
                    const ComplexVector y =
                        runTransform(spec, spec.work(), ref.input, inverse, placement);
                    const double error = relativeRmsError(y, expected);
                    SCOPED_TRACE(
                        testing::Message()
                        << "order " << order << " " << flagName(flag)
                        << (inverse ? " inverse" : " forward")
                        << (placement == Placement::InPlace ? " in place" : " out of place"));
                    // The source of an out-of-place call is read only, to the bit.
                    EXPECT_EQ(std::memcmp(before.data(), ref.input.data(),
                                          before.size() * sizeof(before[0])),
                              0);
                    // With one point the sum has a single term whose root is 1, so there is
                    // nothing to round and the output must equal the reference exactly instead of
                    // meeting a bound.
                    if (order == 0) {
                        EXPECT_EQ(y[0].re, expected[0].re);
                        EXPECT_EQ(y[0].im, expected[0].im);
                    } else {
                        EXPECT_LE(error, accuracyBound(order));
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KernelSets, FftDirectAccuracy, testing::ValuesIn(supportedIsas()),
                         IsaPrinter());

}  // namespace
