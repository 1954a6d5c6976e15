// Super-sampling resize: validation, cropping and the values derived from
// the factors, then the whole destination through one class's rows.
#include <math.h>

#include "resize/resize.h"

namespace tzm {

namespace {

// The widest and tallest footprint (in source columns or rows) handled: up
// to 2^24 the per-column mode-0 sums of 8-bit samples fit 32 bits and the
// unit counts fit int32 with room to spare.
constexpr double kSuperMaxFootprint = 16777216.0;

}  // namespace

Status ResizeSuper(ResizeSuperRowsFn superRows, const uint8_t* src, ImageSize srcSize,
                   int32_t srcStep, ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                   ImageSize dstRoiSize, double xFactor, double yFactor) {
  const Status status =
      ResizeValidate(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize, xFactor, yFactor);
  if (status != StatusOk) return status;

  const double sx = 1.0 / xFactor;
  const double sy = 1.0 / yFactor;
  const double area = xFactor * yFactor;
  // A factor so small that one destination pixel covers more than 2^24
  // source columns or rows is not supported.
  if (!(sx <= kSuperMaxFootprint) || !(sy <= kSuperMaxFootprint)) return StatusBadFactor;

  if (!ResizeExtentAddressable(srcSize.width, srcSize.height, srcStep)) return StatusBadSize;
  const ResizeGeometry g = ResizeCrop(src, srcSize, srcStep, srcRoi, dstRoiSize, xFactor, yFactor);
  if (!ResizeExtentAddressable(g.dstWidth, g.dstHeight, dstStep)) return StatusBadSize;

  // Columns to accumulate: one footprint more than the destination needs,
  // never more than the ROI has. Formed in 64 bits: the saturated product
  // plus one must not overflow.
  const double span = sx * static_cast<double>(static_cast<int64_t>(g.dstWidth) + 1);
  int64_t accColumns = static_cast<int64_t>(TruncToInt32(span)) + 1;
  if (accColumns > g.roiWidth) accColumns = g.roiWidth;

  const bool columnsFractional = sx - trunc(sx) != 0.0;
  const bool rowsFractional = sy - trunc(sy) != 0.0;
  SuperRowsArgs args;
  args.srcRoiOrigin = g.srcRoiOrigin;
  args.srcStep = srcStep;
  args.dst = dst;
  args.dstStep = dstStep;
  args.accColumns = static_cast<int32_t>(accColumns);
  args.srcRows = g.roiHeight;
  args.dstWidth = g.dstWidth;
  args.dstHeight = g.dstHeight;
  args.sx = sx;
  args.sy = sy;
  args.area = area;
  args.mode = static_cast<SuperMode>(2 * (columnsFractional ? 1 : 0) + (rowsFractional ? 1 : 0));
  return superRows(args);
}

}  // namespace tzm
