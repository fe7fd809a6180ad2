// Orders 11..26: pieces of at most 1024 (or 2048) points joined by a radix-2 stage or by
// column transforms with level twiddles, recursively.
#include <cstddef>

#include "dsp/fft_codelets.h"
#include "dsp/fft_internal.h"
#include "dsp/fft_kernel_set.h"

namespace {

struct LargeContext {
    const FftSpec* spec;
    const FftKernelSet* kernels;
    const FftCodelets* codelets;
    Complex64* work;
    FftDirection dir;
    // The factor the leaves' first stage applies (1: none), or the first stage already done by
    // the out-of-place copy, which applied the factor.
    double factor;
    bool firstStageDone;
};

void radix4Leaf(const LargeContext& ctx, Complex64* data, int32_t points) {
    if (const FftCodelets* c = ctx.codelets) {
        int32_t order = 0;
        while ((int32_t{1} << order) < points) ++order;
        const bool forward = ctx.dir == FftDirection::Forward;
        if (ctx.firstStageDone) {
            (forward ? c->leafRestFwd : c->leafRestInv)(data, order, ctx.spec->kernelTwiddles);
        } else {
            (forward ? c->leafInPlaceFwd : c->leafInPlaceInv)(data, order, ctx.spec->kernelTwiddles,
                                                              ctx.factor);
        }
        return;
    }
    const auto radix4 =
        ctx.dir == FftDirection::Forward ? ctx.kernels->radix4Fwd : ctx.kernels->radix4Inv;
    radix4(data, points, ctx.spec->kernelTwiddles, ctx.factor, ctx.firstStageDone);
}

// The order of the kernel transforms at the bottom of the recursion.
int32_t leafOrder(int32_t order) {
    while (order > FFT_FIRST_LARGE_ORDER) order -= fftSplitBits(order);
    return order == FFT_FIRST_LARGE_ORDER ? FFT_MAX_KERNEL_ORDER : order;
}

// The radix-2 decimation-in-time stage that joins two transformed halves of 1024 points.
void fftCombineStage(const LargeContext& ctx, Complex64* data) {
    if (ctx.dir == FftDirection::Forward) {
        ctx.kernels->combineFwd(data, ctx.spec->combineTwiddles);
    } else {
        ctx.kernels->combineInv(data, ctx.spec->combineTwiddles);
    }
}

// 2048 points in bit-reversed order: the second half, the first half, then the radix-2 stage.
void order11Scheme(const LargeContext& ctx, Complex64* data) {
    radix4Leaf(ctx, data + 1024, 1024);
    radix4Leaf(ctx, data, 1024);
    fftCombineStage(ctx, data);
}

void fftSplitLevel(const LargeContext& ctx, Complex64* data, int32_t order, int32_t depth) {
    const int32_t s = fftSplitBits(order);
    const int32_t pieceOrder = order - s;
    const int32_t rows = int32_t{1} << s;
    const int32_t columns = int32_t{1} << pieceOrder;
    for (int32_t i = 0; i < rows; ++i) {
        Complex64* piece = data + static_cast<ptrdiff_t>(i) * columns;
        if (pieceOrder <= FFT_MAX_KERNEL_ORDER) {
            radix4Leaf(ctx, piece, columns);
        } else if (pieceOrder == FFT_FIRST_LARGE_ORDER) {
            order11Scheme(ctx, piece);
        } else {
            fftSplitLevel(ctx, piece, pieceOrder, depth + 1);
        }
    }
    if (const FftCodelets* c = ctx.codelets;
        c != nullptr && (ctx.dir == FftDirection::Forward ? c->columnPassFwd : c->columnPassInv)(
                            data, rows, columns, ctx.spec->levelTwiddles[depth],
                            ctx.spec->columnTwiddles[depth], ctx.work)) {
        return;
    }
    if (ctx.dir == FftDirection::Forward) {
        ctx.kernels->columnPassFwd(data, rows, columns, ctx.spec->levelTwiddles[depth],
                                   ctx.spec->columnTwiddles[depth], ctx.work);
    } else {
        ctx.kernels->columnPassInv(data, rows, columns, ctx.spec->levelTwiddles[depth],
                                   ctx.spec->columnTwiddles[depth], ctx.work);
    }
}

}  // namespace

void fftLargeTransform(const FftSpec* spec, const Complex64* src, Complex64* dst, int32_t order,
                       Complex64* work, FftDirection dir) {
    const FftKernelSet* kernels = &fftActiveKernels();
    const bool scaled = (dir == FftDirection::Forward ? spec->scaleFwd : spec->scaleInv) == 1;
    const double factor = scaled ? spec->scale : 1.0;
    const FftCodelets* codelets = fftActiveCodelets();
    LargeContext ctx{spec, kernels, codelets, work, dir, factor, false};
    if (src == dst) {
        fftBitRevPermute(src, dst, order, spec->bitRevPairs);
    } else if (codelets != nullptr) {
        // The bit-reversal copy does the leaves' first passes and the scaling on the way.
        (dir == FftDirection::Forward ? codelets->leafCopyFwd : codelets->leafCopyInv)(
            src, dst, order, leafOrder(order), spec->kernelTwiddles, factor);
        ctx.factor = 1.0;
        ctx.firstStageDone = true;
    } else {
        // The bit-reversal copy does the leaves' first stage and the scaling on the way.
        const int32_t leaf = leafOrder(order);
        const double* w8 = spec->kernelTwiddles + 6 * (static_cast<ptrdiff_t>(1) << leaf) / 8;
        (dir == FftDirection::Forward ? kernels->firstStageCopyFwd : kernels->firstStageCopyInv)(
            src, dst, order, leaf % 2 == 1 ? 3 : 2, w8, factor);
        ctx.factor = 1.0;
        ctx.firstStageDone = true;
    }
    if (fftSplitBits(order) == 0) {
        order11Scheme(ctx, dst);
    } else {
        fftSplitLevel(ctx, dst, order, 0);
    }
}
