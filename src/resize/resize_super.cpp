// Super-sampling resize: placeholder until the area-averaging rows exist. No
// class passes super-sampling rows yet, so the entry never comes here; should
// it, the call is validated and the method refused.
#include "resize/resize.h"

namespace tzm {

Status ResizeSuper(ResizeSuperRowsFn /*superRows*/, const uint8_t* src, ImageSize srcSize,
                   int32_t srcStep, ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                   ImageSize dstRoiSize, double xFactor, double yFactor) {
  const Status valid = ResizeValidate(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize,
                                      xFactor, yFactor);
  return valid != StatusOk ? valid : StatusBadInterpolation;
}

}  // namespace tzm
