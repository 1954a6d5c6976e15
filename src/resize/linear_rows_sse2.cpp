// Linear resize rows, SSE2 class: the truncating Q14 passes of the MMX class
// in 128-bit registers, bit for bit the same results.
//
// All operands are below 2^15 (weights at most 16384, intermediate samples at
// most 255 x 64), so the signed multiply-add equals the unsigned arithmetic,
// and the saturating packs never saturate. The pixel distance is always three
// bytes (three interleaved channels).
#include <emmintrin.h>
#include <string.h>

#include "resize/linear_rows_driver.h"
#include "resize/linear_rows_sse2_steps.h"
#include "resize/resize.h"

namespace tzm {
namespace sse2 {

namespace {

// The four-pixel steps filter two pixels per register in 16-bit lanes, the
// same sums without the 32-bit products. A weight pair is (16384 - w, w), so
// L (16384 - w) + R w = 16384 L + w (R - L), and as 16384 L is a multiple of
// 256,
//   (L (16384 - w) + R w) >> 8 = 64 L + floor(w (R - L) / 256)
//                              = 64 L + mulhi(128 (R - L), 2 w),
// the signed high half of the product being floor(product / 2^16). Both
// factors fit 16 bits: |128 (R - L)| <= 32640, and 2 w <= 32766 because the
// columns with w = 16384 never take these steps (ColumnBounds). The sum lies
// between 64 L and 64 R, so it fits too.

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
// w of each in its half: their three samples in lanes 0..2 and 4..6 (lanes 3
// and 7 hold unused values). Reads the seven bytes from each offset on: the
// left pixel with the first byte of the right one, then the right pixel with
// the byte behind it. Four 4-byte loads and two interleaves take fewer
// shuffles than one 8-byte load per pixel and the shuffles that part its
// left and right pixels, and the time of this loop follows its shuffles and
// shifts rather than its instruction count.
inline __m128i FilterTwo(const uint8_t* srcRow, ResizeOffset o0, ResizeOffset o1, __m128i w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i left = _mm_unpacklo_epi8(
      _mm_unpacklo_epi32(LinearSse2Load32(srcRow + o0), LinearSse2Load32(srcRow + o1)), zero);
  const __m128i right = _mm_unpacklo_epi8(
      _mm_unpacklo_epi32(LinearSse2Load32(srcRow + o0 + 3), LinearSse2Load32(srcRow + o1 + 3)),
      zero);
  const __m128i scaledDifference = _mm_slli_epi16(_mm_sub_epi16(right, left), 7);
  return _mm_add_epi16(_mm_slli_epi16(left, 6), _mm_mulhi_epi16(scaledDifference, w));
}

// Stores the samples of two pixels from FilterTwo as four samples each, in
// pixel order: the fourth of each is overwritten by the next pixel.
inline void StoreTwo(uint16_t* o, __m128i samples) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(o), samples);
  _mm_storeh_pi(reinterpret_cast<__m64*>(o + 3), _mm_castsi128_ps(samples));
}

// The column offsets of pixels x..x+3, read once for every row filtered
// with them (the stores of the samples could alias the table as far as the
// compiler knows).
struct FourOffsets {
  ResizeOffset o0, o1, o2, o3;
};

inline FourOffsets LoadFourOffsets(const ResizeOffset* colOffsets, int32_t x) {
  return {colOffsets[x], colOffsets[x + 1], colOffsets[x + 2], colOffsets[x + 3]};
}

// The four pixels x..x+3 of one row into out.
inline void FilterFour(const uint8_t* srcRow, const FourOffsets& o, int32_t x, __m128i w01,
                       __m128i w23, uint16_t* out) {
  uint16_t* samples = out + 3 * static_cast<intptr_t>(x);
  StoreTwo(samples, FilterTwo(srcRow, o.o0, o.o1, w01));
  StoreTwo(samples + 6, FilterTwo(srcRow, o.o2, o.o3, w23));
}

// The column bounds of a call. The leading `wide` columns have their pair at
// an offset below the greatest one (their seven-byte reads stay inside the
// row) and lie before the last pixel: each of them is stored as four
// samples, the fourth of which the next pixel overwrites. The leading
// `quick` of them (quick <= wide) also have a right weight below 16384, as
// the four-pixel steps need; with the tables of a resize only the columns of
// the last pair carry 16384, so quick = wide.
struct ColumnBounds {
  int32_t wide;
  int32_t quick;
};

ColumnBounds MakeColumnBounds(const ResizeOffset* colOffsets, const uint16_t* xWeights,
                              int32_t dstWidth) {
  ColumnBounds b;
  b.wide = ResizeWideColumns(colOffsets, dstWidth);
  b.quick = 0;
  while (b.quick < b.wide && xWeights[2 * static_cast<intptr_t>(b.quick) + 1] < kQ14One) ++b.quick;
  return b;
}

// The doubled right weights of the four-pixel steps (DoubledRightWeights) of
// the first columns of a call, computed once for all its rows: two registers
// per four columns. A narrow destination keeps them in the object itself;
// a wider one in a scratch block of the call (a table of up to 16 KB does
// not belong on a thread's stack). The columns past the table (a destination
// wider than kSpreadColumns, or every column when the block could not be
// obtained) spread theirs as they go, which gives the same samples.
//
// kSpreadColumns, the width of the table: 2048 columns hold the whole row of
// most destinations, and their 16 KB stay in a 32 KB first-level data cache
// beside the rows the passes read and write; a wider destination spreads the
// rest per row, a few instructions per four columns.
constexpr int32_t kSpreadColumns = 2048;
// kLocalSpreadColumns: up to 32 columns (256 bytes) the table lives in the
// object, where obtaining and releasing a block would cost more than the
// table saves.
constexpr int32_t kLocalSpreadColumns = 32;

struct SpreadWeights {
  int32_t columns;  // a multiple of four, at most quick; 0 without a table
  __m128i* lanes;   // columns / 2 registers: `local` or a scratch block
  __m128i local[kLocalSpreadColumns / 2];
};

void SpreadRightWeights(const uint16_t* xWeights, ColumnBounds bounds, SpreadWeights* spread) {
  const int32_t quickSteps = bounds.quick - bounds.quick % 4;
  spread->columns = quickSteps < kSpreadColumns ? quickSteps : kSpreadColumns;
  spread->lanes = spread->local;
  if (spread->columns > kLocalSpreadColumns) {
    spread->lanes = static_cast<__m128i*>(
        ScratchAlloc(spread->columns / 2, static_cast<int32_t>(sizeof(__m128i))));
    if (spread->lanes == nullptr) spread->columns = 0;
  }
  for (int32_t x = 0; x < spread->columns; x += 4) {
    DoubledRightWeights(xWeights, x, &spread->lanes[x / 2], &spread->lanes[x / 2 + 1]);
  }
}

void ReleaseSpreadWeights(const SpreadWeights& spread) {
  if (spread.lanes != spread.local) ScratchFree(spread.lanes);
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
  LinearSse2HorizontalTail(srcRow, x, dstWidth, bounds.wide, colOffsets, xWeights, out);
}

// Two rows at once (a reduction needs both rows of a pair anew for most
// destination rows): the column offsets of each four pixels serve both. Each
// row gets the samples HorizontalPass gives it.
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
  LinearSse2HorizontalTail(rowA, x, dstWidth, bounds.wide, colOffsets, xWeights, outA);
  LinearSse2HorizontalTail(rowB, x, dstWidth, bounds.wide, colOffsets, xWeights, outB);
}

}  // namespace

void LinearHorizontalPass(const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
                          const uint16_t* xWeights, uint16_t* out) {
  const ColumnBounds bounds = MakeColumnBounds(colOffsets, xWeights, dstWidth);
  SpreadWeights spread;
  SpreadRightWeights(xWeights, bounds, &spread);
  HorizontalPass(srcRow, dstWidth, bounds, spread, colOffsets, xWeights, out);
  ReleaseSpreadWeights(spread);
}

void LinearVerticalPass(uint8_t* dstRow, int32_t sampleCount, int32_t weight, const uint16_t* upper,
                        const uint16_t* lower) {
  int32_t k = 0;
  // The row buffers are 32-byte aligned scratch, so every eighth sample
  // starts a 16-byte aligned block.
  if (weight == kQ14One) {
    for (; k + 16 <= sampleCount; k += 16) {
      const __m128i v0 = _mm_srli_epi16(LinearSse2LoadAligned(lower + k), 6);
      const __m128i v1 = _mm_srli_epi16(LinearSse2LoadAligned(lower + k + 8), 6);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + k), _mm_packus_epi16(v0, v1));
    }
  } else {
    const __m128i w2 = _mm_set1_epi16(static_cast<int16_t>(2 * weight));
    for (; k + 16 <= sampleCount; k += 16) {
      const __m128i v0 = LinearSse2Blend(LinearSse2LoadAligned(upper + k), LinearSse2LoadAligned(lower + k), w2);
      const __m128i v1 = LinearSse2Blend(LinearSse2LoadAligned(upper + k + 8), LinearSse2LoadAligned(lower + k + 8), w2);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + k), _mm_packus_epi16(v0, v1));
    }
  }
  LinearSse2VerticalTail(dstRow, k, sampleCount, weight, upper, lower);
}

namespace {

// kCount destination rows from the same two buffered rows, none with the
// weight 16384: each 16-sample block of the buffers is loaded and its
// doubled differences 2 (L - U) formed once for all the rows; every row then
// takes the operations of Blend from there, so each byte is the one
// LinearVerticalPass gives. The rows must not overlap (each is written
// block by block in turn).
template <int32_t kCount>
void VerticalRun(uint8_t* const* dstRows, const int32_t* weights, int32_t sampleCount,
                 const uint16_t* upper, const uint16_t* lower) {
  __m128i w2[kCount];
  for (int32_t r = 0; r < kCount; ++r) {
    w2[r] = _mm_set1_epi16(static_cast<int16_t>(2 * weights[r]));
  }
  int32_t k = 0;
  for (; k + 16 <= sampleCount; k += 16) {
    const __m128i u0 = LinearSse2LoadAligned(upper + k);
    const __m128i u1 = LinearSse2LoadAligned(upper + k + 8);
    const __m128i d0 = _mm_sub_epi16(LinearSse2LoadAligned(lower + k), u0);
    const __m128i d1 = _mm_sub_epi16(LinearSse2LoadAligned(lower + k + 8), u1);
    const __m128i dd0 = _mm_add_epi16(d0, d0);
    const __m128i dd1 = _mm_add_epi16(d1, d1);
    for (int32_t r = 0; r < kCount; ++r) {
      const __m128i v0 = _mm_srli_epi16(_mm_add_epi16(u0, _mm_mulhi_epi16(dd0, w2[r])), 6);
      const __m128i v1 = _mm_srli_epi16(_mm_add_epi16(u1, _mm_mulhi_epi16(dd1, w2[r])), 6);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRows[r] + k), _mm_packus_epi16(v0, v1));
    }
  }
  for (int32_t r = 0; r < kCount; ++r) {
    LinearSse2VerticalTail(dstRows[r], k, sampleCount, weights[r], upper, lower);
  }
}

}  // namespace

void ResizeLinearRows(const LinearRowsArgs& a) {
  const int32_t dstWidth = a.dstWidth;
  const ResizeOffset* const colOffsets = a.colOffsets;
  const uint16_t* const xWeights = a.xWeights;
  const ColumnBounds bounds = MakeColumnBounds(colOffsets, xWeights, dstWidth);
  SpreadWeights spread;
  SpreadRightWeights(xWeights, bounds, &spread);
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
        LinearVerticalPass(dstRow, sampleCount, weight, upper, lower);
      },
      [&](int32_t first, int32_t count, const uint16_t* upper, const uint16_t* lower) {
        LinearVerticalGroups<LinearVerticalPass, VerticalRun<2>, VerticalRun<3>, VerticalRun<4>>(
            a, first, count, upper, lower);
      });
  ReleaseSpreadWeights(spread);
}

}  // namespace sse2
}  // namespace tzm
