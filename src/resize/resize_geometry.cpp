// Validation and cropping shared by every resize path.
#include <math.h>

#include "resize/resize.h"

namespace tzm {

// Truncates the scaled length and holds it between 1 and `requested`, which must itself be at
// least 1: n = 3 with factor 0.1 truncates to 0 and gives 1. A product too large for int32
// saturates and so yields `requested`.
int32_t ResizeScaledLength(int32_t n, double factor, int32_t requested) {
  const double scaled = static_cast<double>(n) * factor;
  const int32_t t = TruncToInt32(scaled + kResizeEpsilon);
  if (t < requested) return t > 1 ? t : 1;
  return requested;
}

Status ResizeValidate(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                      const uint8_t* dst, int32_t dstStep, ImageSize dstRoiSize, double xFactor,
                      double yFactor) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (srcSize.width <= 0 || srcSize.height <= 0) return StatusBadSize;
  if (srcStep <= 0 || dstStep <= 0) return StatusBadStep;
  if (srcRoi.x < 0 || srcRoi.y < 0 || srcRoi.width <= 0 || srcRoi.height <= 0 ||
      dstRoiSize.width <= 0 || dstRoiSize.height <= 0) {
    return StatusBadSize;
  }
  // Only the ROI's start must lie inside the image; an overhanging end is trimmed by ResizeCrop,
  // which therefore keeps at least one column and row.
  if (srcRoi.x >= srcSize.width || srcRoi.y >= srcSize.height) return StatusRoiOutsideSource;
  // Negated so that a NaN factor fails too.
  if (!(xFactor > 0.0) || !(yFactor > 0.0)) return StatusBadFactor;
  return StatusOk;
}

// The last row counts only its pixels, not a full step: width 4, height 3, step 16 gives 2 x 16 +
// 12 = 44 bytes.
bool ResizeExtentAddressable(int32_t width, int32_t height, int32_t step) {
  const int64_t extent =
      static_cast<int64_t>(height - 1) * step + 3 * static_cast<int64_t>(width);
  return static_cast<uint64_t>(extent) <= static_cast<uint64_t>(PTRDIFF_MAX);
}

ResizeGeometry ResizeCrop(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                          ImageSize dstRoiSize, double xFactor, double yFactor) {
  ResizeGeometry g;
  // x + w is formed in 64 bits: both are valid int32 values but their sum
  // need not be.
  g.roiWidth = static_cast<int64_t>(srcRoi.x) + srcRoi.width > srcSize.width
                   ? srcSize.width - srcRoi.x
                   : srcRoi.width;
  g.roiHeight = static_cast<int64_t>(srcRoi.y) + srcRoi.height > srcSize.height
                    ? srcSize.height - srcRoi.y
                    : srcRoi.height;
  // Scaled from the cropped length: 10 columns left of 20 at factor 2 give at most 20, not 40.
  g.dstWidth = ResizeScaledLength(g.roiWidth, xFactor, dstRoiSize.width);
  g.dstHeight = ResizeScaledLength(g.roiHeight, yFactor, dstRoiSize.height);
  g.srcRoiOrigin =
      src + static_cast<intptr_t>(srcRoi.y) * srcStep + static_cast<intptr_t>(srcRoi.x) * 3;
  return g;
}

}  // namespace tzm
