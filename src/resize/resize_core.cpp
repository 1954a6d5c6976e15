// The resize entry of every class (ResizeEntry) and its core (ResizeCore):
// validation, method downgrade, cropping, the per-call tables and scratch
// rows, one call of the class's row kernel, release.
#include "resize/resize_core.h"

namespace tzm {

namespace {

// Every block of one call, in the order they are obtained.
enum ResizeBlock : int32_t {
  // The order is load-bearing: each method takes a prefix of this list. Nearest needs only the two
  // offset tables, linear goes on through kBlockBufB (6 blocks), and cubic takes all 8, so a
  // single blockCount drives both the allocation and the release loops.
  kBlockRowOffsets,
  kBlockColOffsets,
  kBlockYWeights,
  kBlockXWeights,
  kBlockBufA,
  kBlockBufB,
  kBlockBufC,
  kBlockBufD,
  kBlockCount
};

// Arguments of one scratch.alloc call: a number of elements and the bytes in each.
struct BlockRequest {
  int32_t count;
  int32_t elementSize;
};

// The allocator behind ResizeEntry; ResizeCoreWith takes its caller's instead.
constexpr ResizeScratch kScratch = {ScratchAlloc, ScratchFree};

// Inlined into both callers, so that the entry reaches the row kernel without
// a call of its own.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline Status ResizeCore(const ResizeScratch& scratch, const ResizeClassRows& rows,
                         const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                         uint8_t* dst, int32_t dstStep, ImageSize dstRoiSize, double xFactor,
                         double yFactor, int32_t interpolation) {
  // Comes first because cropping and the tables below rely on checked arguments; a bad argument is
  // therefore reported ahead of a bad interpolation.
  const Status valid = ResizeValidate(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize,
                                      xFactor, yFactor);
  if (valid != StatusOk) return valid;
  if (interpolation != InterpNearest && interpolation != InterpLinear &&
      interpolation != InterpCubic) {
    // InterpSuper also ends here when ResizeEntry did not divert it, that is when either factor is
    // not below 1.
    return StatusBadInterpolation;
  }
  if (!ResizeExtentAddressable(srcSize.width, srcSize.height, srcStep)) return StatusBadSize;

  // The taps of every method must exist in the whole image.
  int32_t method = interpolation;
  // The sizes tested are those of the whole image, not of the ROI. The order lets one step replace
  // two: a cubic call on a 1 x 10 image becomes nearest here and the next line leaves it alone,
  // while on a 3 x 10 image it passes this line and becomes linear on the next.
  if (srcSize.width < 2 || srcSize.height < 2) method = InterpNearest;
  if ((srcSize.width < 4 || srcSize.height < 4) && method == InterpCubic) method = InterpLinear;

  const ResizeGeometry g =
      ResizeCrop(src, srcSize, srcStep, srcRoi, dstRoiSize, xFactor, yFactor);
  const int32_t dw = g.dstWidth;
  const int32_t dh = g.dstHeight;
  // Checked after cropping, since only dw x dh pixels are written; a larger requested dstRoiSize
  // does not count.
  if (!ResizeExtentAddressable(dw, dh, dstStep)) return StatusBadSize;

  // Element counts of the blocks. The row buffers hold 3 x dw' + 12 samples
  // and the linear column weights 2 x dw'; a destination so wide that these
  // leave int32 cannot be served, and is refused before anything is obtained.
  const int64_t bufferCount = 3 * static_cast<int64_t>(dw) + 12;
  // The widest destination accepted is 715827878 pixels: 3 x 715827878 + 12 = 2147483646 still
  // fits, one pixel more gives 2147483649. Nearest has no row buffers, so it is exempt and never
  // uses the narrowed count below.
  if (method != InterpNearest && bufferCount > INT32_MAX) return StatusNoMemory;
  const int32_t buffer = static_cast<int32_t>(bufferCount);

  BlockRequest requests[kBlockCount] = {};
  int32_t blockCount = 2;
  requests[kBlockRowOffsets] = {dh, static_cast<int32_t>(sizeof(ResizeOffset))};
  requests[kBlockColOffsets] = {dw, static_cast<int32_t>(sizeof(ResizeOffset))};
  if (method == InterpLinear) {
    requests[kBlockYWeights] = {dh, 2};
    // Two weights per column, (left, right), where the rows store one each. The product cannot
    // overflow, because the check above already bounds 3 x dw + 12. With dw = 100 this is 200
    // weights, and each row buffer holds 312 samples.
    requests[kBlockXWeights] = {2 * dw, 2};
    requests[kBlockBufA] = {buffer, 2};
    requests[kBlockBufB] = {buffer, 2};
    blockCount = 6;
  } else if (method == InterpCubic) {
    requests[kBlockYWeights] = {dh, 4};
    // One float per column, the position t, rather than a stored weight for each of the four taps.
    requests[kBlockXWeights] = {dw, 4};
    requests[kBlockBufA] = {buffer, 4};
    requests[kBlockBufB] = {buffer, 4};
    requests[kBlockBufC] = {buffer, 4};
    requests[kBlockBufD] = {buffer, 4};
    blockCount = 8;
  }

  void* blocks[kBlockCount] = {};
  for (int32_t b = 0; b < blockCount; ++b) {
    blocks[b] = scratch.alloc(requests[b].count, requests[b].elementSize);
    if (blocks[b] == nullptr) {
      // Only the blocks before b were obtained, so only they are released. No kernel has run yet,
      // so the destination is untouched.
      for (int32_t k = 0; k < b; ++k) scratch.release(blocks[k]);
      return StatusNoMemory;
    }
  }

  auto* rowOffsets = static_cast<ResizeOffset*>(blocks[kBlockRowOffsets]);
  auto* colOffsets = static_cast<ResizeOffset*>(blocks[kBlockColOffsets]);
  // Uses the downgraded method, not the requested one, so that the mapping agrees with the tables
  // and kernel chosen below.
  const ResizeAxisMapping columns = ResizeMapAxis(method, g.roiWidth, xFactor);
  const ResizeAxisMapping rowsMap = ResizeMapAxis(method, g.roiHeight, yFactor);
  // Widened before it reaches the table builders, so that row index times step is formed in
  // pointer-sized arithmetic.
  const ResizeOffset step = srcStep;

  if (method == InterpNearest) {
    // Rows and columns share one builder and differ in stride: srcStep bytes between rows, 3
    // between pixels. The ROI's start and the whole image's length go in along with the mapping,
    // here and for the other methods.
    ResizeNearestAxis(rowsMap, dh, srcRoi.y, srcSize.height, step, rowOffsets);
    ResizeNearestAxis(columns, dw, srcRoi.x, srcSize.width, 3, colOffsets);
    const NearestRowsArgs args = {g.srcRoiOrigin, dst, dstStep, dw, dh, rowOffsets, colOffsets};
    rows.nearest(args);
  } else if (method == InterpLinear) {
    auto* yWeights = static_cast<uint16_t*>(blocks[kBlockYWeights]);
    auto* xWeights = static_cast<uint16_t*>(blocks[kBlockXWeights]);
    // The last argument selects the weight layout: false stores only the lower row's weight (dh
    // entries), true stores the pair for each column (2 x dw entries). It must match the block
    // sizes requested above.
    ResizeLinearAxis(rowsMap, dh, srcRoi.y, srcSize.height, step, rowOffsets, yWeights, false);
    ResizeLinearAxis(columns, dw, srcRoi.x, srcSize.width, 3, colOffsets, xWeights, true);
    const LinearRowsArgs args = {g.srcRoiOrigin,
                                 srcStep,
                                 dst,
                                 dstStep,
                                 dw,
                                 dh,
                                 rowOffsets,
                                 colOffsets,
                                 yWeights,
                                 xWeights,
                                 static_cast<uint16_t*>(blocks[kBlockBufA]),
                                 static_cast<uint16_t*>(blocks[kBlockBufB])};
    rows.linear(args);
  } else {
    auto* yWeights = static_cast<float*>(blocks[kBlockYWeights]);
    auto* xWeights = static_cast<float*>(blocks[kBlockXWeights]);
    ResizeCubicAxis(rowsMap, dh, srcRoi.y, srcSize.height, step, rowOffsets, yWeights);
    ResizeCubicAxis(columns, dw, srcRoi.x, srcSize.width, 3, colOffsets, xWeights);
    const CubicRowsArgs args = {g.srcRoiOrigin,
                                srcStep,
                                dst,
                                dstStep,
                                dw,
                                dh,
                                rowOffsets,
                                colOffsets,
                                yWeights,
                                xWeights,
                                static_cast<float*>(blocks[kBlockBufA]),
                                static_cast<float*>(blocks[kBlockBufB]),
                                static_cast<float*>(blocks[kBlockBufC]),
                                static_cast<float*>(blocks[kBlockBufD])};
    rows.cubic(args);
  }

  // The kernels return nothing and the tables and buffers serve this call only, so every path that
  // reached a kernel ends here with StatusOk.
  for (int32_t b = 0; b < blockCount; ++b) scratch.release(blocks[b]);
  return StatusOk;
}

}  // namespace

// Runs the core with a caller-supplied allocator, whose alloc reports failure by returning null.
// It bypasses the super-sampling branch of ResizeEntry, so InterpSuper gives
// StatusBadInterpolation here even for reductions.
Status ResizeCoreWith(const ResizeScratch& scratch, const ResizeClassRows& rows,
                      const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                      uint8_t* dst, int32_t dstStep, ImageSize dstRoiSize, double xFactor,
                      double yFactor, int32_t interpolation) {
  return ResizeCore(scratch, rows, src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize,
                    xFactor, yFactor, interpolation);
}

Status ResizeEntry(const ResizeClassRows& rows, const uint8_t* src, ImageSize srcSize,
                   int32_t srcStep, ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                   ImageSize dstRoiSize, double xFactor, double yFactor, int32_t interpolation) {
  // Both comparisons are strict, and false for a NaN factor.
  if (interpolation == InterpSuper && xFactor < 1.0 && yFactor < 1.0) {
    // Takes none of the blocks above: ResizeSuper validates for itself and the super rows obtain
    // their own accumulation row.
    return ResizeSuper(rows.super, src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize,
                       xFactor, yFactor);
  }
  // A mixed super-sampling call, such as factors 0.5 and 1.0, also arrives here and is refused
  // once its arguments pass validation.
  return ResizeCore(kScratch, rows, src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize,
                    xFactor, yFactor, interpolation);
}

}  // namespace tzm
