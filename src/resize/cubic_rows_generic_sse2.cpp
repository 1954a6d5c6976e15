// Cubic rows, generic class in SSE2 instructions: the double-precision
// passes of cubic_double.h with two samples per register, each sample's
// operations the ones of the scalar passes in the same order (no fused
// multiply-adds), so each float and byte is the scalar one.
//
// Horizontal pass, four pixels per step: each pixel's twelve tap bytes are
// loaded whole and transposed so that every 16-bit lane holds one pixel; the
// exact integer differences are formed there for all channels, widened and
// converted, and the twelve float results interleaved back into pixel order.
// Vertical pass: sixteen samples per step, truncated with the exact
// truncating conversion and clamped by saturating packs. The pixels and
// samples left over go through the scalar code.
#include <emmintrin.h>
#include <string.h>

#include "resize/cubic_double.h"
#include "resize/cubic_rows_driver.h"
#include "resize/cubic_rows_generic_x86.h"

namespace tzm {
namespace generic_sse2 {

namespace {

// The twelve tap bytes of one pixel (s[o - 3] to s[o + 8]) in bytes 0..11,
// zero above; reads exactly those bytes.
static inline __m128i LoadTaps(const uint8_t* tapMinus1) {
  int32_t tail;
  memcpy(&tail, tapMinus1 + 8, 4);
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tapMinus1)),
                            _mm_cvtsi32_si128(tail));
}

// The 64-bit halves: (a.hi, b.lo) and (a.lo, b.hi).
static inline __m128i HighLow(__m128i a, __m128i b) {
  return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b), 1));
}
static inline __m128i LowHigh(__m128i a, __m128i b) {
  return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b), 2));
}

// Signed 16-bit lanes 0..3 and 4..7 as 32-bit lanes.
static inline __m128i SignedLow(__m128i v) { return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); }
static inline __m128i SignedHigh(__m128i v) {
  return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
}

// 32-bit lanes 0..1 and 2..3 as doubles.
static inline __m128d Low2(__m128i v) { return _mm_cvtepi32_pd(v); }
static inline __m128d High2(__m128i v) { return _mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE)); }

// The coefficients of two destination columns, as CubicCoefficientsOf forms them.
struct Coefficients2 {
  __m128d c1, c2, c3;
};

static inline Coefficients2 CoefficientsOf2(__m128d td) {
  const __m128d one = _mm_set1_pd(1.0);
  Coefficients2 k;
  k.c1 = _mm_add_pd(one, td);
  k.c2 = _mm_mul_pd(_mm_mul_pd(td, k.c1), _mm_set1_pd(0.5));
  k.c3 = _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(td, one), k.c2),
                    _mm_set1_pd(static_cast<double>(kCubicThird)));
  return k;
}

// ((p0 + c1 d1) + c2 d2) + c3 d3 of two samples.
static inline __m128d HorizontalPair(const Coefficients2& k, __m128d p0, __m128d d1, __m128d d2,
                                     __m128d d3) {
  return _mm_add_pd(
      _mm_add_pd(_mm_add_pd(p0, _mm_mul_pd(k.c1, d1)), _mm_mul_pd(k.c2, d2)),
      _mm_mul_pd(k.c3, d3));
}

// One channel of four pixels: the taps p0 (unsigned) and the differences
// (signed) as 32-bit lanes, one pixel per lane; the four results as floats.
static inline __m128 HorizontalChannel(const Coefficients2& k01, const Coefficients2& k23,
                                       __m128i p0, __m128i d1, __m128i d2, __m128i d3) {
  const __m128d v01 = HorizontalPair(k01, Low2(p0), Low2(d1), Low2(d2), Low2(d3));
  const __m128d v23 = HorizontalPair(k23, High2(p0), High2(d1), High2(d2), High2(d3));
  return _mm_movelh_ps(_mm_cvtpd_ps(v01), _mm_cvtpd_ps(v23));
}

// The coefficients of the four pixels from x on, in the order c1, c2, c3 of
// pixels 0 and 1, then of pixels 2 and 3.
static inline void CoefficientsOf4(const float* xWeights, int32_t x, Coefficients2* k01,
                                   Coefficients2* k23) {
  const __m128 t = _mm_loadu_ps(xWeights + x);
  *k01 = CoefficientsOf2(_mm_cvtps_pd(t));
  *k23 = CoefficientsOf2(_mm_cvtps_pd(_mm_movehl_ps(t, t)));
}

// Formed once per call for every source row (the same doubles each time):
// the coefficients of each group of four pixels, six packed doubles.
static inline void FillCoefficientTable(const float* xWeights, int32_t dstWidth, __m128d* table) {
  for (int32_t x = 0; x + 4 <= dstWidth; x += 4, table += 6) {
    Coefficients2 k01, k23;
    CoefficientsOf4(xWeights, x, &k01, &k23);
    table[0] = k01.c1;
    table[1] = k01.c2;
    table[2] = k01.c3;
    table[3] = k23.c1;
    table[4] = k23.c2;
    table[5] = k23.c3;
  }
}

// The pass, with the coefficients of each group of four pixels formed here
// or read from a table of FillCoefficientTable (null: formed here).
static inline void HorizontalPass(const uint8_t* srcRow, int32_t dstWidth,
                                  const ResizeOffset* colOffsets, const float* xWeights,
                                  const __m128d* table, float* out) {
  const __m128i zero = _mm_setzero_si128();
  const int32_t m = dstWidth - dstWidth % 4;
  const uint8_t* base = srcRow - kResizeChannels;
  for (int32_t x = 0; x < m; x += 4) {
    const __m128i x0 = LoadTaps(base + colOffsets[x]);
    const __m128i x1 = LoadTaps(base + colOffsets[x + 1]);
    const __m128i x2 = LoadTaps(base + colOffsets[x + 2]);
    const __m128i x3 = LoadTaps(base + colOffsets[x + 3]);
    const __m128i a01 = _mm_unpacklo_epi8(x0, x1);
    const __m128i b01 = _mm_unpackhi_epi8(x0, x1);
    const __m128i a23 = _mm_unpacklo_epi8(x2, x3);
    const __m128i b23 = _mm_unpackhi_epi8(x2, x3);
    // Byte j of the twelve (tap j / 3, channel j % 3) of pixels 0..3 in
    // 16-bit lanes: wJK holds byte J in lanes 0..3 and byte K in lanes 4..7.
    const __m128i u0 = _mm_unpacklo_epi16(a01, a23);  // bytes 0..3
    const __m128i u1 = _mm_unpackhi_epi16(a01, a23);  // bytes 4..7
    const __m128i u2 = _mm_unpacklo_epi16(b01, b23);  // bytes 8..11
    const __m128i w01 = _mm_unpacklo_epi8(u0, zero);
    const __m128i w23 = _mm_unpackhi_epi8(u0, zero);
    const __m128i w45 = _mm_unpacklo_epi8(u1, zero);
    const __m128i w67 = _mm_unpackhi_epi8(u1, zero);
    const __m128i w89 = _mm_unpacklo_epi8(u2, zero);
    const __m128i wab = _mm_unpackhi_epi8(u2, zero);
    // Channels 0 (lanes 0..3) and 1 (lanes 4..7): taps bytes 0 | 1, 3 | 4,
    // 6 | 7, 9 | 10.
    const __m128i t0 = w01;
    const __m128i t1 = HighLow(w23, w45);
    const __m128i t2 = w67;
    const __m128i t3 = HighLow(w89, wab);
    const __m128i d1 = _mm_sub_epi16(t1, t0);
    const __m128i d2 = _mm_sub_epi16(_mm_sub_epi16(t2, t1), d1);
    const __m128i d3 =
        _mm_sub_epi16(_mm_add_epi16(_mm_sub_epi16(t1, _mm_add_epi16(t2, t2)), t3), d2);
    // Channel 2 in lanes 0..3: taps bytes 2, 5, 8, 11.
    const __m128i e01 = LowHigh(w23, w45);  // bytes 2 | 5
    const __m128i e23 = LowHigh(w89, wab);  // bytes 8 | 11
    const __m128i s0 = e01;
    const __m128i s1 = _mm_srli_si128(e01, 8);
    const __m128i s2 = e23;
    const __m128i s3 = _mm_srli_si128(e23, 8);
    const __m128i e1 = _mm_sub_epi16(s1, s0);
    const __m128i e2 = _mm_sub_epi16(_mm_sub_epi16(s2, s1), e1);
    const __m128i e3 =
        _mm_sub_epi16(_mm_add_epi16(_mm_sub_epi16(s1, _mm_add_epi16(s2, s2)), s3), e2);

    Coefficients2 k01, k23;
    if (table != nullptr) {
      const __m128d* k = table + 6 * static_cast<intptr_t>(x / 4);
      k01 = {k[0], k[1], k[2]};
      k23 = {k[3], k[4], k[5]};
    } else {
      CoefficientsOf4(xWeights, x, &k01, &k23);
    }
    const __m128 v0 = HorizontalChannel(k01, k23, _mm_unpacklo_epi16(t0, zero), SignedLow(d1),
                                        SignedLow(d2), SignedLow(d3));
    const __m128 v1 = HorizontalChannel(k01, k23, _mm_unpackhi_epi16(t0, zero), SignedHigh(d1),
                                        SignedHigh(d2), SignedHigh(d3));
    const __m128 v2 = HorizontalChannel(k01, k23, _mm_unpacklo_epi16(s0, zero), SignedLow(e1),
                                        SignedLow(e2), SignedLow(e3));

    // (v0, v1, v2) per pixel into x0c0 x0c1 x0c2 x1c0 | x1c1 x1c2 x2c0 x2c1 |
    // x2c2 x3c0 x3c1 x3c2.
    const __m128 q0 = _mm_unpacklo_ps(v0, v1);                        // a0 b0 a1 b1
    const __m128 q1 = _mm_unpackhi_ps(v0, v1);                        // a2 b2 a3 b3
    const __m128 u = _mm_shuffle_ps(v2, q0, _MM_SHUFFLE(2, 2, 0, 0));  // c0 c0 a1 a1
    const __m128 v = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(1, 1, 1, 1));  // b1 b1 c1 c1
    const __m128 w = _mm_shuffle_ps(v2, q1, _MM_SHUFFLE(3, 2, 3, 2));  // c2 c3 a3 b3
    float* o = out + 3 * static_cast<intptr_t>(x);
    _mm_storeu_ps(o, _mm_shuffle_ps(q0, u, _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_storeu_ps(o + 4, _mm_shuffle_ps(v, q1, _MM_SHUFFLE(1, 0, 2, 0)));
    _mm_storeu_ps(o + 8, _mm_shuffle_ps(w, w, _MM_SHUFFLE(1, 3, 2, 0)));
  }
  CubicHorizontalDouble(srcRow, dstWidth - m, colOffsets + m, xWeights + m,
                        out + 3 * static_cast<intptr_t>(m));
}

}  // namespace

__attribute__((force_align_arg_pointer)) void CubicHorizontalPass(
    const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
    const float* xWeights, float* out) {
  HorizontalPass(srcRow, dstWidth, colOffsets, xWeights, nullptr, out);
}

namespace {

// The first row and the differences of two vertical samples, as
// CubicVerticalTapsOf forms them.
struct VerticalTaps2 {
  __m128d r0, d1, d2, d3;
};

static inline VerticalTaps2 VerticalTapsOf2(__m128d r0, __m128d r1, __m128d r2, __m128d r3) {
  VerticalTaps2 t;
  t.r0 = r0;
  t.d1 = _mm_sub_pd(r1, r0);
  t.d2 = _mm_sub_pd(_mm_sub_pd(r2, r1), t.d1);
  t.d3 = _mm_sub_pd(_mm_add_pd(_mm_sub_pd(_mm_sub_pd(r3, r2), r2), r1), t.d2);
  return t;
}

// Four samples' taps in two pairs.
struct VerticalTaps4 {
  VerticalTaps2 lo, hi;
};

static inline VerticalTaps4 VerticalTapsOf4(const float* row0, const float* row1,
                                            const float* row2, const float* row3, intptr_t i) {
  const __m128 f0 = _mm_loadu_ps(row0 + i);
  const __m128 f1 = _mm_loadu_ps(row1 + i);
  const __m128 f2 = _mm_loadu_ps(row2 + i);
  const __m128 f3 = _mm_loadu_ps(row3 + i);
  VerticalTaps4 t;
  t.lo = VerticalTapsOf2(_mm_cvtps_pd(f0), _mm_cvtps_pd(f1), _mm_cvtps_pd(f2), _mm_cvtps_pd(f3));
  t.hi = VerticalTapsOf2(_mm_cvtps_pd(_mm_movehl_ps(f0, f0)), _mm_cvtps_pd(_mm_movehl_ps(f1, f1)),
                         _mm_cvtps_pd(_mm_movehl_ps(f2, f2)), _mm_cvtps_pd(_mm_movehl_ps(f3, f3)));
  return t;
}

struct VerticalCoefficients {
  __m128d c1, c2, c3;
};

static inline VerticalCoefficients VerticalCoefficientsOf(float t) {
  const CubicCoefficients k = CubicCoefficientsOf(t);
  return {_mm_set1_pd(k.c1), _mm_set1_pd(k.c2), _mm_set1_pd(k.c3)};
}

// trunc((((r0 + c1 d1) + c2 d2) + c3 d3) + kResizeEpsilon) of two samples in lanes 0
// and 1 (|s| < 2^17, so the truncating conversion is exact).
static inline __m128i VerticalInts2(const VerticalCoefficients& k, const VerticalTaps2& t) {
  const __m128d s = _mm_add_pd(
      _mm_add_pd(_mm_add_pd(_mm_add_pd(t.r0, _mm_mul_pd(k.c1, t.d1)), _mm_mul_pd(k.c2, t.d2)),
                 _mm_mul_pd(k.c3, t.d3)),
      _mm_set1_pd(kResizeEpsilon));
  return _mm_cvttpd_epi32(s);
}

static inline __m128i VerticalInts(const VerticalCoefficients& k, const VerticalTaps4& t) {
  return _mm_unpacklo_epi64(VerticalInts2(k, t.lo), VerticalInts2(k, t.hi));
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
  // The horizontal coefficients once per call, in scratch (without it they
  // are formed in every pass: the same doubles).
  __m128d* const table =
      dstWidth >= 4 ? static_cast<__m128d*>(ScratchAlloc(6 * (dstWidth / 4), 16)) : nullptr;
  if (table != nullptr) FillCoefficientTable(a.xWeights, dstWidth, table);
  const auto horizontal = [table](const uint8_t* srcRow, int32_t width,
                                  const ResizeOffset* cols, const float* weights, float* out) {
    HorizontalPass(srcRow, width, cols, weights, table, out);
  };
  // The rows that share the four buffered rows (an enlargement) form the
  // taps once for up to four rows.
  DriveCubicRowGroups<kCubicGenericVerticalRows<VerticalOps>>(a, horizontal, &CubicVerticalPass);
  ScratchFree(table);
}

}  // namespace generic_sse2
}  // namespace tzm
