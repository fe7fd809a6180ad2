// The library allocator: 64-byte alignment, the raw address kept below the result, and
// allocators of weak alignment.
#include "dsp/dsp_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Hands out blocks that start 60 bytes past a 64-byte boundary (only 4-byte aligned), behind a
// guard area whose bytes must stay untouched.
struct SkewedAllocator {
    // Rounding up adds 0 to 63 bytes and the skew 60 more, so a block starts 60 to 123 bytes past
    // its base. The 124 + 64 spare bytes in the malloc call therefore always leave room for the
    // full request after the block.
    static constexpr size_t kGuard = 124;
    static inline std::map<void*, void*> bases;
    static void* allocate(size_t bytes) {
        auto* base = static_cast<unsigned char*>(std::malloc(bytes + kGuard + 64));
        if (base == nullptr) return nullptr;
        const auto address = reinterpret_cast<uintptr_t>(base);
        // For a base of 0x1010 the next boundary is 0x1040, 48 bytes on; adding 60 puts the block
        // at 0x107C, which is 60 modulo 64.
        unsigned char* block = base + (((address + 63) & ~uintptr_t{63}) - address) + 60;
        std::memset(base, 0xC3, static_cast<size_t>(block - base));
        bases[block] = base;
        return block;
    }
    static void release(void* block) {
        // at() throws for a pointer that allocate did not hand out, so passing the aligned address
        // here instead of the raw one fails the test.
        std::free(bases.at(block));
        bases.erase(block);
    }
    static bool guardIntact(void* block) {
        const auto* base = static_cast<const unsigned char*>(bases.at(block));
        for (const unsigned char* p = base; p < static_cast<unsigned char*>(block); ++p) {
            if (*p != 0xC3) return false;
        }
        return true;
    }
};

class DspMemory : public ::testing::Test {
  protected:
    // The table is global. saved_ is copied when the fixture is built, before the test body can
    // replace an entry, so the next test starts with the original allocator.
    void TearDown() override { dspMemoryTable = saved_; }
    DspMemoryTable saved_ = dspMemoryTable;
};

TEST_F(DspMemory, AlignedResultsAndNullForNonPositiveSizes) {
    EXPECT_EQ(dspMalloc(0), nullptr);
    EXPECT_EQ(dspMalloc(-64), nullptr);
    for (int64_t n : {1, 3, 64, 1000, 65537}) {
        void* p = dspMalloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        std::memset(p, 0x5A, static_cast<size_t>(n));
        dspFree(p);
    }
    dspFree(nullptr);
}

TEST_F(DspMemory, WeaklyAlignedAllocatorIsNotWrittenBelowItsBlock) {
    dspMemoryTable.allocate = SkewedAllocator::allocate;
    dspMemoryTable.release = SkewedAllocator::release;
    for (int64_t n : {1, 100, 4096}) {
        void* p = dspMalloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        ASSERT_EQ(SkewedAllocator::bases.size(), 1u);
        // The next 64-byte boundary lies only 4 bytes into the skewed block, so an 8-byte address
        // stored just below it would begin 4 bytes inside the guard. The check has to come before
        // dspFree, because release frees the base and erases its entry.
        EXPECT_TRUE(SkewedAllocator::guardIntact(SkewedAllocator::bases.begin()->first));
        dspFree(p);
        EXPECT_TRUE(SkewedAllocator::bases.empty());
    }
}

TEST_F(DspMemory, FailedAllocationGivesNull) {
    dspMemoryTable.allocate = [](size_t) -> void* { return nullptr; };
    EXPECT_EQ(dspMalloc(16), nullptr);
}

}  // namespace
