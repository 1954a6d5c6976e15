// Row driving of the linear resize, shared by every class: each needed source
// row is filtered horizontally once into one of two row buffers, and each
// destination row blends the upper and lower buffered rows. Roles are
// exchanged by swapping pointers; rows are never copied.
//
// Internal linkage: each class's file gets its own copy, built with its flags.
#ifndef TZM_RESIZE_LINEAR_ROWS_DRIVER_H
#define TZM_RESIZE_LINEAR_ROWS_DRIVER_H

#include "resize/resize.h"

namespace tzm {

// `horizontal(srcRow, out)` filters one source row into a row buffer;
// `horizontalTwo(rowA, outA, rowB, outB)` filters both rows of a pair that is
// needed anew (a reduction) into their buffers, the same samples as two
// calls of `horizontal`; `verticalRun(first, count, upper, lower)` blends the
// `count` consecutive destination rows from `first` on, which all take the
// same two buffered rows (an enlargement gives several destination rows per
// source row pair). All are called directly (and usually inlined), so a
// class can hand in passes that carry per-call values computed once.
template <class Horizontal, class HorizontalTwo, class VerticalRun>
static inline void DriveLinearWindow(const LinearRowsArgs& a, const Horizontal& horizontal,
                                     const HorizontalTwo& horizontalTwo,
                                     const VerticalRun& verticalRun) {
  const uint8_t* const srcRoiOrigin = a.srcRoiOrigin;
  const int32_t srcStep = a.srcStep;
  const int32_t dstHeight = a.dstHeight;
  const ResizeOffset* const rowOffsets = a.rowOffsets;
  uint16_t* lower = a.bufB;
  uint16_t* upper = a.bufA;
  horizontal(srcRoiOrigin, lower);
  ResizeOffset lastOffset = rowOffsets[0] - 1;
  int32_t i = 0;
  while (i < dstHeight) {
    const ResizeOffset v = rowOffsets[i];
    if (v > lastOffset) {
      uint16_t* held = upper;
      upper = lower;
      lower = held;
      if (v > lastOffset + srcStep) {
        horizontalTwo(srcRoiOrigin + v, upper, srcRoiOrigin + v + srcStep, lower);
      } else {
        horizontal(srcRoiOrigin + v + srcStep, lower);
      }
      lastOffset = v;
    }
    int32_t end = i + 1;
    while (end < dstHeight && rowOffsets[end] == v) ++end;
    verticalRun(i, end - i, upper, lower);
    i = end;
  }
}

// One destination row at a time, in order: `vertical(dstRow, weight, upper,
// lower)` blends the two buffered rows into each. This is also how every
// class writes destination rows that overlap (ResizeRowsOverlap): each row
// is written whole before the next, so the bytes that two rows share are
// those of the later one.
template <class Horizontal, class Vertical>
static inline void DriveLinearRows(const LinearRowsArgs& a, const Horizontal& horizontal,
                                   const Vertical& vertical) {
  DriveLinearWindow(
      a, horizontal,
      [&](const uint8_t* rowA, uint16_t* outA, const uint8_t* rowB, uint16_t* outB) {
        horizontal(rowB, outB);
        horizontal(rowA, outA);
      },
      [&](int32_t first, int32_t count, const uint16_t* upper, const uint16_t* lower) {
        for (int32_t i = first; i < first + count; ++i) {
          vertical(a.dst + static_cast<intptr_t>(i) * a.dstStep, a.yWeights[i], upper, lower);
        }
      });
}

// The rows in runs (DriveLinearWindow), or one at a time with `vertical`
// where they overlap (DriveLinearRows).
template <class Horizontal, class HorizontalTwo, class Vertical, class VerticalRun>
static inline void DriveLinearRowRuns(const LinearRowsArgs& a, const Horizontal& horizontal,
                                      const HorizontalTwo& horizontalTwo, const Vertical& vertical,
                                      const VerticalRun& verticalRun) {
  if (ResizeRowsOverlap(a.dstStep, a.dstWidth)) {
    DriveLinearRows(a, horizontal, vertical);
    return;
  }
  DriveLinearWindow(a, horizontal, horizontalTwo, verticalRun);
}

// DriveLinearRowRuns, where a destination row whose two source rows are both
// needed anew and by no other destination row (a reduction by more than two
// rows per row) goes to `blendTwo(rowA, rowB, i)` instead, which writes row i
// from the two source rows without the row buffers: no later row reads them
// (the next one needs both of its rows anew again). The bytes read and
// written are those of DriveLinearWindow.
template <class Horizontal, class HorizontalTwo, class Vertical, class VerticalRun,
          class BlendTwo>
static inline void DriveLinearRowRunsBlending(const LinearRowsArgs& a,
                                              const Horizontal& horizontal,
                                              const HorizontalTwo& horizontalTwo,
                                              const Vertical& vertical,
                                              const VerticalRun& verticalRun,
                                              const BlendTwo& blendTwo) {
  if (ResizeRowsOverlap(a.dstStep, a.dstWidth)) {
    DriveLinearRows(a, horizontal, vertical);
    return;
  }
  const uint8_t* const srcRoiOrigin = a.srcRoiOrigin;
  const int32_t srcStep = a.srcStep;
  const int32_t dstHeight = a.dstHeight;
  const ResizeOffset* const rowOffsets = a.rowOffsets;
  uint16_t* lower = a.bufB;
  uint16_t* upper = a.bufA;
  horizontal(srcRoiOrigin, lower);
  ResizeOffset lastOffset = rowOffsets[0] - 1;
  int32_t i = 0;
  while (i < dstHeight) {
    const ResizeOffset v = rowOffsets[i];
    int32_t end = i + 1;
    while (end < dstHeight && rowOffsets[end] == v) ++end;
    if (v > lastOffset) {
      uint16_t* held = upper;
      upper = lower;
      lower = held;
      if (v > lastOffset + srcStep) {
        lastOffset = v;
        if (end == i + 1 && (end == dstHeight || rowOffsets[end] > v + srcStep)) {
          blendTwo(srcRoiOrigin + v, srcRoiOrigin + v + srcStep, i);
          i = end;
          continue;
        }
        horizontalTwo(srcRoiOrigin + v, upper, srcRoiOrigin + v + srcStep, lower);
      } else {
        horizontal(srcRoiOrigin + v + srcStep, lower);
        lastOffset = v;
      }
    }
    verticalRun(i, end - i, upper, lower);
    i = end;
  }
}

// Forms the kCount (2 to 4) destination rows dstRows[0..kCount-1], each with
// its own weight below kQ14One, from the same two buffered rows.
using LinearVerticalRunFn = void (*)(uint8_t* const* dstRows, const int32_t* weights,
                                     int32_t sampleCount, const uint16_t* upper,
                                     const uint16_t* lower);

// The verticalRun of the classes with a grouped vertical pass: the rows of a
// run whose weight is kQ14One (a copy of the lower row) go to kVertical one
// by one, the others in groups of up to four: a group of one to kVertical,
// of two to four rows to kRun2, kRun3 or kRun4. All are template arguments,
// so that they are called, and can be inlined, directly.
template <LinearVerticalPassType* kVertical, LinearVerticalRunFn kRun2, LinearVerticalRunFn kRun3,
          LinearVerticalRunFn kRun4>
static inline void LinearVerticalGroups(const LinearRowsArgs& a, int32_t first, int32_t count,
                                        const uint16_t* upper, const uint16_t* lower) {
  const int32_t sampleCount = kResizeChannels * a.dstWidth;
  const auto group = [=](uint8_t* const* rows, const int32_t* weights, int32_t n) {
    switch (n) {
      case 1:
        kVertical(rows[0], sampleCount, weights[0], upper, lower);
        break;
      case 2:
        kRun2(rows, weights, sampleCount, upper, lower);
        break;
      case 3:
        kRun3(rows, weights, sampleCount, upper, lower);
        break;
      default:
        kRun4(rows, weights, sampleCount, upper, lower);
        break;
    }
  };
  uint8_t* rows[4];
  int32_t weights[4];
  int32_t n = 0;
  for (int32_t i = first; i < first + count; ++i) {
    uint8_t* const row = a.dst + static_cast<intptr_t>(i) * a.dstStep;
    if (a.yWeights[i] == kQ14One) {
      kVertical(row, sampleCount, kQ14One, upper, lower);
      continue;
    }
    rows[n] = row;
    weights[n] = a.yWeights[i];
    if (++n == 4) {
      group(rows, weights, n);
      n = 0;
    }
  }
  if (n > 0) group(rows, weights, n);
}

// The truncating vertical blend of the vector classes, one sample at a time:
// (U (16384 - w) + L w) >> 20, for the last samples of a row.
//
// Their vector forms compute (U + mulhi(2 (L - U), 2 w)) >> 6 for w < 16384,
// which is the same: U (16384 - w) + L w = 16384 U + w (L - U), and
// floor((16384 U + w D) / 2^20) = floor((U + floor(w D / 16384)) / 64), where
// floor(w D / 16384) = floor(4 w D / 2^16) is the signed high half of the
// product of 2 D (|2 D| <= 2 x 16320) and 2 w (at most 32766). The sum
// U + floor(w D / 16384) lies between U and L, so the shift leaves 0..255.
// A weight of 16384 (the whole weight on the lower row) gives L >> 6.
static inline void LinearVerticalTruncatedTail(uint8_t* dstRow, int32_t k, int32_t sampleCount,
                                               int32_t weight, const uint16_t* upper,
                                               const uint16_t* lower) {
  const int32_t upperWeight = kQ14One - weight;
  for (; k < sampleCount; ++k) {
    dstRow[k] = static_cast<uint8_t>((upper[k] * upperWeight + lower[k] * weight) >> 20);
  }
}

// The rounded passes of the generic class for single samples, for the
// samples its vector schedules leave to scalar code.
//
// Horizontal: sample c of the pixel pair at `left` (the right pixel three
// bytes on), (l w0 + r w1 + 128) >> 8.
static inline uint16_t LinearHorizontalRoundedSample(const uint8_t* left, int32_t c, int32_t w0,
                                                     int32_t w1) {
  return static_cast<uint16_t>((left[c] * w0 + left[c + kResizeChannels] * w1 + 128) >> 8);
}

// Samples k.. of the horizontal pass of a row: sample s is channel s % 3 of
// destination pixel s / 3.
static inline void LinearHorizontalRoundedSamples(const uint8_t* srcRow, int32_t k, int32_t end,
                                                  const ResizeOffset* colOffsets,
                                                  const uint16_t* xWeights, uint16_t* out) {
  for (; k < end; ++k) {
    const int32_t x = k / 3;
    const intptr_t pair = 2 * static_cast<intptr_t>(x);
    out[k] = LinearHorizontalRoundedSample(srcRow + colOffsets[x], k - 3 * x, xWeights[pair],
                                           xWeights[pair + 1]);
  }
}

// Vertical: (U (16384 - w) + L w + 2^19) >> 20 for samples k.. of a row.
//
// The vector schedules compute (U + 32 + mulhi(2 (L - U), 2 w)) >> 6 for
// w < 16384 and (L + 32) >> 6 for w = 16384, which is the same:
// U (16384 - w) + L w + 2^19 = 16384 (U + 32) + w D with D = L - U, and
// floor((16384 A + B) / 2^20) = floor((A + floor(B / 16384)) / 64) for whole
// A, where floor(w D / 16384) = floor(4 w D / 2^16) is the signed high half
// of the product of 2 D (|2 D| <= 2 x 16320) and 2 w (at most 32766). The sum
// U + floor(w D / 16384) lies between U and L, so with 32 added it stays below
// 2^15 and the shift leaves 0..255. For w = 16384 the sum is 16384 (L + 32).
static inline void LinearVerticalRoundedTail(uint8_t* dstRow, int32_t k, int32_t sampleCount,
                                             int32_t weight, const uint16_t* upper,
                                             const uint16_t* lower) {
  const int32_t upperWeight = kQ14One - weight;
  for (; k < sampleCount; ++k) {
    dstRow[k] =
        static_cast<uint8_t>((upper[k] * upperWeight + lower[k] * weight + 524288) >> 20);
  }
}

}  // namespace tzm

#endif  // TZM_RESIZE_LINEAR_ROWS_DRIVER_H
