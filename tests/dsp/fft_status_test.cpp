// Argument checks in their order, the work-memory rules, and allocation failures.
#include <cstdlib>
#include <cstring>

#include "dsp/dsp_memory.h"
#include "tests/dsp/fft_test_support.h"

namespace {

struct CreateCase {
    const char* what;
    // When true, the test passes a null out address; its own local pointer must then stay
    // untouched as well.
    bool nullOut;
    int32_t order;
    int32_t flag;
    int32_t expected;
};

// The expected statuses pin down this order of checks: the out pointer, an order outside 0 to 30,
// the flag, and last the orders 27 to 30. That is why order 31 with flag 3 gives BAD_ORDER while
// order 27 with the same flag gives BAD_FLAG, and order 27 gives BAD_ORDER once the flag is good.
TEST(FftCreateStatus, ChecksInOrder) {
    const CreateCase cases[] = {
        {"null out beats a bad order and flag", true, 40, 3, DSP_STATUS_NULL_POINTER},
        {"null out with good arguments", true, 5, FFT_SCALE_INV, DSP_STATUS_NULL_POINTER},
        {"negative order", false, -1, FFT_SCALE_INV, DSP_STATUS_BAD_ORDER},
        {"order 31 before the flag", false, 31, 3, DSP_STATUS_BAD_ORDER},
        {"order 27 with a bad flag: the flag first", false, 27, 3, DSP_STATUS_BAD_FLAG},
        {"order 30 with a bad flag", false, 30, 0, DSP_STATUS_BAD_FLAG},
        {"order 27", false, 27, FFT_SCALE_INV, DSP_STATUS_BAD_ORDER},
        {"order 30", false, 30, FFT_SCALE_NONE, DSP_STATUS_BAD_ORDER},
        {"flag 0", false, 4, 0, DSP_STATUS_BAD_FLAG},
        {"flag 3 (a combination)", false, 4, 3, DSP_STATUS_BAD_FLAG},
        {"flag 16", false, 4, 16, DSP_STATUS_BAD_FLAG},
        {"order 0", false, 0, FFT_SCALE_FWD, DSP_STATUS_OK},
        {"order 10", false, 10, FFT_SCALE_SQRT, DSP_STATUS_OK},
        {"order 14", false, 14, FFT_SCALE_NONE, DSP_STATUS_OK},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The out pointer starts at a real record instead of null, so a failing call that stored
        // null would be noticed too, not only one that stored a block.
        FftSpec untouched{};
        FftSpec* const sentinel = &untouched;
        FftSpec* spec = sentinel;
        EXPECT_EQ(dspFftCreate(c.nullOut ? nullptr : &spec, c.order, c.flag, 0), c.expected);
        if (c.expected == DSP_STATUS_OK) {
            // This must stop the test: with the pointer unchanged, the lines below would read and
            // free the local record.
            ASSERT_NE(spec, sentinel);
            EXPECT_EQ(spec->id, FFT_SPEC_ID);
            EXPECT_EQ(spec->order, c.order);
            EXPECT_EQ(dspFftFree(spec), DSP_STATUS_OK);
        } else {
            EXPECT_EQ(spec, sentinel) << "out written on failure";
        }
    }
}

// Order 8 means N = 256, so a one-sided flag stores 1/256 and the square-root flag stores 1/16 for
// both directions. Without scaling the stored factor is 0.0, not 1.0, so the two direction fields
// decide whether it applies. All the factors are powers of two, hence the exact comparison.
TEST(FftCreateStatus, HeaderFieldsFollowTheFlag) {
    struct Expected {
        int32_t flag;
        int32_t scaleFwd;
        int32_t scaleInv;
        double scale;
    };
    const Expected cases[] = {{FFT_SCALE_FWD, 1, 0, 1.0 / 256.0},
                              {FFT_SCALE_INV, 0, 1, 1.0 / 256.0},
                              {FFT_SCALE_SQRT, 1, 1, 1.0 / 16.0},
                              {FFT_SCALE_NONE, 0, 0, 0.0}};
    for (const Expected& e : cases) {
        FftSpec* spec = nullptr;
        ASSERT_EQ(dspFftCreate(&spec, 8, e.flag, 1234), DSP_STATUS_OK);
        EXPECT_EQ(spec->scaleFwd, e.scaleFwd);
        EXPECT_EQ(spec->scaleInv, e.scaleInv);
        EXPECT_EQ(spec->scale, e.scale);
        // The last argument of the creation call is kept as given and has no influence on the
        // status here.
        EXPECT_EQ(spec->hint, 1234);
        EXPECT_EQ(spec->ownsBlock, 1);
        // The record sits at the very start of its own 64-byte aligned block, so the pointer
        // handed out is also the address of the block.
        EXPECT_EQ(spec->block, static_cast<void*>(spec));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(spec) % 64, 0u);
        EXPECT_EQ(dspFftFree(spec), DSP_STATUS_OK);
    }
}

// Counts the allocations and refuses them from a given one on.
struct FailingAllocator {
    static inline int calls = 0;
    // Number of the first refused call, counted from 1: 1 refuses everything, 2 grants a single
    // allocation. Each test has to set it before its first allocation, as a value left by an
    // earlier test would still apply.
    static inline int failFrom = 0;
    // Blocks granted and not yet released; 0 after a failed call means that nothing leaked.
    static inline int live = 0;
    static void* allocate(size_t bytes) {
        // The count goes up before the comparison, so refused calls are counted as well, while
        // live only follows the granted ones.
        if (++calls >= failFrom) return nullptr;
        ++live;
        return std::malloc(bytes);
    }
    static void release(void* p) {
        // Releasing null is allowed and must not lower the balance.
        if (p != nullptr) --live;
        std::free(p);
    }
};

// Redirects the library's global memory table for the length of one test. Without the restore in
// TearDown, later tests in the same process would run on the failing allocator.
class AllocatorSwap : public ::testing::Test {
  protected:
    void SetUp() override {
        // The table is saved whole before its entries are replaced, so TearDown can put it back in
        // one assignment.
        saved_ = dspMemoryTable;
        dspMemoryTable.allocate = FailingAllocator::allocate;
        dspMemoryTable.release = FailingAllocator::release;
        FailingAllocator::calls = 0;
        FailingAllocator::live = 0;
    }
    void TearDown() override { dspMemoryTable = saved_; }
    DspMemoryTable saved_{};
};

// Order 26 is the largest one creation admits, and its tables take more than 1 GB. Refusing the
// allocation shows that the order is accepted without reserving that memory.
TEST_F(AllocatorSwap, Order26PassesEveryArgumentCheck) {
    // No memory at all: the only failure left after the checks is the allocation.
    FailingAllocator::failFrom = 1;
    FftSpec* spec = nullptr;
    EXPECT_EQ(dspFftCreate(&spec, 26, FFT_SCALE_INV, 0), DSP_STATUS_NO_MEMORY);
    EXPECT_EQ(spec, nullptr);
    // Exactly one call: creation got as far as allocating and gave up at the first refusal.
    EXPECT_EQ(FailingAllocator::calls, 1);
}

TEST_F(AllocatorSwap, FailedCreationReleasesTheBlock) {
    // Creation at these orders needs a temporary buffer besides the block, so there is a second
    // allocation to refuse.
    for (int32_t order : {11, 12, 20}) {
        // The block is granted, the creation buffer is not.
        FailingAllocator::calls = 0;
        FailingAllocator::failFrom = 2;
        FftSpec* spec = nullptr;
        EXPECT_EQ(dspFftCreate(&spec, order, FFT_SCALE_NONE, 0), DSP_STATUS_NO_MEMORY);
        EXPECT_EQ(spec, nullptr);
        EXPECT_EQ(FailingAllocator::calls, 2);
        // The first block was granted, so a balance of 0 proves that it was given back on the
        // failure path.
        EXPECT_EQ(FailingAllocator::live, 0);
    }
}

TEST_F(AllocatorSwap, TransformWithoutWorkMemoryFailsCleanly) {
    // High enough for the creation in the holder to succeed; the limit is tightened further down.
    FailingAllocator::failFrom = 1000;
    // The holder is destroyed at the end of the test body, before TearDown runs, so its block goes
    // back through the release function that belongs to the allocator it came from.
    SpecHolder spec(12, FFT_SCALE_NONE);
    ASSERT_NE(spec.get(), nullptr);
    const ComplexVector x = randomSignal(4096, 5u);
    ComplexVector dst(4096, Complex64{3.0, 4.0});
    const ComplexVector dstBefore = dst;
    // Refuses the very next call: after two calls during creation the limit would become 3. Order
    // 12 needs work memory, so a null work pointer forces the transform to allocate.
    FailingAllocator::failFrom = FailingAllocator::calls + 1;
    EXPECT_EQ(dspFftFwd(x.data(), dst.data(), spec.get(), nullptr), DSP_STATUS_NO_MEMORY);
    // The destination still holds its 3 + 4i pattern to the bit, so the allocation comes before
    // the first write.
    EXPECT_EQ(std::memcmp(dst.data(), dstBefore.data(), dst.size() * sizeof(Complex64)), 0);
    ComplexVector inPlace = x;
    EXPECT_EQ(dspFftInvInPlace(inPlace.data(), spec.get(), nullptr), DSP_STATUS_NO_MEMORY);
    // This matters most in place, where a partial write would destroy the caller's only copy of
    // the signal.
    EXPECT_EQ(std::memcmp(inPlace.data(), x.data(), x.size() * sizeof(Complex64)), 0);
    // With the caller's work memory nothing is allocated.
    const int callsBefore = FailingAllocator::calls;
    // The limit set above still refuses each allocation, so success already depends on none being
    // tried; the counter confirms it.
    EXPECT_EQ(dspFftFwd(x.data(), dst.data(), spec.get(), spec.work().data()), DSP_STATUS_OK);
    EXPECT_EQ(FailingAllocator::calls, callsBefore);
}

enum class Op { Fwd, Inv, FwdInPlace, InvInPlace };

// Gives the four operations one signature so that a single table of cases can drive them. The
// in-place operations take dst as their only data pointer and ignore src.
int32_t call(Op op, const Complex64* src, Complex64* dst, const FftSpec* spec, uint8_t* work) {
    switch (op) {
        case Op::Fwd:
            return dspFftFwd(src, dst, spec, work);
        case Op::Inv:
            return dspFftInv(src, dst, spec, work);
        case Op::FwdInPlace:
            return dspFftFwdInPlace(dst, spec, work);
        default:
            return dspFftInvInPlace(dst, spec, work);
    }
}

TEST(FftTransformStatus, ChecksInOrderForEveryOperation) {
    // The three orders take different routes: 3 has no tables, 8 uses the kernel tables in one
    // piece, and 12 is split and needs work memory.
    for (int32_t order : {3, 8, 12}) {
        SpecHolder good(order, FFT_SCALE_INV);
        ASSERT_NE(good.get(), nullptr);
        // A record that is not an FftSpec, and a freed-looking one.
        FftSpec wrongId{};
        wrongId.id = 6;
        // A full copy with valid tables and only the id changed, so nothing but the id can be the
        // reason for the refusal.
        FftSpec cleared = *good.get();
        cleared.id = 0;
        const size_t n = size_t{1} << order;
        ComplexVector src = randomSignal(static_cast<int64_t>(n), 3u);
        ComplexVector dst(n, Complex64{9.0, 9.0});
        struct Case {
            const char* what;
            const FftSpec* spec;
            bool nullSrc;
            bool nullDst;
            int32_t expected;
        };
        // The spec pointer is checked first, then its id, then the data pointers. The second case
        // shows the middle step: with a wrong id and null data the answer is BAD_SPEC, not
        // NULL_POINTER.
        const Case cases[] = {
            {"null spec and null data", nullptr, true, true, DSP_STATUS_NULL_POINTER},
            {"wrong id with null data", &wrongId, true, true, DSP_STATUS_BAD_SPEC},
            {"cleared id", &cleared, false, false, DSP_STATUS_BAD_SPEC},
            {"null src", good.get(), true, false, DSP_STATUS_NULL_POINTER},
            {"null dst", good.get(), false, true, DSP_STATUS_NULL_POINTER},
        };
        for (Op op : {Op::Fwd, Op::Inv, Op::FwdInPlace, Op::InvInPlace}) {
            for (const Case& c : cases) {
                const bool inPlace = op == Op::FwdInPlace || op == Op::InvInPlace;
                // Cases in which only one of the two pointers is null make no sense in place,
                // which leaves three of the five cases for those operations.
                if (inPlace && c.nullSrc != c.nullDst) {
                    continue;  // one pointer serves both
                }
                SCOPED_TRACE(testing::Message()
                             << c.what << " op " << static_cast<int>(op) << " order " << order);
                // In place the buffer starts as the signal, otherwise as the 9 + 9i pattern;
                // either way a refused call must leave it unchanged.
                ComplexVector data = inPlace ? src : dst;
                const ComplexVector before = data;
                EXPECT_EQ(call(op, c.nullSrc ? nullptr : src.data(),
                               c.nullDst ? nullptr : data.data(), c.spec, good.work().data()),
                          c.expected);
                EXPECT_EQ(std::memcmp(data.data(), before.data(), n * sizeof(Complex64)), 0);
            }
        }
    }
}

TEST(FftSpecStatus, WorkSizeAndFreeChecks) {
    SpecHolder good(12, FFT_SCALE_INV);
    FftSpec wrongId{};
    wrongId.id = 8;
    // A value no valid size can have, so a write on a refused call shows up below.
    int32_t bytes = -5;
    EXPECT_EQ(dspFftWorkSize(nullptr, &bytes), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspFftWorkSize(good.get(), nullptr), DSP_STATUS_NULL_POINTER);
    // Both pointers are checked before the id is read, so a null result pointer wins over a wrong
    // id.
    EXPECT_EQ(dspFftWorkSize(&wrongId, nullptr), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspFftWorkSize(&wrongId, &bytes), DSP_STATUS_BAD_SPEC);
    EXPECT_EQ(bytes, -5);
    EXPECT_EQ(dspFftFree(nullptr), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspFftFree(&wrongId), DSP_STATUS_BAD_SPEC);
    EXPECT_EQ(wrongId.id, 8);

    // Freeing clears the id first; a record that does not own its block is only invalidated.
    FftSpec borrowed = *good.get();
    borrowed.ownsBlock = 0;
    EXPECT_EQ(dspFftFree(&borrowed), DSP_STATUS_OK);
    EXPECT_EQ(borrowed.id, 0);
    // The id cleared by the first call makes the second one fail. The check can read the record
    // here because it lives on the stack and outlasts the first call.
    EXPECT_EQ(dspFftFree(&borrowed), DSP_STATUS_BAD_SPEC);
    EXPECT_EQ(good.get()->id, FFT_SPEC_ID);
}

TEST(FftWorkSize, EveryOrder) {
    // Built up to order 23 (about 150 MB); 24..26, of up to 1.1 GB, are checked through the
    // sizing rule in the table tests.
    const int32_t expected[24] = {0,    0,     0,     0,     0,     0,     0,     0,
                                  0,    0,     0,     0,     1088,  2112,  4160,  8256,
                                  8256, 16448, 32832, 32832, 32832, 16448, 16448, 32832};
    for (int32_t order = 0; order <= 23; ++order) {
        SpecHolder spec(order, FFT_SCALE_NONE);
        ASSERT_NE(spec.get(), nullptr);
        int32_t bytes = -1;
        EXPECT_EQ(dspFftWorkSize(spec.get(), &bytes), DSP_STATUS_OK);
        EXPECT_EQ(bytes, expected[order]) << "order " << order;
        // The record keeps the net size without the alignment bytes, for example 8256 - 64 = 8192
        // at order 16.
        EXPECT_EQ(spec.get()->workBytes, expected[order] == 0 ? 0 : expected[order] - 64);
    }
}

TEST(FftWorkMemory, CallersAreaNullAndUnalignedGiveTheSameResult) {
    // Orders whose transforms use the work memory with every kernel set (the AVX2 codelets run
    // orders 12 to 17 in one piece without it).
    for (int32_t order : {18, 20}) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        SpecHolder spec(order, FFT_SCALE_INV);
        const size_t n = size_t{1} << order;
        const ComplexVector x = randomSignal(static_cast<int64_t>(n), 9u);
        const int32_t bytes = static_cast<int32_t>(spec.work().size());
        // Guards against an empty comparison: more than the 64 alignment bytes means that a real
        // work area exists.
        ASSERT_GT(bytes, 64);

        ComplexVector withNull(n);
        ASSERT_EQ(dspFftFwd(x.data(), withNull.data(), spec.get(), nullptr), DSP_STATUS_OK);

        // A pointer 3 bytes past a 64-byte boundary: the area starts 61 bytes later, and the
        // bytes before it and behind its workBytes stay as they were.
        std::vector<uint8_t> raw(static_cast<size_t>(bytes) + 128, uint8_t{0xA5});
        const auto base = reinterpret_cast<uintptr_t>(raw.data());
        // Distance to the next multiple of 64, from 0 to 63: a base 16 bytes past a boundary gives
        // 48, an aligned base gives 0.
        const size_t boundary = static_cast<size_t>(((base + 63) & ~uintptr_t{63}) - base);
        uint8_t* work = raw.data() + boundary + 3;
        ComplexVector withUnaligned(n);
        ASSERT_EQ(dspFftFwd(x.data(), withUnaligned.data(), spec.get(), work), DSP_STATUS_OK);
        const size_t used = boundary + 64;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (i < used || i >= used + static_cast<size_t>(spec.get()->workBytes)) {
                ASSERT_EQ(raw[i], 0xA5) << "byte " << i << " outside the aligned area";
            }
        }
        // Without this the check above would also pass for a transform that ignored the caller's
        // memory. One changed byte is enough.
        bool touched = false;
        for (size_t i = used; i < used + static_cast<size_t>(spec.get()->workBytes); ++i) {
            touched = touched || raw[i] != 0xA5;
        }
        EXPECT_TRUE(touched);

        ComplexVector withCallers(n);
        ASSERT_EQ(dspFftFwd(x.data(), withCallers.data(), spec.get(), spec.work().data()),
                  DSP_STATUS_OK);
        // Bit equality is fair here because the source of the work memory must not change the
        // arithmetic.
        EXPECT_EQ(std::memcmp(withNull.data(), withUnaligned.data(), n * sizeof(Complex64)), 0);
        EXPECT_EQ(std::memcmp(withNull.data(), withCallers.data(), n * sizeof(Complex64)), 0);
    }
}

TEST(FftWorkMemory, UnusedBelowOrder12) {
    // No work memory is needed: a null pointer and a one-byte allocation both do.
    for (int32_t order : {0, 5, 6, 10, 11}) {
        SpecHolder spec(order, FFT_SCALE_NONE);
        const ComplexVector x = randomSignal(int64_t{1} << order, 4u);
        ComplexVector a(x.size());
        ComplexVector b(x.size());
        uint8_t tiny[1] = {0x5A};
        EXPECT_EQ(dspFftFwd(x.data(), a.data(), spec.get(), nullptr), DSP_STATUS_OK);
        EXPECT_EQ(dspFftFwd(x.data(), b.data(), spec.get(), tiny), DSP_STATUS_OK);
        EXPECT_EQ(tiny[0], 0x5A);
        EXPECT_EQ(std::memcmp(a.data(), b.data(), x.size() * sizeof(Complex64)), 0);
    }
}

}  // namespace
