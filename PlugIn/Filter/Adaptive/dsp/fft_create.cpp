// Creation, work-size query and release of an FftSpec.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "dsp/dsp_memory.h"
#include "dsp/fft.h"
#include "dsp/fft_internal.h"
#include "dsp/fft_sine_table.h"
#include "dsp/fft_twiddles.h"

namespace {

// Builds an FFT plan as one heap block: the FftSpec at its start, the bit-reversal list directly
// behind it, then the twiddle tables at 64-byte offsets. The block is allocated from computed
// sizes before any table is placed, so the size functions and the builders have to change
// together. Both recurse over large orders by the same fftSplitBits. The id written at creation is
// what the work-size query and the release check before they use the other fields.
constexpr int64_t round64(int64_t x) {
    return x & ~int64_t{63};
}

struct LevelSizes {
    int64_t tables;   // F: the tables of this piece and everything below it
    int64_t scratch;  // U: creation scratch of the levels
    int64_t work;     // V: work memory of the widest level
};

LevelSizes levelSizes(int32_t order) {
    // round64 cuts down to a multiple of 64, so + 79 means 16 more bytes plus 63 to round up.
    // Order 8 gives 4096 + 79 = 4175, cut to 4160.
    if (order <= FFT_MAX_KERNEL_ORDER) return {round64(16 * (int64_t{1} << order) + 79), 0, 0};
    // 16448 equals the line above for order 10, whose kernel table order 11 reuses beside its
    // combine twiddles.
    if (order == FFT_FIRST_LARGE_ORDER) return {round64(4 * 2048 + 63) + 16448, 0, 0};
    const int32_t s = fftSplitBits(order);
    const int64_t rows = int64_t{1} << s;
    const LevelSizes piece = levelSizes(order - s);
    // Order 12 has 16 rows and a piece of order 8: 4160 + 65536 + 320 = 70016 table bytes. Tables
    // and scratch add up over the levels; work keeps the largest level, as buildSplitLevel does
    // for workBytes.
    return {piece.tables + 16 * (int64_t{1} << order) + round64(16 * rows + 79),
            piece.scratch + round64(rows + 67) + 64 * rows, std::max(piece.work, 64 * rows)};
}

// The room the split copies behind the radix-4 records take beyond block B: every
// radix-4 table of the order once more, with its alignment.
int64_t splitCopyBytes(int32_t order) {
    if (order <= FFT_MAX_KERNEL_ORDER) return fftKernelRecordBytes(order) + 64;
    if (order == FFT_FIRST_LARGE_ORDER) return fftKernelRecordBytes(FFT_MAX_KERNEL_ORDER) + 64;
    const int32_t s = fftSplitBits(order);
    return splitCopyBytes(order - s) + fftKernelRecordBytes(s) + 64;
}

// Hands out the tables of the block one after another, each on a 64-byte boundary.
class BlockCursor {
  public:
    BlockCursor(unsigned char* block, size_t used) : block_(block), used_(used) {}
    double* nextTable(int64_t bytes) {
        // Rounds the offset, not the address, so a table is aligned only as far as the block
        // itself is. No limit is checked here: fftSizesForOrder must have counted every table.
        used_ = (used_ + 63) & ~size_t{63};
        double* table = reinterpret_cast<double*>(block_ + used_);
        used_ += static_cast<size_t>(bytes);
        return table;
    }

  private:
    unsigned char* block_;
    size_t used_;
};

void buildOrder11Tables(FftSpec* spec, BlockCursor& cursor, FftSineSource sine) {
    spec->kernelTwiddles = cursor.nextTable(fftKernelRecordBytes(FFT_MAX_KERNEL_ORDER));
    fftBuildKernelRecords(spec->kernelTwiddles, FFT_MAX_KERNEL_ORDER, sine);
    spec->combineTwiddles = cursor.nextTable(FFT_COMBINE_TWIDDLE_BYTES);
    fftBuildCombineTwiddles(spec->combineTwiddles, sine);
}

// The deepest tables first, then for each level its column records and level twiddles.
void buildSplitLevel(FftSpec* spec, BlockCursor& cursor, FftSineSource sine, int32_t order,
                     int32_t depth) {
    const int32_t s = fftSplitBits(order);
    // Order 26 takes 9 column bits and leaves 17, which splits again into 8 and 9; depth 0 is the
    // outermost level.
    const int32_t pieceOrder = order - s;
    if (pieceOrder <= FFT_MAX_KERNEL_ORDER) {
        spec->kernelTwiddles = cursor.nextTable(fftKernelRecordBytes(pieceOrder));
        fftBuildKernelRecords(spec->kernelTwiddles, pieceOrder, sine);
    } else if (pieceOrder == FFT_FIRST_LARGE_ORDER) {
        buildOrder11Tables(spec, cursor, sine);
    } else {
        buildSplitLevel(spec, cursor, sine, pieceOrder, depth + 1);
    }
    spec->columnTwiddles[depth] = cursor.nextTable(fftKernelRecordBytes(s));
    fftBuildKernelRecords(spec->columnTwiddles[depth], s, sine);
    spec->levelTwiddles[depth] = cursor.nextTable(fftLevelTwiddleBytes(order));
    fftBuildLevelTwiddles(spec->levelTwiddles[depth], order, s, sine);
    // 64 bytes per row hold four columns of 16-byte values, the buffer columnPass fills. The
    // maximum over the levels relies on workBytes being 0 before the first call.
    spec->workBytes = std::max(spec->workBytes, static_cast<int32_t>(64 << s));
}

}  // namespace

FftSizes fftSizesForOrder(int32_t order) {
    const int64_t n = int64_t{1} << order;
    // These orders get no bit-reversal list and no tables; the block holds the FftSpec alone.
    if (order <= 5) return {160, 160, 0, 0};
    if (order <= FFT_MAX_KERNEL_ORDER) {
        const int64_t tables = round64(16 * n + 79) + round64(n + 67) + 192;
        return {tables, tables + splitCopyBytes(order), 0, 0};
    }
    const LevelSizes level = levelSizes(order);
    const int64_t tables = level.tables + round64(n + 67) + 192;
    int64_t block = tables + splitCopyBytes(order);
    if (order <= FFT_MAX_WHOLE_ORDER)
        block = fftWholeRecordsOffset(order) + fftWholeRecordBytes(order);
    return {tables, block, level.scratch + round64(2 * n + 71) + 64, level.work};
}

int64_t fftWholeRecordsOffset(int32_t order) {
    const int64_t n = int64_t{1} << order;
    const int64_t tables = levelSizes(order).tables + round64(n + 67) + 192;
    // fftWholeRecords recomputes this offset instead of reading it from the spec, so the result
    // must depend on the order alone and stay the same after creation.
    return round64(tables + splitCopyBytes(order) + 63);
}

int32_t dspFftCreate(FftSpec** out, int32_t order, int32_t flag, int32_t hint) {
    if (out == nullptr) return DSP_STATUS_NULL_POINTER;
    // The unsigned cast turns a negative order into a huge value, so one comparison rejects both
    // ends.
    if (static_cast<uint32_t>(order) > 30u) return DSP_STATUS_BAD_ORDER;
    if (flag != FFT_SCALE_FWD && flag != FFT_SCALE_INV && flag != FFT_SCALE_SQRT &&
        flag != FFT_SCALE_NONE) {
        return DSP_STATUS_BAD_FLAG;
    }
    // Tested after the flag, so an order between the limit and 30 combined with a bad flag reports
    // the flag. It must precede fftSizesForOrder, which indexes fftSplitTable by order.
    if (order > FFT_MAX_ORDER) return DSP_STATUS_BAD_ORDER;

    const FftSizes sizes = fftSizesForOrder(order);
    auto* block = static_cast<unsigned char*>(dspMalloc(sizes.blockBytes));
    if (block == nullptr) return DSP_STATUS_NO_MEMORY;
    double* initBuffer = nullptr;
    if (sizes.initBytes > 0) {
        initBuffer = static_cast<double*>(dspMalloc(sizes.initBytes));
        if (initBuffer == nullptr) {
            dspFree(block);
            return DSP_STATUS_NO_MEMORY;
        }
    }

    auto* spec = reinterpret_cast<FftSpec*>(block);
    // Tables an order does not need keep zeroed pointers, and FFT_SCALE_NONE leaves scale and both
    // scale flags at 0.
    std::memset(spec, 0, sizeof(FftSpec));
    const double n = std::ldexp(1.0, order);
    spec->order = order;
    spec->hint = hint;
    switch (flag) {
        case FFT_SCALE_FWD:
            spec->scaleFwd = 1;
            spec->scale = 1.0 / n;
            break;
        case FFT_SCALE_INV:
            spec->scaleInv = 1;
            spec->scale = 1.0 / n;
            break;
        case FFT_SCALE_SQRT:
            spec->scaleFwd = 1;
            spec->scaleInv = 1;
            // Order 10 gives 1/32 for each direction; the two together make 1/1024.
            spec->scale = 1.0 / std::sqrt(n);
            break;
        default:
            break;
    }
    spec->id = FFT_SPEC_ID;
    spec->workBytes = 0;

    if (order >= 6) {
        spec->bitRevPairs = reinterpret_cast<int32_t*>(block + sizeof(FftSpec));
        fftBuildBitRevPairs(spec->bitRevPairs, order);
        // Q + 1 entries of 4 bytes: 1028 for order 10. The cursor starts behind them so that the
        // first table cannot overwrite the list.
        const int64_t listBytes = ((int64_t{1} << order) / 4 + 1) * 4;
        BlockCursor cursor(block, sizeof(FftSpec) + static_cast<size_t>(listBytes));
        if (order <= FFT_MAX_KERNEL_ORDER) {
            spec->kernelTwiddles = cursor.nextTable(fftKernelRecordBytes(order));
            fftBuildKernelRecords(spec->kernelTwiddles, order,
                                  FftSineSource{fftSineTable, FFT_MAX_KERNEL_ORDER});
        } else {
            // The builders below read their sines from initBuffer, so it is released only after
            // the last table is built.
            fftComputeSineTable(initBuffer, order);
            const FftSineSource sine{initBuffer, order};
            if (fftSplitBits(order) == 0) {
                buildOrder11Tables(spec, cursor, sine);
            } else {
                buildSplitLevel(spec, cursor, sine, order, 0);
            }
            if (order <= FFT_MAX_WHOLE_ORDER) {
                fftBuildWholeRecords(
                    reinterpret_cast<double*>(block + fftWholeRecordsOffset(order)), order, sine);
            }
        }
    }
    dspFree(initBuffer);

    spec->ownsBlock = 1;
    spec->block = block;
    *out = spec;
    return DSP_STATUS_OK;
}

int32_t dspFftWorkSize(const FftSpec* spec, int32_t* out) {
    if (out == nullptr || spec == nullptr) return DSP_STATUS_NULL_POINTER;
    if (spec->id != FFT_SPEC_ID) return DSP_STATUS_BAD_SPEC;
    *out = spec->workBytes > 0 ? spec->workBytes + 64 : 0;
    return DSP_STATUS_OK;
}

int32_t dspFftFree(FftSpec* spec) {
    if (spec == nullptr) return DSP_STATUS_NULL_POINTER;
    if (spec->id != FFT_SPEC_ID) return DSP_STATUS_BAD_SPEC;
    // The spec lies inside the block it owns, so the id has to be cleared before the block is
    // released.
    spec->id = 0;
    if (spec->ownsBlock == 1) dspFree(spec->block);
    return DSP_STATUS_OK;
}
