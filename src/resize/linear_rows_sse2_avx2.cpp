// Linear resize rows, SSE2 class in AVX2 instructions: the SSE2 class's
// truncating Q14 passes (linear_rows_sse2.cpp) four pixels per 256-bit step
// in the horizontal pass and 32 samples per step in the vertical one. Every
// lane computes exactly what the SSE2 class's lanes compute, so the bytes are
// that class's; the row driving is that class's too.
//
// The horizontal steps take, as the SSE2 class's four-pixel steps do,
//   (L (16384 - w) + R w) >> 8 = 64 L + mulhi(128 (R - L), 2 w)
// for the columns whose right weight is below 16384 and whose pair lies
// below the greatest offset of the table (ColumnBounds); the others go
// through the SSE2 class's per-pixel code (linear_rows_sse2_steps.h). A step
// gathers each pixel pair with one eight-byte load: at an offset below the
// greatest one (offsets are multiples of three bytes, so at most the greatest
// minus three) those eight bytes end before the last byte of the pair at the
// greatest offset, which the class reads anyway. Byte shuffles then part
// the left and right samples and widen them to 16 bits, and spread each
// pixel's right weight over its three samples.
#include <immintrin.h>
#include <string.h>

#include "resize/linear_rows_driver.h"
#include "resize/linear_rows_sse2_steps.h"
#include "resize/resize.h"

namespace tzm {
namespace sse2_avx2 {

namespace {

// The column bounds of a call, those of the SSE2 class: the leading `wide`
// columns have their pair below the greatest offset and lie before the last
// pixel; the leading `quick` of them also have a right weight below 16384.
// `halving`: the pairs of the four-pixel steps lie six bytes apart, each
// after the one before (a reduction to half the width), so that a step's
// four pairs are 24 consecutive bytes.
struct ColumnBounds {
  int32_t wide;
  int32_t quick;
  bool halving;
};

ColumnBounds MakeColumnBounds(const ResizeOffset* colOffsets, const uint16_t* xWeights,
                              int32_t dstWidth) {
  ColumnBounds b;
  b.wide = ResizeWideColumns(colOffsets, dstWidth);
  b.quick = 0;
  while (b.quick < b.wide && xWeights[2 * static_cast<intptr_t>(b.quick) + 1] < kQ14One) ++b.quick;
  const int32_t steps = b.quick - b.quick % 4;
  b.halving = true;
  for (int32_t x = 1; x < steps && b.halving; ++x) {
    b.halving = colOffsets[x] == colOffsets[x - 1] + 6;
  }
  return b;
}

// The byte shuffles of a four-pixel step, the same in both halves. A half
// holds two pixel pairs, eight bytes each (left pixel, right pixel, two
// bytes not used); the shuffles give the 16-bit left samples, the right
// samples and the doubled right weights of its two pixels in lanes 0..5
// (lanes 6 and 7 zero).
struct StepShuffles {
  __m256i left, right, weights;
};

inline StepShuffles MakeStepShuffles() {
  constexpr char z = -128;  // a zero byte
  StepShuffles s;
  s.left = _mm256_setr_epi8(0, z, 1, z, 2, z, 8, z, 9, z, 10, z, z, z, z, z,  //
                            0, z, 1, z, 2, z, 8, z, 9, z, 10, z, z, z, z, z);
  s.right = _mm256_setr_epi8(3, z, 4, z, 5, z, 11, z, 12, z, 13, z, z, z, z, z,  //
                             3, z, 4, z, 5, z, 11, z, 12, z, 13, z, z, z, z, z);
  // From the four weight pairs (16384 - w, w) of the step, in both halves:
  // the right weights of pixels 0 and 1 into the low half, of 2 and 3 into
  // the high one.
  s.weights = _mm256_setr_epi8(2, 3, 2, 3, 2, 3, 6, 7, 6, 7, 6, 7, z, z, z, z,  //
                               10, 11, 10, 11, 10, 11, 14, 15, 14, 15, 14, 15, z, z, z, z);
  return s;
}

// The column offsets of pixels x..x+3, read once for every row filtered
// with them.
struct FourOffsets {
  ResizeOffset o0, o1, o2, o3;
};

inline FourOffsets LoadFourOffsets(const ResizeOffset* colOffsets, int32_t x) {
  return {colOffsets[x], colOffsets[x + 1], colOffsets[x + 2], colOffsets[x + 3]};
}

// The doubled right weights 2 w of pixels x..x+3, three lanes per pixel.
inline __m256i StepWeights(const uint16_t* xWeights, int32_t x, const StepShuffles& s) {
  const __m256i pairs = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(xWeights + 2 * static_cast<intptr_t>(x))));
  const __m256i rights = _mm256_shuffle_epi8(pairs, s.weights);
  return _mm256_add_epi16(rights, rights);
}

inline __m128i Load64(const uint8_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

inline __m128i LoadHigh64(__m128i low, const uint8_t* p) {
  return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(p)));
}

// The four pixels of one row at the offsets o into out + 3 x: samples of
// pixels x, x+1 from the low half, x+2, x+3 from the high one. Each half is
// stored whole; its two last lanes land on samples the next store (or the
// next pixel, x + 4 < dstWidth) writes again.
inline void FilterFour(const uint8_t* srcRow, const FourOffsets& o, int32_t x, __m256i w,
                       const StepShuffles& s, uint16_t* out) {
  const __m128i p01 = LoadHigh64(Load64(srcRow + o.o0), srcRow + o.o1);
  const __m128i p23 = LoadHigh64(Load64(srcRow + o.o2), srcRow + o.o3);
  const __m256i pairs = _mm256_inserti128_si256(_mm256_castsi128_si256(p01), p23, 1);
  const __m256i left = _mm256_shuffle_epi8(pairs, s.left);
  const __m256i right = _mm256_shuffle_epi8(pairs, s.right);
  const __m256i scaledDifference = _mm256_slli_epi16(_mm256_sub_epi16(right, left), 7);
  const __m256i samples =
      _mm256_add_epi16(_mm256_slli_epi16(left, 6), _mm256_mulhi_epi16(scaledDifference, w));
  uint16_t* o01 = out + 3 * static_cast<intptr_t>(x);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o01), _mm256_castsi256_si128(samples));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o01 + 6), _mm256_extracti128_si256(samples, 1));
}

// A halving step's shuffles: the 24 bytes of the four pairs at p are read
// as p[0..15] into the low half and p[8..23] into the high one (the last of
// them is the last byte of the fourth pair), laid out in lanes as
// StepShuffles lays them.
struct HalvingShuffles {
  __m256i left, right;
};

inline HalvingShuffles MakeHalvingShuffles() {
  constexpr char z = -128;
  HalvingShuffles h;
  h.left = _mm256_setr_epi8(0, z, 1, z, 2, z, 6, z, 7, z, 8, z, z, z, z, z,  //
                            4, z, 5, z, 6, z, 10, z, 11, z, 12, z, z, z, z, z);
  h.right = _mm256_setr_epi8(3, z, 4, z, 5, z, 9, z, 10, z, 11, z, z, z, z, z,  //
                             7, z, 8, z, 9, z, 13, z, 14, z, 15, z, z, z, z, z);
  return h;
}

// FilterFour for a halving step whose first pair is at p. Its pairs lie
// below the greatest offset (at most three bytes before it for the last), so
// the reads end before the pair at the greatest offset does.
inline void FilterFourHalving(const uint8_t* p, int32_t x, __m256i w, const HalvingShuffles& h,
                              uint16_t* out) {
  const __m256i pairs = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
  const __m256i left = _mm256_shuffle_epi8(pairs, h.left);
  const __m256i right = _mm256_shuffle_epi8(pairs, h.right);
  const __m256i scaledDifference = _mm256_slli_epi16(_mm256_sub_epi16(right, left), 7);
  const __m256i samples =
      _mm256_add_epi16(_mm256_slli_epi16(left, 6), _mm256_mulhi_epi16(scaledDifference, w));
  uint16_t* o01 = out + 3 * static_cast<intptr_t>(x);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o01), _mm256_castsi256_si128(samples));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o01 + 6), _mm256_extracti128_si256(samples, 1));
}

void HorizontalPass(const uint8_t* srcRow, int32_t dstWidth, ColumnBounds bounds,
                    const ResizeOffset* colOffsets, const uint16_t* xWeights, uint16_t* out) {
  const StepShuffles s = MakeStepShuffles();
  int32_t x = 0;
  if (bounds.halving) {
    const HalvingShuffles h = MakeHalvingShuffles();
    const uint8_t* p = srcRow + colOffsets[0];
    for (; x + 4 <= bounds.quick; x += 4, p += 24) {
      FilterFourHalving(p, x, StepWeights(xWeights, x, s), h, out);
    }
  }
  for (; x + 4 <= bounds.quick; x += 4) {
    FilterFour(srcRow, LoadFourOffsets(colOffsets, x), x, StepWeights(xWeights, x, s), s, out);
  }
  LinearSse2HorizontalTail(srcRow, x, dstWidth, bounds.wide, colOffsets, xWeights, out);
}

// Both rows of a pair needed anew (a reduction): the offsets and weights of
// each four pixels serve both.
void HorizontalPassTwo(const uint8_t* rowA, uint16_t* outA, const uint8_t* rowB, uint16_t* outB,
                       int32_t dstWidth, ColumnBounds bounds, const ResizeOffset* colOffsets,
                       const uint16_t* xWeights) {
  const StepShuffles s = MakeStepShuffles();
  int32_t x = 0;
  if (bounds.halving) {
    const HalvingShuffles h = MakeHalvingShuffles();
    const ResizeOffset first = colOffsets[0];
    for (; x + 4 <= bounds.quick; x += 4) {
      const __m256i w = StepWeights(xWeights, x, s);
      const ResizeOffset o = first + 6 * static_cast<ResizeOffset>(x);
      FilterFourHalving(rowA + o, x, w, h, outA);
      FilterFourHalving(rowB + o, x, w, h, outB);
    }
  }
  for (; x + 4 <= bounds.quick; x += 4) {
    const FourOffsets o = LoadFourOffsets(colOffsets, x);
    const __m256i w = StepWeights(xWeights, x, s);
    FilterFour(rowA, o, x, w, s, outA);
    FilterFour(rowB, o, x, w, s, outB);
  }
  LinearSse2HorizontalTail(rowA, x, dstWidth, bounds.wide, colOffsets, xWeights, outA);
  LinearSse2HorizontalTail(rowB, x, dstWidth, bounds.wide, colOffsets, xWeights, outB);
}

inline __m256i Blend256(__m256i u, __m256i l, __m256i twoWeights) {
  const __m256i d = _mm256_sub_epi16(l, u);
  return _mm256_srli_epi16(
      _mm256_add_epi16(u, _mm256_mulhi_epi16(_mm256_add_epi16(d, d), twoWeights)), 6);
}

inline __m256i LoadAligned256(const uint16_t* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// Packs two vectors of sixteen samples (0..255) into 32 bytes in order: the
// pack works within halves, the 64-bit permutation puts them in order.
inline void Store32(uint8_t* p, __m256i v0, __m256i v1) {
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v0, v1), 0xD8);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), packed);
}

// Samples k.. of one row after the 32-sample blocks (k a multiple of 32, so
// the buffers' blocks stay aligned): the SSE2 class's 16-sample step, then
// its tail (LinearSse2VerticalTail).
void VerticalTail(uint8_t* dstRow, int32_t k, int32_t sampleCount, int32_t weight,
                  const uint16_t* upper, const uint16_t* lower) {
  if (weight == kQ14One) {
    if (k + 16 <= sampleCount) {
      const __m128i v0 = _mm_srli_epi16(LinearSse2LoadAligned(lower + k), 6);
      const __m128i v1 = _mm_srli_epi16(LinearSse2LoadAligned(lower + k + 8), 6);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + k), _mm_packus_epi16(v0, v1));
      k += 16;
    }
  } else {
    const __m128i w2 = _mm_set1_epi16(static_cast<int16_t>(2 * weight));
    if (k + 16 <= sampleCount) {
      const __m128i v0 =
          LinearSse2Blend(LinearSse2LoadAligned(upper + k), LinearSse2LoadAligned(lower + k), w2);
      const __m128i v1 = LinearSse2Blend(LinearSse2LoadAligned(upper + k + 8),
                                         LinearSse2LoadAligned(lower + k + 8), w2);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + k), _mm_packus_epi16(v0, v1));
      k += 16;
    }
  }
  LinearSse2VerticalTail(dstRow, k, sampleCount, weight, upper, lower);
}

void VerticalPass(uint8_t* dstRow, int32_t sampleCount, int32_t weight, const uint16_t* upper,
                  const uint16_t* lower) {
  int32_t k = 0;
  // The row buffers are 32-byte aligned scratch, so every 16th sample starts
  // a 32-byte aligned block.
  if (weight == kQ14One) {
    for (; k + 32 <= sampleCount; k += 32) {
      Store32(dstRow + k, _mm256_srli_epi16(LoadAligned256(lower + k), 6),
              _mm256_srli_epi16(LoadAligned256(lower + k + 16), 6));
    }
  } else {
    const __m256i w2 = _mm256_set1_epi16(static_cast<int16_t>(2 * weight));
    for (; k + 32 <= sampleCount; k += 32) {
      Store32(dstRow + k, Blend256(LoadAligned256(upper + k), LoadAligned256(lower + k), w2),
              Blend256(LoadAligned256(upper + k + 16), LoadAligned256(lower + k + 16), w2));
    }
  }
  VerticalTail(dstRow, k, sampleCount, weight, upper, lower);
}

// kCount destination rows from the same two buffered rows, none with the
// weight 16384: each 32-sample block of the buffers is loaded and its
// doubled differences formed once for all the rows, each row then takes the
// operations of Blend256 from there. The rows must not overlap.
template <int32_t kCount>
void VerticalRun(uint8_t* const* dstRows, const int32_t* weights, int32_t sampleCount,
                 const uint16_t* upper, const uint16_t* lower) {
  __m256i w2[kCount];
  for (int32_t r = 0; r < kCount; ++r) {
    w2[r] = _mm256_set1_epi16(static_cast<int16_t>(2 * weights[r]));
  }
  int32_t k = 0;
  for (; k + 32 <= sampleCount; k += 32) {
    const __m256i u0 = LoadAligned256(upper + k);
    const __m256i u1 = LoadAligned256(upper + k + 16);
    const __m256i d0 = _mm256_sub_epi16(LoadAligned256(lower + k), u0);
    const __m256i d1 = _mm256_sub_epi16(LoadAligned256(lower + k + 16), u1);
    const __m256i dd0 = _mm256_add_epi16(d0, d0);
    const __m256i dd1 = _mm256_add_epi16(d1, d1);
    for (int32_t r = 0; r < kCount; ++r) {
      Store32(dstRows[r] + k,
              _mm256_srli_epi16(_mm256_add_epi16(u0, _mm256_mulhi_epi16(dd0, w2[r])), 6),
              _mm256_srli_epi16(_mm256_add_epi16(u1, _mm256_mulhi_epi16(dd1, w2[r])), 6));
    }
  }
  for (int32_t r = 0; r < kCount; ++r) {
    VerticalTail(dstRows[r], k, sampleCount, weights[r], upper, lower);
  }
}

}  // namespace

__attribute__((force_align_arg_pointer)) void LinearHorizontalPass(
    const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
    const uint16_t* xWeights, uint16_t* out) {
  HorizontalPass(srcRow, dstWidth, MakeColumnBounds(colOffsets, xWeights, dstWidth), colOffsets,
                 xWeights, out);
}

__attribute__((force_align_arg_pointer)) void LinearVerticalPass(uint8_t* dstRow,
                                                                 int32_t sampleCount,
                                                                 int32_t weight,
                                                                 const uint16_t* upper,
                                                                 const uint16_t* lower) {
  VerticalPass(dstRow, sampleCount, weight, upper, lower);
}

__attribute__((force_align_arg_pointer)) void ResizeLinearRows(const LinearRowsArgs& a) {
  const int32_t dstWidth = a.dstWidth;
  const ResizeOffset* const colOffsets = a.colOffsets;
  const uint16_t* const xWeights = a.xWeights;
  const ColumnBounds bounds = MakeColumnBounds(colOffsets, xWeights, dstWidth);
  const int32_t sampleCount = 3 * dstWidth;
  DriveLinearRowRuns(
      a,
      [&](const uint8_t* srcRow, uint16_t* out) {
        HorizontalPass(srcRow, dstWidth, bounds, colOffsets, xWeights, out);
      },
      [&](const uint8_t* rowA, uint16_t* outA, const uint8_t* rowB, uint16_t* outB) {
        HorizontalPassTwo(rowA, outA, rowB, outB, dstWidth, bounds, colOffsets, xWeights);
      },
      [=](uint8_t* dstRow, int32_t weight, const uint16_t* upper, const uint16_t* lower) {
        VerticalPass(dstRow, sampleCount, weight, upper, lower);
      },
      [&](int32_t first, int32_t count, const uint16_t* upper, const uint16_t* lower) {
        LinearVerticalGroups<VerticalPass, VerticalRun<2>, VerticalRun<3>, VerticalRun<4>>(
            a, first, count, upper, lower);
      });
}

}  // namespace sse2_avx2
}  // namespace tzm
