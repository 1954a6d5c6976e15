// The resize entry every class binds: super-sampling reductions go to
// ResizeSuper, everything else to ResizeCore.
#include "resize/resize.h"

namespace tzm {

Status ResizeEntry(const ResizeClassRows& rows, const uint8_t* src, ImageSize srcSize,
                   int32_t srcStep, ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                   ImageSize dstRoiSize, double xFactor, double yFactor, int32_t interpolation) {
  // Both comparisons are strict, and false for a NaN factor.
  if (interpolation == InterpSuper && xFactor < 1.0 && yFactor < 1.0) {
    return ResizeSuper(rows.super, src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize,
                       xFactor, yFactor);
  }
  return ResizeCore(rows, src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize, xFactor,
                    yFactor, interpolation);
}

}  // namespace tzm
