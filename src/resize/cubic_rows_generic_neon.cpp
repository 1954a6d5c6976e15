// Cubic rows, generic class in NEON instructions: the double-precision
// passes of cubic_double.h, the same bytes, two samples per pair of double
// lanes, each lane's operations those of the scalar pass in its order
// (separate multiplies and adds).
//
// Horizontal pass, four pixels per step: each pixel's twelve tap bytes (its
// own, exactly: an 8-byte and a 4-byte load) are sorted by table lookups
// into one vector per tap (lanes: pixel, channel), the integer differences
// d1, d2, d3 formed exactly in 16-bit lanes (|d3| <= 1020), the taps and
// differences converted exactly through float to double, and each pixel's
// coefficients, formed two pixels at a time, spread over its samples' lanes.
// The remaining pixels run the scalar pass.
//
// Vertical pass, eight samples per step. The truncation is the vector
// conversion toward zero, which gives the scalar floor for every s >= 0 and,
// for s < 0, a value <= 0 that clamps to 0 as the scalar result does; the
// saturating narrows clamp to 0..255.
#include <arm_neon.h>
#include <string.h>

#include "resize/cubic_double.h"
#include "resize/cubic_rows_driver.h"

namespace tzm {
namespace generic_neon {
namespace {

// The coefficients of one destination row in both lanes.
struct CoefficientLanes {
  float64x2_t c1, c2, c3;
};

inline CoefficientLanes LanesOf(float t) {
  const CubicCoefficients k = CubicCoefficientsOf(t);
  return {vdupq_n_f64(k.c1), vdupq_n_f64(k.c2), vdupq_n_f64(k.c3)};
}

// The first row and the three differences of two samples.
struct TapLanes {
  float64x2_t r0, d1, d2, d3;
};

inline TapLanes TapsOf(float64x2_t r0, float64x2_t r1, float64x2_t r2, float64x2_t r3) {
  TapLanes taps;
  taps.r0 = r0;
  taps.d1 = vsubq_f64(r1, r0);
  taps.d2 = vsubq_f64(vsubq_f64(r2, r1), taps.d1);
  taps.d3 = vsubq_f64(vaddq_f64(vsubq_f64(vsubq_f64(r3, r2), r2), r1), taps.d2);
  return taps;
}

// The truncated sums of two samples.
inline int64x2_t SumOf(const CoefficientLanes& k, const TapLanes& taps) {
  const float64x2_t lift = vdupq_n_f64(kResizeEpsilon);
  float64x2_t s = vaddq_f64(taps.r0, vmulq_f64(k.c1, taps.d1));
  s = vaddq_f64(s, vmulq_f64(k.c2, taps.d2));
  s = vaddq_f64(s, vmulq_f64(k.c3, taps.d3));
  return vcvtq_s64_f64(vaddq_f64(s, lift));
}

// Eight bytes from four pairs of truncated sums.
inline uint8x8_t BytesOf(const int64x2_t v[4]) {
  const int32x4_t low = vmovn_high_s64(vmovn_s64(v[0]), v[1]);
  const int32x4_t high = vmovn_high_s64(vmovn_s64(v[2]), v[3]);
  return vqmovn_u16(vqmovun_high_s32(vqmovun_s32(low), high));
}

// The taps of samples i .. i + 7: four pairs.
inline void TapsOfEight(const float* row0, const float* row1, const float* row2, const float* row3,
                        intptr_t i, TapLanes taps[4]) {
  for (int32_t h = 0; h < 2; ++h) {
    const float32x4_t f0 = vld1q_f32(row0 + i + 4 * h), f1 = vld1q_f32(row1 + i + 4 * h);
    const float32x4_t f2 = vld1q_f32(row2 + i + 4 * h), f3 = vld1q_f32(row3 + i + 4 * h);
    taps[2 * h] = TapsOf(vcvt_f64_f32(vget_low_f32(f0)), vcvt_f64_f32(vget_low_f32(f1)),
                         vcvt_f64_f32(vget_low_f32(f2)), vcvt_f64_f32(vget_low_f32(f3)));
    taps[2 * h + 1] =
        TapsOf(vcvt_high_f64_f32(f0), vcvt_high_f64_f32(f1), vcvt_high_f64_f32(f2),
               vcvt_high_f64_f32(f3));
  }
}

inline uint8x8_t BytesOfEight(const CoefficientLanes& k, const TapLanes taps[4]) {
  int64x2_t v[4];
  for (int32_t p = 0; p < 4; ++p) v[p] = SumOf(k, taps[p]);
  return BytesOf(v);
}

// `count` destination rows, `dstStep` apart, from the same four buffered rows:
// the taps of each eight samples formed once, then every row's own
// coefficients (CubicVerticalRunDouble's order of work). The rows must not
// overlap.
inline void VerticalRun(uint8_t* dst, intptr_t dstStep, const float* ts, int32_t count,
                        int32_t sampleCount, const float* row0, const float* row1,
                        const float* row2, const float* row3) {
  constexpr int32_t kRows = 8;
  for (int32_t first = 0; first < count; first += kRows) {
    const int32_t n = count - first < kRows ? count - first : kRows;
    CoefficientLanes k[kRows];
    for (int32_t r = 0; r < n; ++r) k[r] = LanesOf(ts[first + r]);
    uint8_t* rows = dst + first * dstStep;
    intptr_t i = 0;
    for (; i + 8 <= sampleCount; i += 8) {
      TapLanes taps[4];
      TapsOfEight(row0, row1, row2, row3, i, taps);
      for (int32_t r = 0; r < n; ++r) vst1_u8(rows + r * dstStep + i, BytesOfEight(k[r], taps));
    }
    for (int32_t r = 0; r < n; ++r) {
      const CubicCoefficients kr = CubicCoefficientsOf(ts[first + r]);
      for (intptr_t j = i; j < sampleCount; ++j) {
        const CubicVerticalTaps taps = CubicVerticalTapsOf(row0, row1, row2, row3, j);
        rows[r * dstStep + j] = CubicVerticalByte(kr, taps.r0, taps.d1, taps.d2, taps.d3);
      }
    }
  }
}

// Table positions of tap k of pixel p, channel c: byte 3 k + c of pixel p's
// sixteen-byte group; lanes 12..15 are unused (0).
struct TapIndex {
  uint8x16_t tap[4];
};

inline TapIndex MakeTapIndex() {
  TapIndex index;
  for (int32_t k = 0; k < 4; ++k) {
    uint8_t bytes[16];
    for (int32_t j = 0; j < 16; ++j) {
      bytes[j] = j < 12 ? static_cast<uint8_t>(16 * (j / 3) + 3 * k + j % 3) : 0xFF;
    }
    index.tap[k] = vld1q_u8(bytes);
  }
  return index;
}

inline uint32_t Load4(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

// The twelve bytes from tap 0 of the pixel at p (p[-3] .. p[8]) in bytes 0..11.
inline uint8x16_t TapBytes(const uint8_t* p) {
  return vcombine_u8(vld1_u8(p - kResizeChannels),
                     vreinterpret_u8_u32(vdup_n_u32(Load4(p + 5))));
}

// Twelve 16-bit values (lanes 0..7 and 8..11) as six pairs of doubles, exactly.
inline void ToDoubles(int16x8_t low, int16x8_t high, float64x2_t out[6]) {
  const float32x4_t f0 = vcvtq_f32_s32(vmovl_s16(vget_low_s16(low)));
  const float32x4_t f1 = vcvtq_f32_s32(vmovl_high_s16(low));
  const float32x4_t f2 = vcvtq_f32_s32(vmovl_s16(vget_low_s16(high)));
  out[0] = vcvt_f64_f32(vget_low_f32(f0));
  out[1] = vcvt_high_f64_f32(f0);
  out[2] = vcvt_f64_f32(vget_low_f32(f1));
  out[3] = vcvt_high_f64_f32(f1);
  out[4] = vcvt_f64_f32(vget_low_f32(f2));
  out[5] = vcvt_high_f64_f32(f2);
}

// One coefficient of pixels x .. x + 3 (c01, c23) spread over the six sample
// pairs: (0, 0), (0, 1), (1, 1), (2, 2), (2, 3), (3, 3).
inline void Spread(float64x2_t c01, float64x2_t c23, float64x2_t out[6]) {
  out[0] = vdupq_laneq_f64(c01, 0);
  out[1] = c01;
  out[2] = vdupq_laneq_f64(c01, 1);
  out[3] = vdupq_laneq_f64(c23, 0);
  out[4] = c23;
  out[5] = vdupq_laneq_f64(c23, 1);
}

// Inlined into the pixel loop: as a call it would save and restore the
// callee-saved vector registers every four pixels.
__attribute__((always_inline)) inline void HorizontalFour(const uint8_t* srcRow, const ResizeOffset* colOffsets,
                           const float* xWeights, int32_t x, const TapIndex& index, float* out) {
  uint8x16x4_t groups;
  for (int32_t p = 0; p < 4; ++p) groups.val[p] = TapBytes(srcRow + colOffsets[x + p]);
  int16x8_t low[4], high[4];
  for (int32_t k = 0; k < 4; ++k) {
    const uint8x16_t tap = vqtbl4q_u8(groups, index.tap[k]);
    low[k] = vreinterpretq_s16_u16(vmovl_u8(vget_low_u8(tap)));
    high[k] = vreinterpretq_s16_u16(vmovl_high_u8(tap));
  }
  // d1 = p1 - p0, d2 = (p2 - p1) - d1, d3 = ((p1 - 2 p2) + p3) - d2.
  int16x8_t d[3][2];
  for (int32_t h = 0; h < 2; ++h) {
    const int16x8_t* t = h == 0 ? low : high;
    d[0][h] = vsubq_s16(t[1], t[0]);
    d[1][h] = vsubq_s16(vsubq_s16(t[2], t[1]), d[0][h]);
    d[2][h] = vsubq_s16(vaddq_s16(vsubq_s16(t[1], vshlq_n_s16(t[2], 1)), t[3]), d[1][h]);
  }
  float64x2_t p0[6], d1[6], d2[6], d3[6];
  ToDoubles(low[0], high[0], p0);
  ToDoubles(d[0][0], d[0][1], d1);
  ToDoubles(d[1][0], d[1][1], d2);
  ToDoubles(d[2][0], d[2][1], d3);
  // The coefficients of CubicCoefficientsOf, two pixels per vector.
  const float32x4_t t4 = vld1q_f32(xWeights + x);
  const float64x2_t td[2] = {vcvt_f64_f32(vget_low_f32(t4)), vcvt_high_f64_f32(t4)};
  const float64x2_t one = vdupq_n_f64(1.0), half = vdupq_n_f64(0.5);
  const float64x2_t third = vdupq_n_f64(static_cast<double>(kCubicThird));
  float64x2_t c[3][2];
  for (int32_t h = 0; h < 2; ++h) {
    c[0][h] = vaddq_f64(one, td[h]);
    c[1][h] = vmulq_f64(vmulq_f64(td[h], c[0][h]), half);
    c[2][h] = vmulq_f64(vmulq_f64(vsubq_f64(td[h], one), c[1][h]), third);
  }
  float64x2_t c1[6], c2[6], c3[6];
  Spread(c[0][0], c[0][1], c1);
  Spread(c[1][0], c[1][1], c2);
  Spread(c[2][0], c[2][1], c3);
  float32x4_t v[3];
  for (int32_t q = 0; q < 3; ++q) {
    float64x2_t pair[2];
    for (int32_t h = 0; h < 2; ++h) {
      const int32_t i = 2 * q + h;
      float64x2_t s = vaddq_f64(p0[i], vmulq_f64(c1[i], d1[i]));
      s = vaddq_f64(s, vmulq_f64(c2[i], d2[i]));
      pair[h] = vaddq_f64(s, vmulq_f64(c3[i], d3[i]));
    }
    v[q] = vcvt_high_f32_f64(vcvt_f32_f64(pair[0]), pair[1]);
  }
  float* o = out + 3 * static_cast<intptr_t>(x);
  vst1q_f32(o, v[0]);
  vst1q_f32(o + 4, v[1]);
  vst1q_f32(o + 8, v[2]);
}

}  // namespace

void CubicHorizontalPass(const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
                         const float* xWeights, float* out) {
  const TapIndex index = MakeTapIndex();
  int32_t x = 0;
  for (; x + 4 <= dstWidth; x += 4) HorizontalFour(srcRow, colOffsets, xWeights, x, index, out);
  if (x < dstWidth) {
    CubicHorizontalDouble(srcRow, dstWidth - x, colOffsets + x, xWeights + x,
                          out + 3 * static_cast<intptr_t>(x));
  }
}

void CubicVerticalPass(uint8_t* dstRow, int32_t sampleCount, float t, const float* row0,
                       const float* row1, const float* row2, const float* row3) {
  const CoefficientLanes k = LanesOf(t);
  intptr_t i = 0;
  for (; i + 8 <= sampleCount; i += 8) {
    TapLanes taps[4];
    TapsOfEight(row0, row1, row2, row3, i, taps);
    vst1_u8(dstRow + i, BytesOfEight(k, taps));
  }
  const CubicCoefficients kr = CubicCoefficientsOf(t);
  for (; i < sampleCount; ++i) {
    const CubicVerticalTaps taps = CubicVerticalTapsOf(row0, row1, row2, row3, i);
    dstRow[i] = CubicVerticalByte(kr, taps.r0, taps.d1, taps.d2, taps.d3);
  }
}

void ResizeCubicRows(const CubicRowsArgs& a) {
  const int32_t sampleCount = 3 * a.dstWidth;
  DriveCubicRowRuns(a, CubicHorizontalPass, CubicVerticalPass,
                    [&](int32_t first, int32_t count, const float* r0, const float* r1,
                        const float* r2, const float* r3) {
                      uint8_t* const rows = a.dst + static_cast<intptr_t>(first) * a.dstStep;
                      if (count == 1) {
                        CubicVerticalPass(rows, sampleCount, a.yWeights[first], r0, r1, r2, r3);
                      } else {
                        VerticalRun(rows, a.dstStep, a.yWeights + first, count, sampleCount, r0,
                                    r1, r2, r3);
                      }
                    });
}

}  // namespace generic_neon
}  // namespace tzm
