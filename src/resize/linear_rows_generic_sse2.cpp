// Linear rows, generic class in SSE2 instructions: the rounded Q14 passes of
// linear_rows_generic.cpp in 128-bit registers, giving the same bytes.
//
// Horizontal pass, four pixels per step, two per register in 16-bit lanes.
// With the pair (16384 - w, w), as 16384 l is a multiple of 256,
//   (l (16384 - w) + r w + 128) >> 8 = 64 l + floor((w (r - l) + 128) / 256).
// The signed product of 128 (r - l) (|.| <= 32640) and 2 w (at most 32766,
// so w < 16384) is 256 w (r - l), exactly, in its two halves: the high half
// is floor(w (r - l) / 256), and the top bit of the low half is bit 7 of
// w (r - l), which is 1 exactly when adding 128 carries into bit 8. So the
// sample is 64 l + mulhi + (mullo >> 15). The sum lies between 64 l and 64 r.
// The steps take the leading columns whose pair sums to 16384 with w below
// it (with the tables of a resize: all but those of the last pair); the
// others go one pixel at a time through 32-bit multiply-adds of the pair
// itself, as the generic class computes them.
//
// Vertical pass: LinearVerticalRoundedTail (linear_rows_driver.h) shows the
// 16-bit form.
#include <emmintrin.h>
#include <string.h>

#include "resize/linear_rows_driver.h"
#include "resize/resize.h"

namespace tzm {
namespace generic_sse2 {

namespace {

inline __m128i Load32(const void* p) {
  int32_t v;
  memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

// The pixel pair at p as the 16-bit channel pairs (l0, r0), (l1, r1),
// (l2, r2) in lanes 0..5; lanes 6 and 7 are unused. Reads the seven bytes
// p[0..6].
inline __m128i WideChannelPairs(const uint8_t* p) {
  const __m128i bytePairs = _mm_unpacklo_epi8(Load32(p), Load32(p + 3));
  return _mm_unpacklo_epi8(bytePairs, _mm_setzero_si128());
}

// The same from exactly the six bytes of the pair.
inline __m128i ExactChannelPairs(const uint8_t* p) {
  uint16_t last;
  memcpy(&last, p + 4, 2);
  const __m128i pixels = _mm_unpacklo_epi32(Load32(p), _mm_cvtsi32_si128(last));
  // Interleaving the bytes with themselves moved down by one pixel pairs
  // each left sample with its right neighbour.
  const __m128i bytePairs = _mm_unpacklo_epi8(pixels, _mm_srli_epi64(pixels, 24));
  return _mm_unpacklo_epi8(bytePairs, _mm_setzero_si128());
}

// (pairs . weights + 128) >> 8 per channel: lanes 0..2 hold the three samples.
inline __m128i FilterPixel(__m128i pairs, __m128i weights) {
  return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), _mm_set1_epi32(128)), 8);
}

// The doubled right weights 2 w of pixels x..x+3 from their four weight
// pairs: each pixel's spread over the four lanes of its half of a register.
inline void DoubledRightWeights(const uint16_t* xWeights, int32_t x, __m128i* w01, __m128i* w23) {
  const __m128i pairs =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(xWeights + 2 * static_cast<intptr_t>(x)));
  // Lanes 2 k and 2 k + 1 take the right weight of pixel x + k.
  const __m128i rights = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, _MM_SHUFFLE(3, 3, 1, 1)),
                                             _MM_SHUFFLE(3, 3, 1, 1));
  const __m128i doubled = _mm_add_epi16(rights, rights);
  *w01 = _mm_unpacklo_epi32(doubled, doubled);
  *w23 = _mm_unpackhi_epi32(doubled, doubled);
}

// The pixels at srcRow + o0 and srcRow + o1, with the doubled right weights
// of each in its half: their three samples in lanes 0..2 and 4..6 (lanes 3
// and 7 hold unused values). Reads the seven bytes from each offset on.
inline __m128i FilterTwo(const uint8_t* srcRow, ResizeOffset o0, ResizeOffset o1, __m128i w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i left =
      _mm_unpacklo_epi8(_mm_unpacklo_epi32(Load32(srcRow + o0), Load32(srcRow + o1)), zero);
  const __m128i right = _mm_unpacklo_epi8(
      _mm_unpacklo_epi32(Load32(srcRow + o0 + 3), Load32(srcRow + o1 + 3)), zero);
  const __m128i scaled = _mm_slli_epi16(_mm_sub_epi16(right, left), 7);
  const __m128i high = _mm_mulhi_epi16(scaled, w);
  const __m128i carry = _mm_srli_epi16(_mm_mullo_epi16(scaled, w), 15);
  return _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(left, 6), high), carry);
}

// Stores the samples of two pixels from FilterTwo as four samples each, in
// pixel order: the fourth of each is overwritten by the next pixel.
inline void StoreTwo(uint16_t* o, __m128i samples) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(o), samples);
  _mm_storeh_pi(reinterpret_cast<__m64*>(o + 3), _mm_castsi128_ps(samples));
}

// The column offsets of pixels x..x+3, read once for every row filtered
// with them.
struct FourOffsets {
  ResizeOffset o0, o1, o2, o3;
};

inline FourOffsets LoadFourOffsets(const ResizeOffset* colOffsets, int32_t x) {
  return {colOffsets[x], colOffsets[x + 1], colOffsets[x + 2], colOffsets[x + 3]};
}

inline void FilterFour(const uint8_t* srcRow, const FourOffsets& o, int32_t x, __m128i w01,
                       __m128i w23, uint16_t* out) {
  uint16_t* samples = out + 3 * static_cast<intptr_t>(x);
  StoreTwo(samples, FilterTwo(srcRow, o.o0, o.o1, w01));
  StoreTwo(samples + 6, FilterTwo(srcRow, o.o2, o.o3, w23));
}

// Pixels x.. of one row after the four-pixel steps.
void HorizontalTail(const uint8_t* srcRow, int32_t x, int32_t dstWidth, int32_t wide,
                    const ResizeOffset* colOffsets, const uint16_t* xWeights, uint16_t* out) {
  for (; x < wide; ++x) {
    int32_t weightPair;
    memcpy(&weightPair, xWeights + 2 * static_cast<intptr_t>(x), 4);
    const __m128i s =
        FilterPixel(WideChannelPairs(srcRow + colOffsets[x]), _mm_set1_epi32(weightPair));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * static_cast<intptr_t>(x)),
                     _mm_packs_epi32(s, s));
  }
  // The remaining pixels read exactly their pair and write exactly their
  // three samples.
  for (; x < dstWidth; ++x) {
    int32_t weightPair;
    memcpy(&weightPair, xWeights + 2 * static_cast<intptr_t>(x), 4);
    const __m128i s =
        FilterPixel(ExactChannelPairs(srcRow + colOffsets[x]), _mm_set1_epi32(weightPair));
    const __m128i samples = _mm_packs_epi32(s, s);
    uint16_t* o = out + 3 * static_cast<intptr_t>(x);
    const uint32_t c01 = static_cast<uint32_t>(_mm_cvtsi128_si32(samples));
    const uint16_t c2 = static_cast<uint16_t>(_mm_extract_epi16(samples, 2));
    memcpy(o, &c01, 4);
    memcpy(o + 2, &c2, 2);
  }
}

// The column bounds of a call. The leading `wide` columns have their pair at
// an offset below the greatest one (their seven-byte reads stay inside the
// row) and lie before the last pixel: each of them is stored as four
// samples, the fourth of which the next pixel overwrites. The leading
// `quick` of them (quick <= wide) also have a pair (16384 - w, w) with
// w < 16384, as the four-pixel steps need.
struct ColumnBounds {
  int32_t wide;
  int32_t quick;
};

ColumnBounds MakeColumnBounds(const ResizeOffset* colOffsets, const uint16_t* xWeights,
                              int32_t dstWidth) {
  ColumnBounds b;
  b.wide = ResizeWideColumns(colOffsets, dstWidth);
  b.quick = 0;
  while (b.quick < b.wide) {
    const intptr_t pair = 2 * static_cast<intptr_t>(b.quick);
    if (xWeights[pair + 1] >= kQ14One || xWeights[pair] + xWeights[pair + 1] != kQ14One) break;
    ++b.quick;
  }
  return b;
}

// The doubled right weights of the four-pixel steps, computed once per call
// in a scratch block: two registers per four columns. Without the block
// (it could not be obtained) every row spreads them as it goes, with the
// same samples.
struct SpreadWeights {
  int32_t columns;  // a multiple of four, at most quick; 0 without a block
  __m128i* lanes;   // columns / 2 registers, or null
};

SpreadWeights SpreadRightWeights(const uint16_t* xWeights, ColumnBounds bounds) {
  SpreadWeights spread;
  spread.columns = bounds.quick - bounds.quick % 4;
  spread.lanes = nullptr;
  if (spread.columns > 0) {
    spread.lanes = static_cast<__m128i*>(
        ScratchAlloc(spread.columns / 2, static_cast<int32_t>(sizeof(__m128i))));
  }
  if (spread.lanes == nullptr) spread.columns = 0;
  for (int32_t x = 0; x < spread.columns; x += 4) {
    DoubledRightWeights(xWeights, x, &spread.lanes[x / 2], &spread.lanes[x / 2 + 1]);
  }
  return spread;
}

void HorizontalPass(const uint8_t* srcRow, int32_t dstWidth, ColumnBounds bounds,
                    const SpreadWeights& spread, const ResizeOffset* colOffsets,
                    const uint16_t* xWeights, uint16_t* out) {
  int32_t x = 0;
  for (const __m128i* w = spread.lanes; x < spread.columns; x += 4, w += 2) {
    FilterFour(srcRow, LoadFourOffsets(colOffsets, x), x, w[0], w[1], out);
  }
  for (; x + 4 <= bounds.quick; x += 4) {
    __m128i w01, w23;
    DoubledRightWeights(xWeights, x, &w01, &w23);
    FilterFour(srcRow, LoadFourOffsets(colOffsets, x), x, w01, w23, out);
  }
  HorizontalTail(srcRow, x, dstWidth, bounds.wide, colOffsets, xWeights, out);
}

// Two rows at once (a reduction needs both rows of a pair anew for most
// destination rows): the column offsets and weights of each four pixels
// serve both. Each row gets the samples HorizontalPass gives it.
void HorizontalPassTwo(const uint8_t* rowA, uint16_t* outA, const uint8_t* rowB, uint16_t* outB,
                       int32_t dstWidth, ColumnBounds bounds, const SpreadWeights& spread,
                       const ResizeOffset* colOffsets, const uint16_t* xWeights) {
  int32_t x = 0;
  for (const __m128i* w = spread.lanes; x < spread.columns; x += 4, w += 2) {
    const FourOffsets o = LoadFourOffsets(colOffsets, x);
    const __m128i w01 = w[0];
    const __m128i w23 = w[1];
    FilterFour(rowA, o, x, w01, w23, outA);
    FilterFour(rowB, o, x, w01, w23, outB);
  }
  for (; x + 4 <= bounds.quick; x += 4) {
    __m128i w01, w23;
    DoubledRightWeights(xWeights, x, &w01, &w23);
    const FourOffsets o = LoadFourOffsets(colOffsets, x);
    FilterFour(rowA, o, x, w01, w23, outA);
    FilterFour(rowB, o, x, w01, w23, outB);
  }
  HorizontalTail(rowA, x, dstWidth, bounds.wide, colOffsets, xWeights, outA);
  HorizontalTail(rowB, x, dstWidth, bounds.wide, colOffsets, xWeights, outB);
}

// (U + 32 + mulhi(2 (L - U), 2 w)) >> 6 for w < 16384.
inline __m128i Blend(__m128i u, __m128i l, __m128i twoWeights, __m128i bias) {
  const __m128i d = _mm_sub_epi16(l, u);
  const __m128i m = _mm_mulhi_epi16(_mm_add_epi16(d, d), twoWeights);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(u, bias), m), 6);
}

inline __m128i Load128(const uint16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Samples k.. of one row after the 16-sample blocks: eight at a time, the
// last few one at a time with the 32-bit sums themselves.
void VerticalTail(uint8_t* dstRow, int32_t k, int32_t sampleCount, int32_t weight,
                  const uint16_t* upper, const uint16_t* lower) {
  if (k + 8 <= sampleCount) {
    const __m128i bias = _mm_set1_epi16(32);
    const __m128i l = Load128(lower + k);
    const __m128i v =
        weight == kQ14One
            ? _mm_srli_epi16(_mm_add_epi16(l, bias), 6)
            : Blend(Load128(upper + k), l, _mm_set1_epi16(static_cast<int16_t>(2 * weight)), bias);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dstRow + k), _mm_packus_epi16(v, v));
    k += 8;
  }
  LinearVerticalRoundedTail(dstRow, k, sampleCount, weight, upper, lower);
}

void VerticalPass(uint8_t* dstRow, int32_t sampleCount, int32_t weight, const uint16_t* upper,
                  const uint16_t* lower) {
  const __m128i bias = _mm_set1_epi16(32);
  int32_t k = 0;
  if (weight == kQ14One) {
    for (; k + 16 <= sampleCount; k += 16) {
      const __m128i v0 = _mm_srli_epi16(_mm_add_epi16(Load128(lower + k), bias), 6);
      const __m128i v1 = _mm_srli_epi16(_mm_add_epi16(Load128(lower + k + 8), bias), 6);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + k), _mm_packus_epi16(v0, v1));
    }
  } else {
    const __m128i w2 = _mm_set1_epi16(static_cast<int16_t>(2 * weight));
    for (; k + 16 <= sampleCount; k += 16) {
      const __m128i v0 = Blend(Load128(upper + k), Load128(lower + k), w2, bias);
      const __m128i v1 = Blend(Load128(upper + k + 8), Load128(lower + k + 8), w2, bias);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + k), _mm_packus_epi16(v0, v1));
    }
  }
  VerticalTail(dstRow, k, sampleCount, weight, upper, lower);
}

// kCount destination rows from the same two buffered rows, none with the
// weight 16384: each block's differences 2 (L - U) are formed once for all
// the rows, each row then takes Blend's operations from there. The rows must
// not overlap (each is written block by block in turn).
template <int32_t kCount>
void VerticalRun(uint8_t* const* dstRows, const int32_t* weights, int32_t sampleCount,
                 const uint16_t* upper, const uint16_t* lower) {
  const __m128i bias = _mm_set1_epi16(32);
  __m128i w2[kCount];
  for (int32_t r = 0; r < kCount; ++r) {
    w2[r] = _mm_set1_epi16(static_cast<int16_t>(2 * weights[r]));
  }
  int32_t k = 0;
  for (; k + 16 <= sampleCount; k += 16) {
    const __m128i u0 = Load128(upper + k);
    const __m128i u1 = Load128(upper + k + 8);
    const __m128i d0 = _mm_sub_epi16(Load128(lower + k), u0);
    const __m128i d1 = _mm_sub_epi16(Load128(lower + k + 8), u1);
    const __m128i dd0 = _mm_add_epi16(d0, d0);
    const __m128i dd1 = _mm_add_epi16(d1, d1);
    const __m128i ub0 = _mm_add_epi16(u0, bias);
    const __m128i ub1 = _mm_add_epi16(u1, bias);
    for (int32_t r = 0; r < kCount; ++r) {
      const __m128i v0 = _mm_srli_epi16(_mm_add_epi16(ub0, _mm_mulhi_epi16(dd0, w2[r])), 6);
      const __m128i v1 = _mm_srli_epi16(_mm_add_epi16(ub1, _mm_mulhi_epi16(dd1, w2[r])), 6);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRows[r] + k), _mm_packus_epi16(v0, v1));
    }
  }
  for (int32_t r = 0; r < kCount; ++r) {
    VerticalTail(dstRows[r], k, sampleCount, weights[r], upper, lower);
  }
}

}  // namespace

// The entries realign the stack: a 32-bit Windows caller guarantees only
// four bytes, and vectors may be spilled.
__attribute__((force_align_arg_pointer)) void LinearHorizontalPass(
    const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
    const uint16_t* xWeights, uint16_t* out) {
  const ColumnBounds bounds = MakeColumnBounds(colOffsets, xWeights, dstWidth);
  const SpreadWeights spread = SpreadRightWeights(xWeights, bounds);
  HorizontalPass(srcRow, dstWidth, bounds, spread, colOffsets, xWeights, out);
  ScratchFree(spread.lanes);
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
  const SpreadWeights spread = SpreadRightWeights(xWeights, bounds);
  const int32_t sampleCount = 3 * dstWidth;
  DriveLinearRowRuns(
      a,
      [&](const uint8_t* srcRow, uint16_t* out) {
        HorizontalPass(srcRow, dstWidth, bounds, spread, colOffsets, xWeights, out);
      },
      [&](const uint8_t* rowA, uint16_t* outA, const uint8_t* rowB, uint16_t* outB) {
        HorizontalPassTwo(rowA, outA, rowB, outB, dstWidth, bounds, spread, colOffsets, xWeights);
      },
      [=](uint8_t* dstRow, int32_t weight, const uint16_t* upper, const uint16_t* lower) {
        VerticalPass(dstRow, sampleCount, weight, upper, lower);
      },
      [&](int32_t first, int32_t count, const uint16_t* upper, const uint16_t* lower) {
        LinearVerticalGroups<VerticalPass, VerticalRun<2>, VerticalRun<3>, VerticalRun<4>>(
            a, first, count, upper, lower);
      });
  ScratchFree(spread.lanes);
}

}  // namespace generic_sse2
}  // namespace tzm
