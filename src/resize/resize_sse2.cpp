// The SSE2 class's resize: the shared entry with this class's row functions.
#include "frame/implementations.h"
#include "resize/resize.h"

namespace tzm {
namespace sse2 {

namespace {
const ResizeClassRows kRows = {ResizeLinearRows, ResizeCubicRows, ResizeSuperRows};
}  // namespace

Status TZM_CALL Resize(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                       uint8_t* dst, int32_t dstStep, ImageSize dstRoiSize, double xFactor,
                       double yFactor, int32_t interpolation) {
  return ResizeEntry(kRows, src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize, xFactor,
                     yFactor, interpolation);
}

}  // namespace sse2
}  // namespace tzm
