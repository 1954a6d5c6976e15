// Super-sampling calls that the SSE2 class and the generic class's x86
// schedules produce whole, straight from the source rows in SSE2 integer
// instructions, when every footprint lies inside: halving in both directions
// and factor 1.5 in both directions. Every sum the accumulation row and the
// column sums would form is then exact, so each output byte is a function of
// the exact weighted sum, and these give the bytes of both classes.
//
// Internal linkage: each including file gets its own copy, built with its
// flags.
#ifndef TZM_RESIZE_SUPER_X86_WHOLE_CALLS_H
#define TZM_RESIZE_SUPER_X86_WHOLE_CALLS_H

#include <emmintrin.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "resize/super_scalar_ops.h"
#include "resize/super_schedule.h"

namespace tzm {
namespace {

// Two halved pixels from the 16 bytes at p0 and p1 (pixels 0..3 of two
// rows and 4 bytes more): the bytes (a + b + c + d + 2) >> 2 of pixel 0 in
// bytes 0..2, of pixel 1 in bytes 6..8, a and b the two rows' samples of a
// pixel, c and d those of the pixel beside it. With x = avg(a, b) and
// y = avg(c, d) (each rounded up), avg(x, y) is that byte, or one more when
// exactly one of a + b and c + d is odd and x + y is odd, or both are odd
// and x + y is odd: the parity terms below take the one off.
static inline __m128i SuperX86HalveTwoPixels(__m128i a, __m128i b) {
  const __m128i one = _mm_set1_epi8(1);
  const __m128i x = _mm_avg_epu8(a, b);
  const __m128i odd = _mm_xor_si128(a, b);  // bit 0: a + b odd
  const __m128i y = _mm_srli_si128(x, 3);   // the pixel beside
  const __m128i anyOdd = _mm_or_si128(odd, _mm_srli_si128(odd, 3));
  const __m128i fix = _mm_and_si128(_mm_and_si128(anyOdd, _mm_xor_si128(x, y)), one);
  return _mm_sub_epi8(_mm_avg_epu8(x, y), fix);
}

// Pixels m.. of one halved destination row from source rows r0 and r1, four
// at a time in 16-bit lanes (24 source bytes per row), the rest one at a
// time.
static inline void SuperX86HalveRowTail(const uint8_t* r0, const uint8_t* r1, uint8_t* out,
                                        int32_t m, int32_t dstWidth) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i two = _mm_set1_epi16(2);
  // Byte masks of the output: pixel 0 in bytes 0..2, 1 in 3..5, 2 in 6..8,
  // 3 in 9..11.
  const __m128i keep0 = _mm_setr_epi8(-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i keep1 = _mm_slli_si128(keep0, 3);
  const __m128i keep2 = _mm_slli_si128(keep0, 6);
  const __m128i keep3 = _mm_slli_si128(keep0, 9);
  for (; m + 4 <= dstWidth; m += 4) {
    const uint8_t* p0 = r0 + 6 * static_cast<intptr_t>(m);
    const uint8_t* p1 = r1 + 6 * static_cast<intptr_t>(m);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + 16));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1));
    const __m128i e = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1 + 16));
    // Column sums of the two rows, samples 0..7, 8..15, 16..23.
    const __m128i v0 = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i v1 = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(d, zero));
    const __m128i v2 = _mm_add_epi16(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(e, zero));
    // w[k] = v[k] + v[k + 3]: the pixel pair sums at samples 0..2, 6..8,
    // 12..14 and 18..20.
    const __m128i w0 =
        _mm_add_epi16(v0, _mm_or_si128(_mm_srli_si128(v0, 6), _mm_slli_si128(v1, 10)));
    const __m128i w1 =
        _mm_add_epi16(v1, _mm_or_si128(_mm_srli_si128(v1, 6), _mm_slli_si128(v2, 10)));
    const __m128i w2 = _mm_add_epi16(v2, _mm_srli_si128(v2, 6));
    const __m128i q01 = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(w0, two), 2),
                                         _mm_srli_epi16(_mm_add_epi16(w1, two), 2));
    const __m128i q2 = _mm_srli_epi16(_mm_add_epi16(w2, two), 2);
    const __m128i q22 = _mm_packus_epi16(q2, q2);
    // Pixels at bytes 0..2, 6..8 and 12..14 of q01 and 2..4 of q22.
    const __m128i px = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(q01, keep0), _mm_and_si128(_mm_srli_si128(q01, 3), keep1)),
        _mm_or_si128(_mm_and_si128(_mm_srli_si128(q01, 6), keep2),
                     _mm_and_si128(_mm_slli_si128(q22, 7), keep3)));
    uint8_t* o = out + 3 * static_cast<intptr_t>(m);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), px);
    const int32_t tail = _mm_cvtsi128_si32(_mm_srli_si128(px, 8));
    memcpy(o + 8, &tail, 4);
  }
  SuperHalvePixelsScalar(r0, r1, out, m, dstWidth);
}

// The steps of eight halved pixels m = 0, 8, .. of one row whose loads (52
// bytes from pixel 2m of each row) stay inside the accumulated width of
// rowBytes bytes and whose overlapping stores (through byte 3m + 28) stay
// inside the row: those with m + 10 <= dstWidth and 6m + 52 <= rowBytes.
// Counted once per row: 64-bit comparisons in the loop cost a 32-bit build
// more than the vector work.
static inline int32_t SuperX86HalveSteps(int64_t rowBytes, int32_t dstWidth) {
  const int64_t byLoads = rowBytes < 52 ? -1 : (rowBytes - 52) / 6;
  const int64_t last = dstWidth - 10 < byLoads ? dstWidth - 10 : byLoads;
  return last < 0 ? 0 : static_cast<int32_t>(last / 8 + 1);
}

// One halved row eight pixels at a time in bytes (SuperX86HalveTwoPixels)
// for SuperX86HalveSteps, then SuperX86HalveRowTail.
static inline void SuperX86HalveRow(const uint8_t* r0, const uint8_t* r1, uint8_t* out,
                                    int64_t rowBytes, int32_t dstWidth) {
  const int32_t steps = SuperX86HalveSteps(rowBytes, dstWidth);
  const uint8_t* p0 = r0;
  const uint8_t* p1 = r1;
  uint8_t* o = out;
  for (int32_t step = 0; step < steps; ++step, p0 += 48, p1 += 48, o += 24) {
    for (int32_t k = 0; k < 4; ++k) {
      const __m128i px =
          SuperX86HalveTwoPixels(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + 12 * k)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + 12 * k)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 6 * k), px);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 6 * k + 3), _mm_srli_si128(px, 6));
    }
  }
  SuperX86HalveRowTail(r0, r1, out, 8 * steps, dstWidth);
}

// Halving in both directions (mode 0 with two whole columns and rows and the
// area exactly 1/4) when every footprint lies inside the ROI and the
// accumulated width. The sums are exact integers whatever the order of the
// additions, and trunc(s x 0.25 + 0.5) is (s + 2) >> 2 (every step exact in
// double), so each destination row is formed directly from its two source
// rows (SuperX86HalveRow).
static inline bool SuperX86HalveWholeCall(const SuperCall& c) {
  if (!SuperIsInsideHalving(c)) return false;
  const int64_t rowBytes = 3 * static_cast<int64_t>(c.accColumns);
  const int32_t dstWidth = c.dstWidth;
  for (int32_t i = 0; i < c.dstHeight; ++i) {
    const uint8_t* r0 = c.origin + static_cast<intptr_t>(2 * i) * c.srcStep;
    SuperX86HalveRow(r0, r0 + c.srcStep, c.dst + static_cast<intptr_t>(i) * c.dstStep, rowBytes,
                     dstWidth);
  }
  return true;
}

// Factor 1.5 in both directions (mode 3, Sx = Sy = 1.5, the area within
// 1e-12 of 4/9) when every footprint lies inside the ROI and the accumulated
// width. Destination row 2u takes row 3u whole and row 3u + 1 times 0.5, row
// 2u + 1 takes row 3u + 1 times 0.5 and row 3u + 2 whole; pixel 2t takes
// column 3t whole and column 3t + 1 times 0.5, pixel 2t + 1 column 3t + 1
// times 0.5 and column 3t + 2 whole (pixel 0 and row 0 too: no sliver
// reaches the threshold). Every float and double the accumulation row and
// the double column sums go through is a multiple of 0.25 below 2^10, so
// each of those operations is exact and the pixel sum s is the exact
// weighted sum: with D = 2 p + q per sample (p the whole row's byte, q the
// half row's), 8s = 4 D + 2 D' (D of the whole column, D' of the half one),
// and 4s = N is a whole number of at most 2295.
//
// The output trunc(s x area + 0.5) is then that of s = N / 4: with the area
// within 1e-12 of 4/9, s x area + 0.5 computed in double lies within 1e-9
// of the exact (2N + 9) / 18, whose distance from a whole number is at least
// 1/18 (2N + 9 is odd), so the byte is floor((2N + 9) / 18), at most 255.
// For the odd x = 2N + 9 <= 4599 that is the high half of x times 3641: the
// error x (3641 - 65536/18) / 65536 stays below 0.008, and x / 18 is at most
// 17/18 past a whole number.
//
// The area is xFactor x yFactor as the caller rounded it, 4/9 itself for the
// factors nearest 2/3; the tolerance admits any area that close, and with
// s below 2^10 keeps s x area within 1e-9 of s x 4/9.
constexpr double kSuperThreeHalvesAreaTolerance = 1e-12;

static inline bool SuperX86IsInsideThreeHalves(const SuperCall& c) {
  return c.mode == SuperModeFractional && c.sx == 1.5 && c.sy == 1.5 &&
         fabs(c.area - 4.0 / 9.0) <= kSuperThreeHalvesAreaTolerance &&
         3 * static_cast<int64_t>(c.dstHeight - 1) / 2 + 1 < c.srcRows &&
         3 * static_cast<int64_t>(c.dstWidth - 1) / 2 + 1 < c.accColumns;
}

static inline uint8_t SuperX86ThreeHalvesByte(int32_t whole, int32_t half) {
  return static_cast<uint8_t>((4 * whole + 2 * half + 9) / 18);
}

// Pixels m.. of one destination row of the factor 1.5 from its whole and
// half source rows, one at a time.
static inline void SuperX86ThreeHalvesPixels(const uint8_t* whole, const uint8_t* half,
                                             uint8_t* out, int32_t m, int32_t dstWidth) {
  for (; m < dstWidth; ++m) {
    // Pixel m's whole and half columns.
    const int32_t first = 3 * (m / 2) + (m & 1);
    const int32_t wholeColumn = (m & 1) == 0 ? first : first + 1;
    const int32_t halfColumn = (m & 1) == 0 ? first + 1 : first;
    for (int32_t ch = 0; ch < 3; ++ch) {
      const int32_t a = 3 * wholeColumn + ch;
      const int32_t b = 3 * halfColumn + ch;
      out[3 * m + ch] = SuperX86ThreeHalvesByte(2 * whole[a] + half[a], 2 * whole[b] + half[b]);
    }
  }
}

// One destination row of the factor 1.5, two pixel pairs (twelve samples)
// per step in 16-bit lanes while the eight-byte loads (samples 9t .. 9t + 10
// of the pair t) stay inside the accumulated width.
static inline void SuperX86ThreeHalvesRow(const uint8_t* whole, const uint8_t* half, uint8_t* out,
                                          int64_t samples, int32_t dstWidth) {
  const __m128i zero = _mm_setzero_si128();
  // Weights of the two sample runs of a pixel pair: samples 9t .. 9t + 5
  // (pixel 2t's whole column, pixel 2t + 1's half one) and 9t + 3 .. 9t + 8;
  // lanes 6 and 7 (other pixels) weigh 0.
  const __m128i weightA = _mm_setr_epi16(4, 4, 4, 2, 2, 2, 0, 0);
  const __m128i weightB = _mm_setr_epi16(2, 2, 2, 4, 4, 4, 0, 0);
  const __m128i nine = _mm_set1_epi16(9);
  const __m128i scale = _mm_set1_epi16(3641);
  const int64_t loadPairs = samples < 11 ? 0 : (samples - 11) / 9 + 1;
  const int64_t pairs = dstWidth / 2 < loadPairs ? dstWidth / 2 : loadPairs;
  // Lanes 0..5: 8s of the pair's six samples (up to 4590).
  auto pairSums = [&](int64_t t) {
    const intptr_t o = 9 * static_cast<intptr_t>(t);
    const __m128i pa =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(whole + o)), zero);
    const __m128i qa =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(half + o)), zero);
    const __m128i pb =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(whole + o + 3)), zero);
    const __m128i qb =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(half + o + 3)), zero);
    const __m128i da = _mm_add_epi16(_mm_slli_epi16(pa, 1), qa);
    const __m128i db = _mm_add_epi16(_mm_slli_epi16(pb, 1), qb);
    return _mm_add_epi16(_mm_mullo_epi16(da, weightA), _mm_mullo_epi16(db, weightB));
  };
  int64_t t = 0;
  for (; t + 2 <= pairs; t += 2) {
    const __m128i s0 = pairSums(t);
    const __m128i s1 = pairSums(t + 1);
    // The twelve samples: s0 lanes 0..5 and s1 lanes 0..1, then s1 lanes 2..5.
    const __m128i v = _mm_or_si128(s0, _mm_slli_si128(s1, 12));
    const __m128i w = _mm_srli_si128(s1, 4);
    const __m128i bytes = _mm_packus_epi16(_mm_mulhi_epu16(_mm_add_epi16(v, nine), scale),
                                           _mm_mulhi_epu16(_mm_add_epi16(w, nine), scale));
    uint8_t* o = out + 6 * static_cast<intptr_t>(t);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), bytes);
    const int32_t tail = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 8));
    memcpy(o + 8, &tail, 4);
  }
  SuperX86ThreeHalvesPixels(whole, half, out, static_cast<int32_t>(2 * t), dstWidth);
}

// The whole destination of the factor 1.5, row by row (SuperX86ThreeHalvesRow).
static inline bool SuperX86ThreeHalvesWholeCall(const SuperCall& c) {
  if (!SuperX86IsInsideThreeHalves(c)) return false;
  const int64_t samples = 3 * static_cast<int64_t>(c.accColumns);
  const int32_t dstWidth = c.dstWidth;
  for (int32_t i = 0; i < c.dstHeight; ++i) {
    const int64_t u = i / 2;
    const uint8_t* half = c.origin + static_cast<intptr_t>(3 * u + 1) * c.srcStep;
    const uint8_t* whole = (i & 1) == 0 ? half - c.srcStep : half + c.srcStep;
    SuperX86ThreeHalvesRow(whole, half, c.dst + static_cast<intptr_t>(i) * c.dstStep, samples,
                           dstWidth);
  }
  return true;
}

// Either of the above, or false.
static inline bool SuperX86WholeCall(const SuperCall& c) {
  return c.mode == SuperModeWhole ? SuperX86HalveWholeCall(c) : SuperX86ThreeHalvesWholeCall(c);
}

}  // namespace
}  // namespace tzm

#endif  // TZM_RESIZE_SUPER_X86_WHOLE_CALLS_H
