// The resize entry every class binds: super-sampling reductions go to
// ResizeSuper, everything else to ResizeCore, in the floating-point
// environment the arithmetic of every class is written for.
#include "dispatch/fp_environment.h"
#include "resize/resize.h"

namespace tzm {

namespace {

// Out of line, so that no floating-point operation of the call (not even
// the comparisons of the factors, which flush-to-zero would change) is
// moved before the environment is set or after the caller's is back.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
Status ResizeByMethod(const ResizeClassRows& rows, const uint8_t* src, ImageSize srcSize,
                      int32_t srcStep, ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                      ImageSize dstRoiSize, double xFactor, double yFactor,
                      int32_t interpolation) {
  // Both comparisons are strict, and false for a NaN factor.
  if (interpolation == InterpSuper && xFactor < 1.0 && yFactor < 1.0) {
    return ResizeSuper(rows.super, src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize,
                       xFactor, yFactor);
  }
  return ResizeCore(rows, src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize, xFactor,
                    yFactor, interpolation);
}

}  // namespace

Status ResizeEntry(const ResizeClassRows& rows, const uint8_t* src, ImageSize srcSize,
                   int32_t srcStep, ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                   ImageSize dstRoiSize, double xFactor, double yFactor, int32_t interpolation) {
  CallerFpEnvironment caller;
  EnterLibraryFpEnvironment(&caller);
  const Status status = ResizeByMethod(rows, src, srcSize, srcStep, srcRoi, dst, dstStep,
                                       dstRoiSize, xFactor, yFactor, interpolation);
  LeaveLibraryFpEnvironment(caller);
  return status;
}

}  // namespace tzm
