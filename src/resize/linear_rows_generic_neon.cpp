// Linear rows, generic class in NEON instructions: the rounded Q14 passes of
// linear_rows_generic.cpp, the same bytes.
//
// Horizontal pass, four pixels per step: each pixel's samples sit in four
// 32-bit lanes (its three channels and one unused lane), left and right
// pixels multiplied by their own weights and summed exactly in 32 bits
// (at most 255 x 16384 per product), then (sum + 128) >> 8 by one rounding
// narrowing shift. A pixel is read with two 4-byte loads, the left pixel
// with the first byte of the right one and the right pixel with the byte
// behind it: seven bytes from its offset on, one past the pair. So only the
// columns below the table's greatest offset take these steps
// (ResizeWideColumns); the rest run the scalar arithmetic on exactly their
// six bytes. Each pixel's four 16-bit results are stored as one 8-byte
// group: the unused lane lands on the next pixel's first sample, which that
// pixel's store rewrites, and the last column is never among these pixels.
//
// Vertical pass, sixteen samples per step: U (16384 - w) + L w + 2^19 in
// 32-bit lanes (at most 16320 x 16384 + 2^19), whose bits 20 and up are the
// byte; the samples after the last full step run the scalar arithmetic.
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

// The horizontal pass with the count of leading columns that may take the
// wide reads.
inline void HorizontalWith(const uint8_t* srcRow, int32_t dstWidth, int32_t wide,
                           const ResizeOffset* colOffsets, const uint16_t* xWeights,
                           uint16_t* out) {
  intptr_t x = 0;
  for (; x + 4 <= wide; x += 4) FilterFourPixels(srcRow, colOffsets, xWeights, x, out);
  for (; x < dstWidth; ++x) {
    FilterPixelScalar(srcRow, colOffsets[x], xWeights[2 * x], xWeights[2 * x + 1], out + 3 * x);
  }
}

}  // namespace

void LinearHorizontalPass(const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
                          const uint16_t* xWeights, uint16_t* out) {
  if (dstWidth <= 0) return;
  HorizontalWith(srcRow, dstWidth, ResizeWideColumns(colOffsets, dstWidth), colOffsets, xWeights,
                 out);
}

void LinearVerticalPass(uint8_t* dstRow, int32_t sampleCount, int32_t weight,
                        const uint16_t* upper, const uint16_t* lower) {
  const int32_t upperWeight = 16384 - weight;
  const uint16x8_t uw = vdupq_n_u16(static_cast<uint16_t>(upperWeight));
  const uint16x8_t lw = vdupq_n_u16(static_cast<uint16_t>(weight));
  const uint32x4_t round = vdupq_n_u32(524288);
  intptr_t k = 0;
  for (; k + 16 <= sampleCount; k += 16) {
    uint8x8_t bytes[2];
    for (int32_t h = 0; h < 2; ++h) {
      const uint16x8_t u = vld1q_u16(upper + k + 8 * h);
      const uint16x8_t l = vld1q_u16(lower + k + 8 * h);
      const uint32x4_t low =
          vmlal_u16(vmlal_u16(round, vget_low_u16(u), vget_low_u16(uw)), vget_low_u16(l),
                    vget_low_u16(lw));
      const uint32x4_t high = vmlal_high_u16(vmlal_high_u16(round, u, uw), l, lw);
      // Bits 16..31 of each sum, then the byte above bit 4 of those.
      const uint16x8_t top = vuzp2q_u16(vreinterpretq_u16_u32(low), vreinterpretq_u16_u32(high));
      bytes[h] = vshrn_n_u16(top, 4);
    }
    vst1q_u8(dstRow + k, vcombine_u8(bytes[0], bytes[1]));
  }
  for (; k < sampleCount; ++k) {
    dstRow[k] = static_cast<uint8_t>((upper[k] * upperWeight + lower[k] * weight + 524288) >> 20);
  }
}

void ResizeLinearRows(const uint8_t* srcRoiOrigin, uint8_t* dst, int32_t srcStep, int32_t dstStep,
                      int32_t dstWidth, int32_t dstHeight, const ResizeOffset* rowOffsets,
                      const ResizeOffset* colOffsets, const uint16_t* yWeights,
                      const uint16_t* xWeights, uint16_t* bufA, uint16_t* bufB) {
  const int32_t sampleCount = 3 * dstWidth;
  const int32_t wide = ResizeWideColumns(colOffsets, dstWidth);
  DriveLinearRows(
      [=](const uint8_t* srcRow, uint16_t* out) {
        HorizontalWith(srcRow, dstWidth, wide, colOffsets, xWeights, out);
      },
      [=](uint8_t* dstRow, int32_t weight, const uint16_t* upper, const uint16_t* lower) {
        LinearVerticalPass(dstRow, sampleCount, weight, upper, lower);
      },
      srcRoiOrigin, dst, srcStep, dstStep, dstHeight, rowOffsets, yWeights, bufA, bufB);
}

}  // namespace generic_neon
}  // namespace tzm
