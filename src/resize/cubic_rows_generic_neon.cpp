// Cubic rows, generic class in NEON instructions: the double-precision
// passes of cubic_double.h, the same bytes. The vertical pass runs two
// samples per double lane pair, each lane's operations those of
// CubicVerticalByte in its order (separate multiplies and adds); the
// truncation is the vector conversion toward zero, which gives the scalar
// floor for every s >= 0 and, for s < 0, a value <= 0 that clamps to 0 as the
// scalar result does. The saturating narrows clamp to 0..255. The horizontal
// pass is the scalar one: its four taps per sample come from scattered
// source bytes, and its double arithmetic has two lanes at most.
#include <arm_neon.h>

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
  const float64x2_t lift = vdupq_n_f64(1e-7);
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

}  // namespace

void CubicHorizontalPass(const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
                         const float* xWeights, float* out) {
  CubicHorizontalDouble(srcRow, dstWidth, colOffsets, xWeights, out);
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

void ResizeCubicRows(const uint8_t* srcRoiOrigin, uint8_t* dst, int32_t srcStep, int32_t dstStep,
                     int32_t dstWidth, int32_t dstHeight, const ResizeOffset* rowOffsets,
                     const ResizeOffset* colOffsets, const float* yWeights, const float* xWeights,
                     float* bufA, float* bufB, float* bufC, float* bufD) {
  const int32_t sampleCount = 3 * dstWidth;
  // Destination rows that overlap (a step shorter than the row) are written
  // one whole row after the other, as the rows come.
  if (dstStep < sampleCount) {
    DriveCubicRows(CubicHorizontalPass, CubicVerticalPass, srcRoiOrigin, dst, srcStep, dstStep,
                   dstWidth, dstHeight, rowOffsets, colOffsets, yWeights, xWeights, bufA, bufB,
                   bufC, bufD);
    return;
  }
  DriveCubicRowRuns(
      CubicHorizontalPass,
      [=](int32_t first, int32_t count, const float* r0, const float* r1, const float* r2,
          const float* r3) {
        uint8_t* const rows = dst + static_cast<intptr_t>(first) * dstStep;
        if (count == 1) {
          CubicVerticalPass(rows, sampleCount, yWeights[first], r0, r1, r2, r3);
        } else {
          VerticalRun(rows, dstStep, yWeights + first, count, sampleCount, r0, r1, r2, r3);
        }
      },
      srcRoiOrigin, srcStep, dstWidth, dstHeight, rowOffsets, colOffsets, xWeights, bufA, bufB,
      bufC, bufD);
}

}  // namespace generic_neon
}  // namespace tzm
