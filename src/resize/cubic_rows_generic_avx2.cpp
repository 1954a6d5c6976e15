// Cubic rows, generic class in AVX2 instructions: the double-precision
// passes of cubic_double.h with four samples per register, each sample's
// operations the ones of the scalar passes in the same order (no fused
// multiply-adds), so each float and byte is the scalar one.
//
// Horizontal pass, four pixels (twelve samples) per step: each pixel's twelve
// tap bytes are loaded whole and shuffled so that every sample has its four
// taps in one 32-bit lane, in the order of the samples in the output row;
// the exact integer differences come from byte multiply-adds; the
// coefficients of the four pixels are formed once per call, already spread
// to the samples, in a table that every source row's pass reads (without it,
// each pass forms and spreads them).
// Vertical pass: sixteen samples per step, truncated with the exact
// truncating conversion and clamped by saturating packs. The pixels and
// samples left over go through the scalar code.
#include <immintrin.h>
#include <string.h>

#include "resize/cubic_double.h"
#include "resize/cubic_rows_driver.h"
#include "resize/cubic_rows_generic_x86.h"

namespace tzm {
namespace generic_avx2 {

namespace {

// The twelve tap bytes of one pixel (s[o - 3] to s[o + 8]) in bytes 0..11;
// reads exactly those bytes.
static inline __m128i LoadTaps(const uint8_t* tapMinus1) {
  int32_t tail;
  memcpy(&tail, tapMinus1 + 8, 4);
  return _mm_insert_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tapMinus1)), tail, 2);
}

// One sample per lane, its four taps p0..p3 in bytes 0..3: p0, d1 = p1 - p0,
// d2 = (p2 - p1) - d1 and d3 = ((p1 - 2 p2) + p3) - d2 (that is p2 - 2 p1 +
// p0 and p3 - 3 p2 + 3 p1 - p0, exact in 16 and 32 bits), as doubles.
struct SampleTaps {
  __m256d p0, d1, d2, d3;
};

static inline SampleTaps TapsOf(__m128i lanes) {
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i m1 = _mm_set1_epi32(0x000001FF);  // -1, 1, 0, 0
  const __m128i m2 = _mm_set1_epi32(0x0001FE01);  // 1, -2, 1, 0
  const __m128i m3 = _mm_set1_epi32(0x01FD03FF);  // -1, 3, -3, 1
  SampleTaps t;
  t.p0 = _mm256_cvtepi32_pd(_mm_and_si128(lanes, _mm_set1_epi32(0xFF)));
  t.d1 = _mm256_cvtepi32_pd(_mm_madd_epi16(_mm_maddubs_epi16(lanes, m1), ones));
  t.d2 = _mm256_cvtepi32_pd(_mm_madd_epi16(_mm_maddubs_epi16(lanes, m2), ones));
  t.d3 = _mm256_cvtepi32_pd(_mm_madd_epi16(_mm_maddubs_epi16(lanes, m3), ones));
  return t;
}

// ((p0 + c1 d1) + c2 d2) + c3 d3, rounded to float.
static inline __m128 HorizontalSample(const SampleTaps& t, __m256d c1, __m256d c2, __m256d c3) {
  const __m256d v = _mm256_add_pd(
      _mm256_add_pd(_mm256_add_pd(t.p0, _mm256_mul_pd(c1, t.d1)), _mm256_mul_pd(c2, t.d2)),
      _mm256_mul_pd(c3, t.d3));
  return _mm256_cvtpd_ps(v);
}

// The coefficients of four destination columns, as CubicCoefficientsOf forms them.
struct Coefficients4 {
  __m256d c1, c2, c3;
};

static inline Coefficients4 CoefficientsOf4(__m128 t) {
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d td = _mm256_cvtps_pd(t);
  Coefficients4 k;
  k.c1 = _mm256_add_pd(one, td);
  k.c2 = _mm256_mul_pd(_mm256_mul_pd(td, k.c1), _mm256_set1_pd(0.5));
  k.c3 = _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(td, one), k.c2),
                       _mm256_set1_pd(static_cast<double>(kCubicThird)));
  return k;
}

// Formed once per call for every source row (the same doubles each time):
// for each group of four pixels and each of its three registers of samples,
// the c1, c2 and c3 of the pixels the samples fall in, nine packed registers.
// The pass then multiplies by memory operands: no coefficient lives in a
// register across the group, which a 32-bit build (eight vector registers)
// would otherwise spill, and no lane permutation runs per row.
static inline void FillSpreadCoefficients(const float* xWeights, int32_t dstWidth,
                                          __m256d* table) {
  for (int32_t x = 0; x + 4 <= dstWidth; x += 4, table += 9) {
    const Coefficients4 k = CoefficientsOf4(_mm_loadu_ps(xWeights + x));
    // Samples 0..3: pixels 0, 0, 0, 1; 4..7: 1, 1, 2, 2; 8..11: 2, 3, 3, 3.
    table[0] = _mm256_permute4x64_pd(k.c1, 0x40);
    table[1] = _mm256_permute4x64_pd(k.c2, 0x40);
    table[2] = _mm256_permute4x64_pd(k.c3, 0x40);
    table[3] = _mm256_permute4x64_pd(k.c1, 0xA5);
    table[4] = _mm256_permute4x64_pd(k.c2, 0xA5);
    table[5] = _mm256_permute4x64_pd(k.c3, 0xA5);
    table[6] = _mm256_permute4x64_pd(k.c1, 0xFE);
    table[7] = _mm256_permute4x64_pd(k.c2, 0xFE);
    table[8] = _mm256_permute4x64_pd(k.c3, 0xFE);
  }
}

// The pass of CubicHorizontalPass with the coefficients read from a table
// of FillSpreadCoefficients: the same operations on the same values.
static inline void SpreadHorizontalPass(const uint8_t* srcRow, int32_t dstWidth,
                                        const ResizeOffset* colOffsets, const float* xWeights,
                                        const __m256d* table, float* out) {
  const __m128i shuffle0 = _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1);
  const __m128i shuffle1 = _mm_setr_epi8(1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1, 0, 3, 6, 9);
  const __m128i shuffle2 = _mm_setr_epi8(2, 5, 8, 11, -1, -1, -1, -1, 0, 3, 6, 9, 1, 4, 7, 10);
  const __m128i shuffle3 = _mm_setr_epi8(-1, -1, -1, -1, 0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11);
  const int32_t m = dstWidth - dstWidth % 4;
  const uint8_t* base = srcRow - kResizeChannels;
  float* o = out;
  for (int32_t x = 0; x < m; x += 4, table += 9, o += 12) {
    // Each pixel's taps loaded just before the register that first takes them.
    const __m128i q0 = _mm_shuffle_epi8(LoadTaps(base + colOffsets[x]), shuffle0);
    const __m128i q1 = _mm_shuffle_epi8(LoadTaps(base + colOffsets[x + 1]), shuffle1);
    _mm_storeu_ps(o, HorizontalSample(TapsOf(_mm_blend_epi32(q0, q1, 0x8)), table[0], table[1],
                                      table[2]));
    const __m128i q2 = _mm_shuffle_epi8(LoadTaps(base + colOffsets[x + 2]), shuffle2);
    _mm_storeu_ps(o + 4, HorizontalSample(TapsOf(_mm_blend_epi32(q1, q2, 0xC)), table[3],
                                          table[4], table[5]));
    const __m128i q3 = _mm_shuffle_epi8(LoadTaps(base + colOffsets[x + 3]), shuffle3);
    _mm_storeu_ps(o + 8, HorizontalSample(TapsOf(_mm_blend_epi32(q2, q3, 0xE)), table[6],
                                          table[7], table[8]));
  }
  CubicHorizontalDouble(srcRow, dstWidth - m, colOffsets + m, xWeights + m, o);
}

}  // namespace

__attribute__((force_align_arg_pointer)) void CubicHorizontalPass(
    const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
    const float* xWeights, float* out) {
  // Per pixel, the taps of channels 0, 1, 2 as 32-bit lanes (bytes c, c + 3,
  // c + 6, c + 9), placed where the twelve samples of the four pixels fall
  // in three registers: pixel 0 fills lanes 0..2 of the first, pixel 1 lane 3
  // of the first and lanes 0..1 of the second, and so on (-1: zero).
  const __m128i shuffle0 = _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1);
  const __m128i shuffle1 = _mm_setr_epi8(1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1, 0, 3, 6, 9);
  const __m128i shuffle2 = _mm_setr_epi8(2, 5, 8, 11, -1, -1, -1, -1, 0, 3, 6, 9, 1, 4, 7, 10);
  const __m128i shuffle3 = _mm_setr_epi8(-1, -1, -1, -1, 0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11);
  const int32_t m = dstWidth - dstWidth % 4;
  const uint8_t* base = srcRow - kResizeChannels;
  for (int32_t x = 0; x < m; x += 4) {
    const __m128i q0 = _mm_shuffle_epi8(LoadTaps(base + colOffsets[x]), shuffle0);
    const __m128i q1 = _mm_shuffle_epi8(LoadTaps(base + colOffsets[x + 1]), shuffle1);
    const __m128i q2 = _mm_shuffle_epi8(LoadTaps(base + colOffsets[x + 2]), shuffle2);
    const __m128i q3 = _mm_shuffle_epi8(LoadTaps(base + colOffsets[x + 3]), shuffle3);
    const Coefficients4 k = CoefficientsOf4(_mm_loadu_ps(xWeights + x));
    float* o = out + 3 * static_cast<intptr_t>(x);
    // Samples 0..3: pixels 0, 0, 0, 1.
    const SampleTaps t0 = TapsOf(_mm_blend_epi32(q0, q1, 0x8));
    _mm_storeu_ps(o, HorizontalSample(t0, _mm256_permute4x64_pd(k.c1, 0x40),
                                      _mm256_permute4x64_pd(k.c2, 0x40),
                                      _mm256_permute4x64_pd(k.c3, 0x40)));
    // Samples 4..7: pixels 1, 1, 2, 2.
    const SampleTaps t1 = TapsOf(_mm_blend_epi32(q1, q2, 0xC));
    _mm_storeu_ps(o + 4, HorizontalSample(t1, _mm256_permute4x64_pd(k.c1, 0xA5),
                                          _mm256_permute4x64_pd(k.c2, 0xA5),
                                          _mm256_permute4x64_pd(k.c3, 0xA5)));
    // Samples 8..11: pixels 2, 3, 3, 3.
    const SampleTaps t2 = TapsOf(_mm_blend_epi32(q2, q3, 0xE));
    _mm_storeu_ps(o + 8, HorizontalSample(t2, _mm256_permute4x64_pd(k.c1, 0xFE),
                                          _mm256_permute4x64_pd(k.c2, 0xFE),
                                          _mm256_permute4x64_pd(k.c3, 0xFE)));
  }
  CubicHorizontalDouble(srcRow, dstWidth - m, colOffsets + m, xWeights + m,
                        out + 3 * static_cast<intptr_t>(m));
}

namespace {

// The first row and the differences of four vertical samples, as
// CubicVerticalTapsOf forms them.
struct VerticalTaps4 {
  __m256d r0, d1, d2, d3;
};

static inline VerticalTaps4 VerticalTapsOf4(const float* row0, const float* row1,
                                            const float* row2, const float* row3, intptr_t i) {
  const __m256d r0 = _mm256_cvtps_pd(_mm_loadu_ps(row0 + i));
  const __m256d r1 = _mm256_cvtps_pd(_mm_loadu_ps(row1 + i));
  const __m256d r2 = _mm256_cvtps_pd(_mm_loadu_ps(row2 + i));
  const __m256d r3 = _mm256_cvtps_pd(_mm_loadu_ps(row3 + i));
  VerticalTaps4 t;
  t.r0 = r0;
  t.d1 = _mm256_sub_pd(r1, r0);
  t.d2 = _mm256_sub_pd(_mm256_sub_pd(r2, r1), t.d1);
  t.d3 = _mm256_sub_pd(_mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(r3, r2), r2), r1), t.d2);
  return t;
}

struct VerticalCoefficients {
  __m256d c1, c2, c3;
};

static inline VerticalCoefficients VerticalCoefficientsOf(float t) {
  const CubicCoefficients k = CubicCoefficientsOf(t);
  return {_mm256_set1_pd(k.c1), _mm256_set1_pd(k.c2), _mm256_set1_pd(k.c3)};
}

// trunc((((r0 + c1 d1) + c2 d2) + c3 d3) + kResizeEpsilon) of four samples as 32-bit
// integers (|s| < 2^17, so the truncating conversion is exact).
static inline __m128i VerticalInts(const VerticalCoefficients& k, const VerticalTaps4& t) {
  const __m256d s = _mm256_add_pd(
      _mm256_add_pd(
          _mm256_add_pd(_mm256_add_pd(t.r0, _mm256_mul_pd(k.c1, t.d1)), _mm256_mul_pd(k.c2, t.d2)),
          _mm256_mul_pd(k.c3, t.d3)),
      _mm256_set1_pd(kResizeEpsilon));
  return _mm256_cvttpd_epi32(s);
}

// The four-sample operations of the vertical pass (cubic_rows_generic_x86.h).
struct VerticalOps {
  using Coefficients = VerticalCoefficients;
  using Taps = VerticalTaps4;
  static Coefficients CoefficientsOf(float t) { return VerticalCoefficientsOf(t); }
  static Taps TapsOf(const float* row0, const float* row1, const float* row2, const float* row3,
                     intptr_t i) {
    return VerticalTapsOf4(row0, row1, row2, row3, i);
  }
  static __m128i Ints(const Coefficients& k, const Taps& t) { return VerticalInts(k, t); }
};

}  // namespace

__attribute__((force_align_arg_pointer)) void CubicVerticalPass(
    uint8_t* dstRow, int32_t sampleCount, float t, const float* row0, const float* row1,
    const float* row2, const float* row3) {
  CubicGenericVerticalPass<VerticalOps>(dstRow, sampleCount, t, row0, row1, row2, row3);
}

__attribute__((force_align_arg_pointer)) void ResizeCubicRows(const CubicRowsArgs& a) {
  const int32_t dstWidth = a.dstWidth;
  // The spread horizontal coefficients once per call, in scratch (without
  // it every pass forms them: the same doubles).
  __m256d* const table =
      dstWidth >= 4 ? static_cast<__m256d*>(ScratchAlloc(9 * (dstWidth / 4), 32)) : nullptr;
  if (table != nullptr) FillSpreadCoefficients(a.xWeights, dstWidth, table);
  const auto horizontal = [table](const uint8_t* srcRow, int32_t width,
                                  const ResizeOffset* cols, const float* weights, float* out) {
    if (table != nullptr) {
      SpreadHorizontalPass(srcRow, width, cols, weights, table, out);
    } else {
      CubicHorizontalPass(srcRow, width, cols, weights, out);
    }
  };
  // The rows that share the four buffered rows (an enlargement) form the
  // taps once for up to four rows.
  DriveCubicRowGroups<kCubicGenericVerticalRows<VerticalOps>>(a, horizontal, &CubicVerticalPass);
  ScratchFree(table);
}

}  // namespace generic_avx2
}  // namespace tzm
