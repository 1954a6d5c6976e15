// Linear rows, generic class in NEON instructions: the rounded Q14 passes of
// linear_rows_generic.cpp, the same bytes.
//
// Horizontal pass. Each sample is (left x w0 + right x w1 + 128) >> 8, the
// products and their sum exact in 32-bit lanes (at most 255 x 16384 each),
// the shift one rounding narrowing shift. Three forms, chosen per call:
// - planned groups of sixteen samples: once per call, for each group, the
//   least source offset of its pixels, the position of every sample's left
//   and right byte in the 48 bytes from there, and the right weight of every
//   sample. A row then costs one 48-byte load, two table lookups, 16-bit
//   arithmetic (FilterEight) and two stores per group. A group is planned
//   only when all its bytes lie within those 48, the 48 end no later than the
//   last byte any pixel of the row reads (the pair at the greatest offset),
//   and its weight pairs are (16384 - w, w), as the tables make them; the plan stops
//   at the first group that fails, on a pixel boundary, and it covers at most
//   the first 2048 columns (it lives on the stack);
// - four pixels per step, each pixel's samples in four 32-bit lanes (its
//   three channels and one unused lane), read with two 4-byte loads: the
//   left pixel with the first byte of the right one and the right pixel with
//   the byte behind it, seven bytes from its offset, one past the pair. So
//   only columns below the greatest offset take this step
//   (ResizeWideColumns). Each pixel's four results are stored as one 8-byte
//   group: the unused lane lands on the next pixel's first sample, which
//   that pixel's store rewrites, and the last column is never among them;
// - the scalar arithmetic on exactly the six bytes of a pair, for the rest.
//
// Vertical pass, sixteen samples per step. For a weight w below 16384:
// U (16384 - w) + L w + 2^19 = 16384 U + w (L - U) + 2^19, and as 16384 U is a
// multiple of 16384, its bits 20 and up are those of
// U + floor(w (L - U) / 16384) + 32 shifted by 6; floor(w D / 16384) =
// floor(2 D (2 w) / 2^16) is the doubling multiply-high of D (|D| <= 16320)
// and 2 w (at most 32766), and the sum lies between U and L. The weight 16384
// takes 32-bit products. The samples after the last full step run the scalar
// arithmetic.
#include <arm_neon.h>
#include <string.h>

#include "resize/linear_rows_driver.h"

namespace tzm {
namespace generic_neon {
namespace {

inline uint32_t Load4(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

// The scalar arithmetic of one pixel.
inline void FilterPixelScalar(const uint8_t* srcRow, ResizeOffset offset, int32_t w0, int32_t w1,
                              uint16_t* o) {
  const uint8_t* left = srcRow + offset;
  const uint8_t* right = left + kResizeChannels;
  for (int32_t c = 0; c < 3; ++c) {
    o[c] = static_cast<uint16_t>((left[c] * w0 + right[c] * w1 + 128) >> 8);
  }
}

// Pixels x..x+3, all below the greatest offset.
inline void FilterFourPixels(const uint8_t* srcRow, const ResizeOffset* colOffsets,
                             const uint16_t* xWeights, intptr_t x, uint16_t* out) {
  const uint8_t* p0 = srcRow + colOffsets[x];
  const uint8_t* p1 = srcRow + colOffsets[x + 1];
  const uint8_t* p2 = srcRow + colOffsets[x + 2];
  const uint8_t* p3 = srcRow + colOffsets[x + 3];
  uint32x4_t left = vdupq_n_u32(Load4(p0));
  left = vsetq_lane_u32(Load4(p1), left, 1);
  left = vsetq_lane_u32(Load4(p2), left, 2);
  left = vsetq_lane_u32(Load4(p3), left, 3);
  uint32x4_t right = vdupq_n_u32(Load4(p0 + 3));
  right = vsetq_lane_u32(Load4(p1 + 3), right, 1);
  right = vsetq_lane_u32(Load4(p2 + 3), right, 2);
  right = vsetq_lane_u32(Load4(p3 + 3), right, 3);
  const uint8x16_t leftBytes = vreinterpretq_u8_u32(left);
  const uint8x16_t rightBytes = vreinterpretq_u8_u32(right);
  const uint16x8_t left01 = vmovl_u8(vget_low_u8(leftBytes));
  const uint16x8_t left23 = vmovl_high_u8(leftBytes);
  const uint16x8_t right01 = vmovl_u8(vget_low_u8(rightBytes));
  const uint16x8_t right23 = vmovl_high_u8(rightBytes);
  // (w0, w1) of pixels x..x+3 in lanes 0..7.
  const uint16x8_t w = vld1q_u16(xWeights + 2 * x);
  const uint32x4_t s0 = vmlal_laneq_u16(vmull_laneq_u16(vget_low_u16(left01), w, 0),
                                        vget_low_u16(right01), w, 1);
  const uint32x4_t s1 = vmlal_high_laneq_u16(vmull_high_laneq_u16(left01, w, 2), right01, w, 3);
  const uint32x4_t s2 = vmlal_laneq_u16(vmull_laneq_u16(vget_low_u16(left23), w, 4),
                                        vget_low_u16(right23), w, 5);
  const uint32x4_t s3 = vmlal_high_laneq_u16(vmull_high_laneq_u16(left23, w, 6), right23, w, 7);
  uint16_t* o = out + 3 * x;
  vst1_u16(o, vrshrn_n_u32(s0, 8));
  vst1_u16(o + 3, vrshrn_n_u32(s1, 8));
  vst1_u16(o + 6, vrshrn_n_u32(s2, 8));
  vst1_u16(o + 9, vrshrn_n_u32(s3, 8));
}

// The planned groups of a call (see above).
struct PlannedGroup {
  uint8x16_t leftIndex, rightIndex;  // positions in the 48 bytes from base
  int16x8_t w1[2];                   // the right weight of every sample
  ResizeOffset base;
};
// 384 groups of 16 samples: 2048 columns, the whole row of most
// destinations; the columns of a wider one past them are filtered unplanned.
constexpr int32_t kPlanGroups = 384;
struct HorizontalPlan {
  int32_t groups;  // a multiple of 3: the planned samples end on a pixel boundary
  int32_t wide;    // ResizeWideColumns of the call
  PlannedGroup group[kPlanGroups];
};

inline void MakePlan(int32_t dstWidth, const ResizeOffset* colOffsets, const uint16_t* xWeights,
                     HorizontalPlan* plan) {
  plan->groups = 0;
  plan->wide = ResizeWideColumns(colOffsets, dstWidth);
  ResizeOffset greatest = colOffsets[0];
  for (int32_t x = 1; x < dstWidth; ++x) {
    if (colOffsets[x] > greatest) greatest = colOffsets[x];
  }
  // The end of the bytes the row's pixels read.
  const ResizeOffset readEnd = greatest + 2 * kResizeChannels;
  const int32_t fullGroups = 3 * dstWidth / 16;
  const int32_t limit = fullGroups < kPlanGroups ? fullGroups : kPlanGroups;
  int32_t g = 0;
  for (; g < limit; ++g) {
    const int32_t first = 16 * g;
    ResizeOffset base = colOffsets[first / 3];
    ResizeOffset top = base;
    bool pairs = true;  // every weight pair (16384 - w, w)
    for (int32_t k = 0; k < 16; ++k) {
      const int32_t x = (first + k) / 3;
      const ResizeOffset o = colOffsets[x];
      if (o < base) base = o;
      if (o > top) top = o;
      pairs = pairs && xWeights[2 * x] + xWeights[2 * x + 1] == kQ14One;
    }
    if (!pairs || top + 2 * kResizeChannels - base > 48 || base + 48 > readEnd) break;
    uint8_t left[16], right[16];
    int16_t w1[16];
    for (int32_t k = 0; k < 16; ++k) {
      const int32_t x = (first + k) / 3, c = (first + k) % 3;
      left[k] = static_cast<uint8_t>(colOffsets[x] - base + c);
      right[k] = static_cast<uint8_t>(left[k] + kResizeChannels);
      w1[k] = static_cast<int16_t>(xWeights[2 * x + 1]);
    }
    PlannedGroup& pg = plan->group[g];
    pg.base = base;
    pg.leftIndex = vld1q_u8(left);
    pg.rightIndex = vld1q_u8(right);
    pg.w1[0] = vld1q_s16(w1);
    pg.w1[1] = vld1q_s16(w1 + 8);
  }
  plan->groups = g - g % 3;
}

// Eight samples of a planned group from their left and right bytes. With the
// weights (16384 - w, w): L (16384 - w) + R w + 128 = 16384 L + w (R - L) + 128,
// and 16384 L is a multiple of 256, so the sample is
// 64 L + floor((w (R - L) + 128) / 256) = 64 L + floor((2 (128 D) w + 2^15) / 2^16),
// the rounding doubling multiply-high of 128 D (|128 D| <= 32640) and w
// (at most 16384). The sum lies between 64 L and 64 R.
inline int16x8_t FilterEight(uint8x8_t left, uint8x8_t right, int16x8_t w1) {
  const int16x8_t d = vreinterpretq_s16_u16(vsubl_u8(right, left));
  const int16x8_t moved = vqrdmulhq_s16(vshlq_n_s16(d, 7), w1);
  return vaddq_s16(vreinterpretq_s16_u16(vshll_n_u8(left, 6)), moved);
}

inline void FilterGroup(const uint8_t* srcRow, const PlannedGroup& pg, uint16_t* out) {
  const uint8x16x3_t bytes = vld1q_u8_x3(srcRow + pg.base);
  const uint8x16_t left = vqtbl3q_u8(bytes, pg.leftIndex);
  const uint8x16_t right = vqtbl3q_u8(bytes, pg.rightIndex);
  const int16x8_t o0 = FilterEight(vget_low_u8(left), vget_low_u8(right), pg.w1[0]);
  const int16x8_t o1 = FilterEight(vget_high_u8(left), vget_high_u8(right), pg.w1[1]);
  vst1q_u16(out, vreinterpretq_u16_s16(o0));
  vst1q_u16(out + 8, vreinterpretq_u16_s16(o1));
}

inline void HorizontalWith(const uint8_t* srcRow, int32_t dstWidth, const HorizontalPlan& plan,
                           const ResizeOffset* colOffsets, const uint16_t* xWeights,
                           uint16_t* out) {
  const int32_t groups = plan.groups;
  for (int32_t g = 0; g < groups; ++g) FilterGroup(srcRow, plan.group[g], out + 16 * g);
  intptr_t x = 16 * plan.groups / 3;
  for (; x + 4 <= plan.wide; x += 4) FilterFourPixels(srcRow, colOffsets, xWeights, x, out);
  for (; x < dstWidth; ++x) {
    FilterPixelScalar(srcRow, colOffsets[x], xWeights[2 * x], xWeights[2 * x + 1], out + 3 * x);
  }
}

}  // namespace

void LinearHorizontalPass(const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
                          const uint16_t* xWeights, uint16_t* out) {
  if (dstWidth <= 0) return;
  HorizontalPlan plan;
  MakePlan(dstWidth, colOffsets, xWeights, &plan);
  HorizontalWith(srcRow, dstWidth, plan, colOffsets, xWeights, out);
}

void LinearVerticalPass(uint8_t* dstRow, int32_t sampleCount, int32_t weight,
                        const uint16_t* upper, const uint16_t* lower) {
  const int32_t upperWeight = kQ14One - weight;
  intptr_t k = 0;
  if (weight < kQ14One) {
    const int16x8_t doubled = vdupq_n_s16(static_cast<int16_t>(2 * weight));
    for (; k + 16 <= sampleCount; k += 16) {
      uint8x8_t bytes[2];
      for (int32_t h = 0; h < 2; ++h) {
        const int16x8_t u = vreinterpretq_s16_u16(vld1q_u16(upper + k + 8 * h));
        const int16x8_t l = vreinterpretq_s16_u16(vld1q_u16(lower + k + 8 * h));
        const int16x8_t moved = vqdmulhq_s16(vsubq_s16(l, u), doubled);
        bytes[h] = vqrshrun_n_s16(vaddq_s16(u, moved), 6);
      }
      vst1q_u8(dstRow + k, vcombine_u8(bytes[0], bytes[1]));
    }
  } else {
    const uint16x8_t lw = vdupq_n_u16(kQ14One);
    for (; k + 16 <= sampleCount; k += 16) {
      uint8x8_t bytes[2];
      for (int32_t h = 0; h < 2; ++h) {
        const uint16x8_t l = vld1q_u16(lower + k + 8 * h);
        const uint32x4_t low = vmull_u16(vget_low_u16(l), vget_low_u16(lw));
        const uint32x4_t high = vmull_high_u16(l, lw);
        // Bits 16..31 of each product, then (those + 8) >> 4: the same as
        // (product + 2^19) >> 20.
        const uint16x8_t top = vuzp2q_u16(vreinterpretq_u16_u32(low), vreinterpretq_u16_u32(high));
        bytes[h] = vrshrn_n_u16(top, 4);
      }
      vst1q_u8(dstRow + k, vcombine_u8(bytes[0], bytes[1]));
    }
  }
  for (; k < sampleCount; ++k) {
    dstRow[k] = static_cast<uint8_t>((upper[k] * upperWeight + lower[k] * weight + 524288) >> 20);
  }
}

namespace {

// Whether `count` destination rows can take VerticalRun: every weight below
// 16384.
inline bool VerticalRunFits(const uint16_t* weights, int32_t count) {
  for (int32_t r = 0; r < count; ++r) {
    if (weights[r] >= kQ14One) return false;
  }
  return true;
}

// kRows destination rows, `dstStep` apart, from the same two buffered rows:
// the difference L - U of each block of sixteen samples is formed once and
// every row takes its own multiply-high (see LinearVerticalPass), so each
// byte is the one LinearVerticalPass gives. The rows must not overlap.
template <int32_t kRows>
inline void VerticalRunOf(uint8_t* dst, intptr_t dstStep, const uint16_t* weights,
                          int32_t sampleCount, const uint16_t* upper, const uint16_t* lower) {
  int16x8_t doubled[kRows];
  for (int32_t r = 0; r < kRows; ++r) doubled[r] = vdupq_n_s16(static_cast<int16_t>(2 * weights[r]));
  intptr_t k = 0;
  for (; k + 16 <= sampleCount; k += 16) {
    const int16x8_t u0 = vreinterpretq_s16_u16(vld1q_u16(upper + k));
    const int16x8_t u1 = vreinterpretq_s16_u16(vld1q_u16(upper + k + 8));
    const int16x8_t d0 = vsubq_s16(vreinterpretq_s16_u16(vld1q_u16(lower + k)), u0);
    const int16x8_t d1 = vsubq_s16(vreinterpretq_s16_u16(vld1q_u16(lower + k + 8)), u1);
    for (int32_t r = 0; r < kRows; ++r) {
      const uint8x8_t b0 = vqrshrun_n_s16(vaddq_s16(u0, vqdmulhq_s16(d0, doubled[r])), 6);
      const uint8x8_t b1 = vqrshrun_n_s16(vaddq_s16(u1, vqdmulhq_s16(d1, doubled[r])), 6);
      vst1q_u8(dst + r * dstStep + k, vcombine_u8(b0, b1));
    }
  }
  if (k < sampleCount) {
    for (int32_t r = 0; r < kRows; ++r) {
      const int32_t w = weights[r];
      uint8_t* out = dst + r * dstStep;
      for (intptr_t j = k; j < sampleCount; ++j) {
        out[j] = static_cast<uint8_t>((upper[j] * (kQ14One - w) + lower[j] * w + 524288) >> 20);
      }
    }
  }
}

// A run of `count` rows in groups of up to four.
inline void VerticalRun(uint8_t* dst, intptr_t dstStep, const uint16_t* weights, int32_t count,
                        int32_t sampleCount, const uint16_t* upper, const uint16_t* lower) {
  while (count > 0) {
    const int32_t n = count >= 4 ? 4 : count;
    if (n == 4) {
      VerticalRunOf<4>(dst, dstStep, weights, sampleCount, upper, lower);
    } else if (n == 3) {
      VerticalRunOf<3>(dst, dstStep, weights, sampleCount, upper, lower);
    } else if (n == 2) {
      VerticalRunOf<2>(dst, dstStep, weights, sampleCount, upper, lower);
    } else {
      LinearVerticalPass(dst, sampleCount, weights[0], upper, lower);
    }
    dst += n * dstStep;
    weights += n;
    count -= n;
  }
}

}  // namespace

void ResizeLinearRows(const LinearRowsArgs& a) {
  const int32_t dstWidth = a.dstWidth;
  const ResizeOffset* const colOffsets = a.colOffsets;
  const uint16_t* const xWeights = a.xWeights;
  const int32_t sampleCount = 3 * dstWidth;
  HorizontalPlan plan;
  MakePlan(dstWidth, colOffsets, xWeights, &plan);
  const auto horizontal = [&](const uint8_t* srcRow, uint16_t* out) {
    HorizontalWith(srcRow, dstWidth, plan, colOffsets, xWeights, out);
  };
  const auto vertical = [=](uint8_t* dstRow, int32_t weight, const uint16_t* upper,
                            const uint16_t* lower) {
    LinearVerticalPass(dstRow, sampleCount, weight, upper, lower);
  };
  DriveLinearRowRuns(
      a, horizontal,
      [&](const uint8_t* rowA, uint16_t* outA, const uint8_t* rowB, uint16_t* outB) {
        horizontal(rowB, outB);
        horizontal(rowA, outA);
      },
      vertical,
      [&](int32_t first, int32_t count, const uint16_t* upper, const uint16_t* lower) {
        uint8_t* const rows = a.dst + static_cast<intptr_t>(first) * a.dstStep;
        const uint16_t* const weights = a.yWeights + first;
        if (count > 1 && VerticalRunFits(weights, count)) {
          VerticalRun(rows, a.dstStep, weights, count, sampleCount, upper, lower);
          return;
        }
        for (int32_t i = 0; i < count; ++i) {
          vertical(rows + static_cast<intptr_t>(i) * a.dstStep, weights[i], upper, lower);
        }
      });
}

}  // namespace generic_neon
}  // namespace tzm
