// Colour conversion, generic class in NEON instructions: eight chroma pairs
// (sixteen pixels of each of the two rows) per step, the bytes of the scalar
// core.
//
// The scalar core forms (65536 y + term) >> 16 for each channel. 65536 y is a
// multiple of 65536, so that is y + (term >> 16) exactly: the three chroma
// terms are formed and shifted once per pair in 32-bit lanes (the G term from
// its two products summed first, then shifted once), narrowed to 16 bits
// (|term >> 16| <= 261), and added to the luma of the pair's four pixels.
// The sum lies in -261..515, and clamping it to 0..255 gives the clamp
// table's byte for every such index. The pairs left over after the
// last full step run through the scalar core.
#include <arm_neon.h>

#include "color/yuv420.h"
#include "color/yuv420_driver.h"

namespace tzm {
namespace generic_neon {
namespace {

// The shifted terms of eight chroma pairs, one 16-bit lane per pair.
struct ChromaTerms {
  int16x8_t r, g, b;
};

inline int16x8_t ShiftNarrow(int32x4_t low, int32x4_t high) {
  // The high halves of the 32-bit lanes are the arithmetic shift by 16.
  return vcombine_s16(vshrn_n_s32(low, 16), vshrn_n_s32(high, 16));
}

inline ChromaTerms TermsOf(const uint8_t* uRow, const uint8_t* vRow) {
  const uint8x8_t bias = vdup_n_u8(128);
  const int16x8_t du = vreinterpretq_s16_u16(vsubl_u8(vld1_u8(uRow), bias));
  const int16x8_t dv = vreinterpretq_s16_u16(vsubl_u8(vld1_u8(vRow), bias));
  const int32x4_t duLow = vmovl_s16(vget_low_s16(du)), duHigh = vmovl_high_s16(du);
  const int32x4_t dvLow = vmovl_s16(vget_low_s16(dv)), dvHigh = vmovl_high_s16(dv);
  ChromaTerms t;
  t.r = ShiftNarrow(vmulq_n_s32(dvLow, kYuvVToR), vmulq_n_s32(dvHigh, kYuvVToR));
  // -kYuvVToG dv - kYuvUToG du, in that order.
  const int32x4_t gLow =
      vsubq_s32(vmulq_n_s32(dvLow, -kYuvVToG), vmulq_n_s32(duLow, kYuvUToG));
  const int32x4_t gHigh =
      vsubq_s32(vmulq_n_s32(dvHigh, -kYuvVToG), vmulq_n_s32(duHigh, kYuvUToG));
  t.g = ShiftNarrow(gLow, gHigh);
  t.b = ShiftNarrow(vmulq_n_s32(duLow, kYuvUToB), vmulq_n_s32(duHigh, kYuvUToB));
  return t;
}

// 0..255 of a 16-bit sum, by comparisons rather than a saturating narrow: a
// saturation would raise the cumulative saturation flag in FPSR, and this
// export leaves the caller's floating-point state alone.
inline uint8x8_t Clamp(int16x8_t v) {
  const int16x8_t clamped = vminq_s16(vmaxq_s16(v, vdupq_n_s16(0)), vdupq_n_s16(255));
  return vmovn_u16(vreinterpretq_u16_s16(clamped));
}

// One channel of sixteen pixels: luma plus the term of each pixel's pair.
inline uint8x16_t Channel(int16x8_t lumaLow, int16x8_t lumaHigh, int16x8_t term) {
  const int16x8_t low = vaddq_s16(lumaLow, vzip1q_s16(term, term));
  const int16x8_t high = vaddq_s16(lumaHigh, vzip2q_s16(term, term));
  return vcombine_u8(Clamp(low), Clamp(high));
}

inline void Row16(const uint8_t* yRow, const ChromaTerms& t, uint8_t* dstRow) {
  const uint8x16_t y = vld1q_u8(yRow);
  const int16x8_t lumaLow = vreinterpretq_s16_u16(vmovl_u8(vget_low_u8(y)));
  const int16x8_t lumaHigh = vreinterpretq_s16_u16(vmovl_high_u8(y));
  uint8x16x3_t rgb;
  rgb.val[0] = Channel(lumaLow, lumaHigh, t.r);
  rgb.val[1] = Channel(lumaLow, lumaHigh, t.g);
  rgb.val[2] = Channel(lumaLow, lumaHigh, t.b);
  vst3q_u8(dstRow, rgb);
}

}  // namespace

void Yuv420ToRgbRowPair(const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow,
                        const uint8_t* vRow, uint8_t* dstRow0, uint8_t* dstRow1, int32_t pairs) {
  intptr_t i = 0;
  for (; i + 8 <= pairs; i += 8) {
    const ChromaTerms t = TermsOf(uRow + i, vRow + i);
    Row16(yRow0 + 2 * i, t, dstRow0 + 6 * i);
    Row16(yRow1 + 2 * i, t, dstRow1 + 6 * i);
  }
  Yuv420RowPairScalar(yRow0 + 2 * i, yRow1 + 2 * i, uRow + i, vRow + i, dstRow0 + 6 * i,
                      dstRow1 + 6 * i, static_cast<int32_t>(pairs - i));
}

void Yuv420ToRgbPlanes(const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane,
                       uint8_t* dst, int32_t width, int32_t height, intptr_t yStep,
                       intptr_t uStep, intptr_t vStep, intptr_t dstStep) {
  Yuv420ToRgbPlanesWith(Yuv420ToRgbRowPair, nullptr, yPlane, uPlane, vPlane, dst, width, height,
                        yStep, uStep, vStep, dstStep);
}

}  // namespace generic_neon
}  // namespace tzm
