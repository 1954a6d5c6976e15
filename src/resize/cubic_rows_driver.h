// Row driving of the cubic resize, shared by every class: four roles hold the
// horizontally filtered rows of the taps at v - step, v, v + step and
// v + 2 step. An advance of the window filters only the rows it newly needs;
// the others are reused in new roles by rotating pointers.
//
// Internal linkage: each class's file gets its own copy, built with its flags.
#ifndef TZM_RESIZE_CUBIC_ROWS_DRIVER_H
#define TZM_RESIZE_CUBIC_ROWS_DRIVER_H

#include "resize/resize.h"

namespace tzm {

using CubicHorizontalPassFn = CubicHorizontalPassType*;
using CubicVerticalPassFn = CubicVerticalPassType*;

// The window of four buffered rows moved down the source:
// `horizontal(srcRow, dstWidth, colOffsets, xWeights, out)` filters one
// source row (a CubicHorizontalPassFn or any callable like it), and
// `verticalRun(first, count, r0, r1, r2, r3)` forms the `count` consecutive
// destination rows from `first` on, which all take the same four buffered
// rows (an enlargement gives several destination rows per window).
template <class Horizontal, class VerticalRun>
static inline void DriveCubicWindow(const CubicRowsArgs& a, const Horizontal& horizontal,
                                    const VerticalRun& verticalRun) {
  const uint8_t* const srcRoiOrigin = a.srcRoiOrigin;
  const int32_t dstWidth = a.dstWidth;
  const int32_t dstHeight = a.dstHeight;
  const ResizeOffset* const rowOffsets = a.rowOffsets;
  const ResizeOffset* const colOffsets = a.colOffsets;
  const float* const xWeights = a.xWeights;
  const ResizeOffset step = a.srcStep;
  const ResizeOffset first = rowOffsets[0];
  float* r0 = a.bufA;
  float* r1 = a.bufB;
  float* r2 = a.bufC;
  float* r3 = a.bufD;
  const uint8_t* firstRow = srcRoiOrigin + first;
  horizontal(firstRow - step, dstWidth, colOffsets, xWeights, r1);
  horizontal(firstRow, dstWidth, colOffsets, xWeights, r2);
  horizontal(firstRow + step, dstWidth, colOffsets, xWeights, r3);
  ResizeOffset lastOffset = first - 1;
  int32_t i = 0;
  while (i < dstHeight) {
    const ResizeOffset v = rowOffsets[i];
    if (v > lastOffset) {
      const ResizeOffset advance = (v - lastOffset) / step;
      const uint8_t* row = srcRoiOrigin + v;
      float* freed = r0;
      r0 = r1;
      r1 = r2;
      r2 = r3;
      r3 = freed;
      horizontal(row + step + step, dstWidth, colOffsets, xWeights, r3);
      if (advance >= 2) {
        freed = r0;
        r0 = r1;
        r1 = r2;
        r2 = freed;
        horizontal(row + step, dstWidth, colOffsets, xWeights, r2);
        if (advance >= 3) {
          freed = r0;
          r0 = r1;
          r1 = freed;
          horizontal(row, dstWidth, colOffsets, xWeights, r1);
          if (advance >= 4) {
            horizontal(row - step, dstWidth, colOffsets, xWeights, r0);
          }
        }
      }
      lastOffset = v;
    }
    int32_t end = i + 1;
    while (end < dstHeight && rowOffsets[end] == v) ++end;
    verticalRun(i, end - i, r0, r1, r2, r3);
    i = end;
  }
}

// One destination row at a time, in order: `vertical` blends the four
// buffered rows into each. This is also how every class writes destination
// rows that overlap (ResizeRowsOverlap): each row is written whole before the
// next, so the bytes that two rows share are those of the later one.
template <class Horizontal>
static inline void DriveCubicRows(const CubicRowsArgs& a, const Horizontal& horizontal,
                                  CubicVerticalPassFn vertical) {
  uint8_t* const dst = a.dst;
  const int32_t dstStep = a.dstStep;
  const int32_t sampleCount = kResizeChannels * a.dstWidth;
  const float* const yWeights = a.yWeights;
  DriveCubicWindow(a, horizontal,
                   [=](int32_t first, int32_t count, const float* r0, const float* r1,
                       const float* r2, const float* r3) {
                     for (int32_t i = first; i < first + count; ++i) {
                       vertical(dst + static_cast<intptr_t>(i) * dstStep, sampleCount,
                                yWeights[i], r0, r1, r2, r3);
                     }
                   });
}

// The rows in runs (DriveCubicWindow), or one at a time with `vertical` where
// they overlap (DriveCubicRows).
template <class Horizontal, class VerticalRun>
static inline void DriveCubicRowRuns(const CubicRowsArgs& a, const Horizontal& horizontal,
                                     CubicVerticalPassFn vertical,
                                     const VerticalRun& verticalRun) {
  if (ResizeRowsOverlap(a.dstStep, a.dstWidth)) {
    DriveCubicRows(a, horizontal, vertical);
    return;
  }
  DriveCubicWindow(a, horizontal, verticalRun);
}

// Forms the n (1 to 4) destination rows dstRows[0..n-1], with the weights
// ts[0..n-1], from the same four buffered rows.
using CubicVerticalRowsFn = void (*)(uint8_t* const* dstRows, const float* ts, int32_t n,
                                     int32_t sampleCount, const float* row0, const float* row1,
                                     const float* row2, const float* row3);

// Forms the kCount (2 to 4) destination rows dstRows[0..kCount-1], with the
// weights ts[0..kCount-1], from the same four buffered rows.
using CubicVerticalRunFn = void (*)(uint8_t* const* dstRows, const float* ts, int32_t sampleCount,
                                    const float* row0, const float* row1, const float* row2,
                                    const float* row3);

// A CubicVerticalRowsFn from a class's passes: one row to kVertical, two to
// four rows to kRun2, kRun3 or kRun4.
template <CubicVerticalPassFn kVertical, CubicVerticalRunFn kRun2, CubicVerticalRunFn kRun3,
          CubicVerticalRunFn kRun4>
static void CubicVerticalGroup(uint8_t* const* dstRows, const float* ts, int32_t count,
                               int32_t sampleCount, const float* row0, const float* row1,
                               const float* row2, const float* row3) {
  switch (count) {
    case 1:
      kVertical(dstRows[0], sampleCount, ts[0], row0, row1, row2, row3);
      break;
    case 2:
      kRun2(dstRows, ts, sampleCount, row0, row1, row2, row3);
      break;
    case 3:
      kRun3(dstRows, ts, sampleCount, row0, row1, row2, row3);
      break;
    default:
      kRun4(dstRows, ts, sampleCount, row0, row1, row2, row3);
      break;
  }
}

// DriveCubicRowRuns with a vertical pass that also forms several destination
// rows from the same buffered rows at once: the rows of a run go to
// kVerticalRows (a template argument, so that it is called, and can be
// inlined, directly) in groups of up to four.
template <CubicVerticalRowsFn kVerticalRows, class Horizontal>
static inline void DriveCubicRowGroups(const CubicRowsArgs& a, const Horizontal& horizontal,
                                       CubicVerticalPassFn vertical) {
  uint8_t* const dst = a.dst;
  const int32_t dstStep = a.dstStep;
  const int32_t sampleCount = kResizeChannels * a.dstWidth;
  const float* const yWeights = a.yWeights;
  DriveCubicRowRuns(a, horizontal, vertical,
                    [=](int32_t first, int32_t count, const float* r0, const float* r1,
                        const float* r2, const float* r3) {
                      for (int32_t i = first; i < first + count; i += 4) {
                        const int32_t n = first + count - i < 4 ? first + count - i : 4;
                        uint8_t* rows[4];
                        for (int32_t r = 0; r < n; ++r) {
                          rows[r] = dst + static_cast<intptr_t>(i + r) * dstStep;
                        }
                        kVerticalRows(rows, yWeights + i, n, sampleCount, r0, r1, r2, r3);
                      }
                    });
}

}  // namespace tzm

#endif  // TZM_RESIZE_CUBIC_ROWS_DRIVER_H
