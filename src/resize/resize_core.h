// Internals of ResizeCore: the position mapping of one axis, the table
// builders and the core with an exchangeable scratch allocator (the tests use
// one that fails on request).
#ifndef TZM_RESIZE_RESIZE_CORE_H
#define TZM_RESIZE_RESIZE_CORE_H

#include <stdint.h>

#include "resize/resize.h"

namespace tzm {

// Start position and increment of the accumulated position sequence of one
// axis: pos(0) = start, pos(i + 1) = pos(i) + increment.
struct ResizeAxisMapping {
  double start;
  double increment;
};

// The mapping of one axis for the (already downgraded) method: `length` is
// the cropped ROI length n, `factor` the axis's scale factor.
ResizeAxisMapping ResizeMapAxis(int32_t interpolation, int32_t length, double factor);

// The tables of one axis. `count` destination entries; `origin` is the ROI's
// first index in the image (x or y) and `imageLength` the image's length
// along the axis (W or H); `scale` is the byte distance of one index (3 for
// columns, the source step for rows). Indices that would leave the image are
// held on its last index, so no table ever names a byte outside the image.
void ResizeNearestAxis(const ResizeAxisMapping& mapping, int32_t count, int32_t origin,
                       int32_t imageLength, ResizeOffset scale, ResizeOffset* offsets);

// Linear: offsets of the first member of each pair, and the Q14 weight of the
// second member. With `pairs` the weights are stored as (first, second) pairs
// (the column table), otherwise one weight per entry (the row table).
void ResizeLinearAxis(const ResizeAxisMapping& mapping, int32_t count, int32_t origin,
                      int32_t imageLength, ResizeOffset scale, ResizeOffset* offsets,
                      uint16_t* weights, bool pairs);

// Cubic: offsets of tap 0 and the fractional position t relative to it.
void ResizeCubicAxis(const ResizeAxisMapping& mapping, int32_t count, int32_t origin,
                     int32_t imageLength, ResizeOffset scale, ResizeOffset* offsets,
                     float* weights);

// The scratch allocator of the core; ResizeEntry passes ScratchAlloc and
// ScratchFree.
struct ResizeScratch {
  void* (*alloc)(int32_t count, int32_t elementSize);
  void (*release)(void* block);
};

// The core of ResizeEntry (everything but super-sampling) with the given
// allocator.
Status ResizeCoreWith(const ResizeScratch& scratch, const ResizeClassRows& rows,
                      const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                      uint8_t* dst, int32_t dstStep, ImageSize dstRoiSize, double xFactor,
                      double yFactor, int32_t interpolation);

}  // namespace tzm

#endif  // TZM_RESIZE_RESIZE_CORE_H
