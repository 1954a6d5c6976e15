// Cubic resize rows, SSE2 class in AVX2 instructions: the single-precision
// passes of the SSE2 class (cubic_rows_sse2.cpp, cubic_rows_single.h) with
// the same operations per sample in the same order, so the same bytes.
//
// Horizontal pass: the class widens every tap byte of every destination
// pixel to a float, most of its instructions. Here each source row is
// widened once, eight bytes per conversion, into a float row of the call
// (the bytes from the first tap of the leftmost pixel to the last tap of the
// rightmost, which the class reads too); each destination pixel then loads
// its four taps as three-channel float vectors, two pixels per 256-bit
// register, one per half. The remainder pixels (the last dstWidth % 4) take
// the class's scalar code, reading the bytes themselves.
//
// Vertical pass: eight samples per operation, the class's four-lane
// operations in each lane; the last samples the class's own way.
#include <immintrin.h>
#include <string.h>

#include "resize/cubic_rows_driver.h"
#include "resize/cubic_rows_single.h"
#include "resize/resize.h"

namespace tzm {
namespace sse2_avx2 {

namespace {

// The extent of the source bytes one row's pixels read: from the first tap
// of the pixel at the least offset (least - 3) to the last tap of the one at
// the greatest (greatest + 8).
struct TapSpan {
  ResizeOffset first;  // byte offset of the span in a row
  int32_t length;      // bytes
};

TapSpan MakeTapSpan(const ResizeOffset* colOffsets, int32_t dstWidth) {
  ResizeOffset least = colOffsets[0];
  ResizeOffset greatest = colOffsets[0];
  for (int32_t x = 1; x < dstWidth; ++x) {
    if (colOffsets[x] < least) least = colOffsets[x];
    if (colOffsets[x] > greatest) greatest = colOffsets[x];
  }
  return {least - 3, static_cast<int32_t>(greatest - least) + 12};
}

// The float row of a span: one more float than the span, as the last tap
// vector of the rightmost pixel has a fourth lane (not used).
constexpr int32_t kSpanPadding = 1;

// floats[j] = bytes[j] for the `length` bytes of the span, eight at a time,
// reading exactly those bytes.
void WidenRow(const uint8_t* bytes, int32_t length, float* floats) {
  int32_t j = 0;
  for (; j + 8 <= length; j += 8) {
    const __m256i words =
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + j)));
    _mm256_storeu_ps(floats + j, _mm256_cvtepi32_ps(words));
  }
  for (; j < length; ++j) floats[j] = static_cast<float>(bytes[j]);
  floats[length] = 0.0f;
}

// CubicLane of cubic_rows_single.h in eight lanes.
inline __m256 CubicLane(__m256 c1, __m256 c2, __m256 c3, __m256 p0, __m256 p1, __m256 p2,
                        __m256 p3) {
  const __m256 d1 = _mm256_sub_ps(p1, p0);
  const __m256 d2 = _mm256_sub_ps(_mm256_sub_ps(p2, p1), d1);
  const __m256 d3 = _mm256_add_ps(_mm256_sub_ps(_mm256_sub_ps(p3, p2), p2), _mm256_sub_ps(p1, d2));
  return _mm256_add_ps(_mm256_add_ps(p0, _mm256_mul_ps(c1, d1)),
                       _mm256_add_ps(_mm256_mul_ps(c2, d2), _mm256_mul_ps(c3, d3)));
}

// Two pixels at float offsets fa and fb of the float row (their first
// taps): channels 0..2 of pixel a in lanes 0..2, of pixel b in lanes 4..6,
// with the coefficients of CubicHorizontalFour from each pixel's t (spread
// over its half).
inline __m256 FilterTwo(const float* floats, ResizeOffset fa, ResizeOffset fb, __m256 t) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 c1 = _mm256_add_ps(t, one);
  const __m256 c2 = _mm256_mul_ps(_mm256_mul_ps(t, _mm256_set1_ps(0.5f)), c1);
  const __m256 c3 =
      _mm256_mul_ps(_mm256_sub_ps(t, one), _mm256_mul_ps(c2, _mm256_set1_ps(kCubicThirdDown)));
  __m256 p[4];
  for (int32_t k = 0; k < 4; ++k) {
    p[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(floats + fa + 3 * k)),
                                _mm_loadu_ps(floats + fb + 3 * k), 1);
  }
  return CubicLane(c1, c2, c3, p[0], p[1], p[2], p[3]);
}

// The vector part of one row: pixels 0..m-1 (m a multiple of four), four per
// step, stored as their twelve floats exactly.
void HorizontalVector(const float* floats, ResizeOffset spanFirst, int32_t m,
                      const ResizeOffset* colOffsets, const float* xWeights, float* out) {
  const __m256i spreadLow = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256i spreadHigh = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
  // (a0 a1 a2 - | b0 b1 b2 -) and (c0 c1 c2 - | d0 d1 d2 -) into
  // a0 a1 a2 b0 b1 b2 c0 c1 and c2 d0 d1 d2.
  const __m256i gather01 = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0);
  const __m256i gather23 = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 1);
  const __m256i gatherLast = _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 0);
  for (int32_t x = 0; x < m; x += 4) {
    // xWeights is 32-byte aligned scratch and x a multiple of four.
    const __m256 t = _mm256_castps128_ps256(_mm_load_ps(xWeights + x));
    const __m256 v01 = FilterTwo(floats, colOffsets[x] - spanFirst - 3,
                                 colOffsets[x + 1] - spanFirst - 3,
                                 _mm256_permutevar8x32_ps(t, spreadLow));
    const __m256 v23 = FilterTwo(floats, colOffsets[x + 2] - spanFirst - 3,
                                 colOffsets[x + 3] - spanFirst - 3,
                                 _mm256_permutevar8x32_ps(t, spreadHigh));
    const __m256 first = _mm256_blend_ps(_mm256_permutevar8x32_ps(v01, gather01),
                                         _mm256_permutevar8x32_ps(v23, gather23), 0xC0);
    float* o = out + 3 * static_cast<intptr_t>(x);
    _mm256_storeu_ps(o, first);
    _mm_storeu_ps(o + 8, _mm256_castps256_ps128(_mm256_permutevar8x32_ps(v23, gatherLast)));
  }
}

// The pass of one row through the float row of the call.
void HorizontalPass(const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
                    const float* xWeights, float* out, TapSpan span, float* floats) {
  const int32_t m = dstWidth - dstWidth % 4;
  if (m > 0) {
    WidenRow(srcRow + span.first, span.length, floats);
    HorizontalVector(floats, span.first, m, colOffsets, xWeights, out);
  }
  cubic_single::CubicHorizontalRemainder(srcRow, m, dstWidth, colOffsets, xWeights, out);
}

// The eight-lane forms of the class's vertical vector part.
struct VerticalCoefficients {
  __m256 c1, c2, c3, lift;
};

inline VerticalCoefficients MakeVerticalCoefficients(float t) {
  const __m256 tv = _mm256_set1_ps(t);
  const __m256 one = _mm256_set1_ps(1.0f);
  VerticalCoefficients k;
  k.c1 = _mm256_add_ps(tv, one);
  k.c2 = _mm256_mul_ps(_mm256_mul_ps(tv, _mm256_set1_ps(0.5f)), k.c1);
  k.c3 = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(tv, one), _mm256_set1_ps(kCubicThirdDown)),
                       k.c2);
  k.lift = _mm256_set1_ps(kCubicLift);
  return k;
}

struct VerticalDifferences {
  __m256 r0, d1, d2, d3;
};

inline VerticalDifferences Differences(const float* row0, const float* row1, const float* row2,
                                       const float* row3) {
  const __m256 r0 = _mm256_load_ps(row0);
  const __m256 r1 = _mm256_load_ps(row1);
  const __m256 r2 = _mm256_load_ps(row2);
  const __m256 r3 = _mm256_load_ps(row3);
  VerticalDifferences d;
  d.r0 = r0;
  d.d1 = _mm256_sub_ps(r1, r0);
  d.d2 = _mm256_sub_ps(_mm256_sub_ps(r2, r1), d.d1);
  d.d3 = _mm256_add_ps(_mm256_sub_ps(r3, d.d2), _mm256_sub_ps(_mm256_sub_ps(r1, r2), r2));
  return d;
}

inline __m256i Combine(const VerticalCoefficients& k, const VerticalDifferences& d) {
  const __m256 sum = _mm256_add_ps(_mm256_add_ps(d.r0, _mm256_mul_ps(k.c1, d.d1)),
                                   _mm256_add_ps(_mm256_mul_ps(k.c2, d.d2), _mm256_mul_ps(k.c3, d.d3)));
  return _mm256_cvtps_epi32(_mm256_add_ps(sum, k.lift));
}

inline __m256i Sum(const VerticalCoefficients& k, const float* row0, const float* row1,
                   const float* row2, const float* row3) {
  return Combine(k, Differences(row0, row1, row2, row3));
}

// 32 rounded sums (samples 0..7, 8..15, 16..23, 24..31) narrowed with the
// class's saturating packs and stored in order: the packs work within
// halves, the permutation puts the four-byte groups in order.
inline void Store32(uint8_t* p, __m256i s0, __m256i s1, __m256i s2, __m256i s3) {
  const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(s0, s1), _mm256_packs_epi32(s2, s3));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                      _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

// Sixteen rounded sums narrowed and stored in order.
inline void Store16(uint8_t* p, __m256i s0, __m256i s1) {
  const __m256i words = _mm256_packs_epi32(s0, s1);  // 0-3 8-11 | 4-7 12-15
  const __m128i packed = _mm_packus_epi16(_mm256_castsi256_si128(words),
                                          _mm256_extracti128_si256(words, 1));
  // 0-3 8-11 4-7 12-15 as four-byte groups.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi32(packed, _MM_SHUFFLE(3, 1, 2, 0)));
}

// Samples i.. of one row after the vector blocks: the class's four-sample
// steps up to m, then its scalar remainder.
void VerticalTail(uint8_t* dstRow, int32_t i, int32_t sampleCount, float t, const float* row0,
                  const float* row1, const float* row2, const float* row3) {
  const int32_t m = sampleCount - sampleCount % 4;
  if (i < m) {
    const cubic_single::VerticalCoefficients k = cubic_single::CubicVerticalVectorCoefficients(t);
    for (; i < m; i += 4) {
      const __m128 sum =
          cubic_single::CubicVerticalVectorSum(k, row0 + i, row1 + i, row2 + i, row3 + i);
      const __m128i words = _mm_packs_epi32(_mm_cvtps_epi32(sum), _mm_setzero_si128());
      const uint32_t bytes =
          static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
      memcpy(dstRow + i, &bytes, 4);
    }
  }
  cubic_single::CubicVerticalRemainder(dstRow, m, sampleCount, t, row0, row1, row2, row3);
}

void VerticalPass(uint8_t* dstRow, int32_t sampleCount, float t, const float* row0,
                  const float* row1, const float* row2, const float* row3) {
  const int32_t m = sampleCount - sampleCount % 4;
  const VerticalCoefficients k = MakeVerticalCoefficients(t);
  int32_t i = 0;
  // The rows are 32-byte aligned scratch and i a multiple of eight.
  for (; i + 32 <= m; i += 32) {
    Store32(dstRow + i, Sum(k, row0 + i, row1 + i, row2 + i, row3 + i),
            Sum(k, row0 + i + 8, row1 + i + 8, row2 + i + 8, row3 + i + 8),
            Sum(k, row0 + i + 16, row1 + i + 16, row2 + i + 16, row3 + i + 16),
            Sum(k, row0 + i + 24, row1 + i + 24, row2 + i + 24, row3 + i + 24));
  }
  VerticalTail(dstRow, i, sampleCount, t, row0, row1, row2, row3);
}

// kCount destination rows from the same four buffered rows: each sixteen
// samples' first row and differences formed once for all of them, each row
// then combines them with its own coefficients. The rows must not overlap.
template <int32_t kCount>
void VerticalRun(uint8_t* const* dstRows, const float* ts, int32_t sampleCount, const float* row0,
                 const float* row1, const float* row2, const float* row3) {
  VerticalCoefficients k[kCount];
  for (int32_t r = 0; r < kCount; ++r) k[r] = MakeVerticalCoefficients(ts[r]);
  const int32_t m = sampleCount - sampleCount % 4;
  int32_t i = 0;
  for (; i + 16 <= m; i += 16) {
    const VerticalDifferences a = Differences(row0 + i, row1 + i, row2 + i, row3 + i);
    const VerticalDifferences b = Differences(row0 + i + 8, row1 + i + 8, row2 + i + 8, row3 + i + 8);
    for (int32_t r = 0; r < kCount; ++r) {
      Store16(dstRows[r] + i, Combine(k[r], a), Combine(k[r], b));
    }
  }
  for (int32_t r = 0; r < kCount; ++r) {
    VerticalTail(dstRows[r], i, sampleCount, ts[r], row0, row1, row2, row3);
  }
}

// Rows in groups of one to four.
constexpr CubicVerticalRowsFn kVerticalRows =
    CubicVerticalGroup<VerticalPass, VerticalRun<2>, VerticalRun<3>, VerticalRun<4>>;

}  // namespace

__attribute__((force_align_arg_pointer)) void CubicHorizontalPass(
    const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets, const float* xWeights,
    float* out) {
  const TapSpan span = MakeTapSpan(colOffsets, dstWidth);
  float* floats = static_cast<float*>(
      ScratchAlloc(span.length + kSpanPadding, static_cast<int32_t>(sizeof(float))));
  if (floats == nullptr) {
    sse2::CubicHorizontalPass(srcRow, dstWidth, colOffsets, xWeights, out);
    return;
  }
  HorizontalPass(srcRow, dstWidth, colOffsets, xWeights, out, span, floats);
  ScratchFree(floats);
}

__attribute__((force_align_arg_pointer)) void CubicVerticalPass(uint8_t* dstRow,
                                                                int32_t sampleCount, float t,
                                                                const float* row0,
                                                                const float* row1,
                                                                const float* row2,
                                                                const float* row3) {
  VerticalPass(dstRow, sampleCount, t, row0, row1, row2, row3);
}

// Without the float row (its block could not be obtained) the call is the
// class's own kernel: the same bytes.
__attribute__((force_align_arg_pointer)) void ResizeCubicRows(const CubicRowsArgs& a) {
  const TapSpan span = MakeTapSpan(a.colOffsets, a.dstWidth);
  float* floats = static_cast<float*>(
      ScratchAlloc(span.length + kSpanPadding, static_cast<int32_t>(sizeof(float))));
  if (floats == nullptr) {
    sse2::ResizeCubicRows(a);
    return;
  }
  const auto horizontal = [=](const uint8_t* srcRow, int32_t width, const ResizeOffset* cols,
                              const float* weights, float* out) {
    HorizontalPass(srcRow, width, cols, weights, out, span, floats);
  };
  DriveCubicRowGroups<kVerticalRows>(a, horizontal, &VerticalPass);
  ScratchFree(floats);
}

}  // namespace sse2_avx2
}  // namespace tzm
