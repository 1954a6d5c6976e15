// Super-sampling rows, SSE2 class: the SSE class's arithmetic (single-
// precision row additions and running sums, weighted terms in double), with
// SSE2 conversions and packed-double weighted terms, and mode-0 integer row
// sums formed four pixels (twelve samples) at a time with 32-bit vector
// additions. Identical to the SSE class in every mode and to the generic
// class in mode 0.
//
// Where the same bytes follow by construction, cheaper schedules are used:
// halving in both directions straight from pairs of source rows, and factor
// 1.5 in both directions too (in integers: every sum it forms is exact);
// rows and columns weighted by a power of two in single precision; the
// fractional columns of every pixel from the schedule made once per call,
// two pixels per output conversion, footprints of 1.5 columns as pairs of
// pixels with fixed weights.
#include <emmintrin.h>
#include <string.h>

#include "resize/super_rows_driver.h"
#include "resize/super_rows_sse.h"

namespace tzm {
namespace sse2 {
namespace {

// Mode 0: acc[j] += row[j] over `count` rows. Each group of four pixels keeps
// its twelve sums in three registers over all the rows; the last one to
// three pixels go one pixel at a time. acc is 16-byte aligned and a group
// starts every 48 bytes.
void AddRowsInt(uint32_t* acc, const uint8_t* row, intptr_t step, int32_t count, int32_t samples) {
  const __m128i zero = _mm_setzero_si128();
  int32_t j = 0;
  for (; j + 12 <= samples; j += 12) {
    __m128i* a = reinterpret_cast<__m128i*>(acc + j);
    __m128i s0 = _mm_load_si128(a);
    __m128i s1 = _mm_load_si128(a + 1);
    __m128i s2 = _mm_load_si128(a + 2);
    const uint8_t* p = row + j;
    for (int32_t r = 0; r < count; ++r, p += step) {
      int32_t tail;
      memcpy(&tail, p + 8, 4);
      const __m128i w8 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                           zero);                           // samples 0..7
      const __m128i w4 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(tail), zero);  // samples 8..11
      s0 = _mm_add_epi32(s0, _mm_unpacklo_epi16(w8, zero));
      s1 = _mm_add_epi32(s1, _mm_unpackhi_epi16(w8, zero));
      s2 = _mm_add_epi32(s2, _mm_unpacklo_epi16(w4, zero));
    }
    _mm_store_si128(a, s0);
    _mm_store_si128(a + 1, s1);
    _mm_store_si128(a + 2, s2);
  }
  for (; j < samples; j += 3) {
    uint32_t c0 = acc[j], c1 = acc[j + 1], c2 = acc[j + 2];
    const uint8_t* p = row + j;
    for (int32_t r = 0; r < count; ++r, p += step) {
      c0 += p[0];
      c1 += p[1];
      c2 += p[2];
    }
    acc[j] = c0;
    acc[j + 1] = c1;
    acc[j + 2] = c2;
  }
}

// Four samples as 32-bit integers; reads exactly four bytes.
static inline __m128i LoadFour(const uint8_t* p) {
  int32_t word;
  memcpy(&word, p, 4);
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
}

// acc[j] := acc[j] + float(row[j]) for `count` rows; acc is 16-byte aligned.
void AddRowsFloat(float* acc, const uint8_t* row, intptr_t step, int32_t count, int32_t samples) {
  const __m128i zero = _mm_setzero_si128();
  for (int32_t r = 0; r < count; ++r, row += step) {
    int32_t j = 0;
    for (; j + 16 <= samples; j += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
      const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
      const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
      const __m128 f0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero));
      const __m128 f1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
      const __m128 f2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero));
      const __m128 f3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
      _mm_store_ps(acc + j, _mm_add_ps(_mm_load_ps(acc + j), f0));
      _mm_store_ps(acc + j + 4, _mm_add_ps(_mm_load_ps(acc + j + 4), f1));
      _mm_store_ps(acc + j + 8, _mm_add_ps(_mm_load_ps(acc + j + 8), f2));
      _mm_store_ps(acc + j + 12, _mm_add_ps(_mm_load_ps(acc + j + 12), f3));
    }
    for (; j + 4 <= samples; j += 4) {
      const __m128 f = _mm_cvtepi32_ps(LoadFour(row + j));
      _mm_store_ps(acc + j, _mm_add_ps(_mm_load_ps(acc + j), f));
    }
    for (; j < samples; ++j) {
      const __m128 f = _mm_cvtsi32_ss(_mm_setzero_ps(), row[j]);
      _mm_store_ss(acc + j, _mm_add_ss(_mm_load_ss(acc + j), f));
    }
  }
}

// acc := p x scale + acc in single precision, for a power-of-two scale.
void AddRowScaledFloat(float* acc, const uint8_t* row, float scale, int32_t samples) {
  const __m128i zero = _mm_setzero_si128();
  const __m128 w = _mm_set1_ps(scale);
  int32_t j = 0;
  for (; j + 16 <= samples; j += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
    const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
    const __m128 f0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero));
    const __m128 f1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
    const __m128 f2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero));
    const __m128 f3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
    _mm_store_ps(acc + j, _mm_add_ps(_mm_mul_ps(f0, w), _mm_load_ps(acc + j)));
    _mm_store_ps(acc + j + 4, _mm_add_ps(_mm_mul_ps(f1, w), _mm_load_ps(acc + j + 4)));
    _mm_store_ps(acc + j + 8, _mm_add_ps(_mm_mul_ps(f2, w), _mm_load_ps(acc + j + 8)));
    _mm_store_ps(acc + j + 12, _mm_add_ps(_mm_mul_ps(f3, w), _mm_load_ps(acc + j + 12)));
  }
  for (; j + 4 <= samples; j += 4) {
    const __m128 f = _mm_cvtepi32_ps(LoadFour(row + j));
    _mm_store_ps(acc + j, _mm_add_ps(_mm_mul_ps(f, w), _mm_load_ps(acc + j)));
  }
  for (; j < samples; ++j) {
    const __m128 f = _mm_cvtsi32_ss(_mm_setzero_ps(), row[j]);
    _mm_store_ss(acc + j, _mm_add_ss(_mm_mul_ss(f, w), _mm_load_ss(acc + j)));
  }
}

// acc := float(p x weight + acc), product and sum in double, two samples per
// packed-double operation.
void AddRowWeightedFloat(float* acc, const uint8_t* row, double weight, int32_t samples) {
  const __m128d w = _mm_set1_pd(weight);
  int32_t j = 0;
  for (; j + 4 <= samples; j += 4) {
    const __m128i p = LoadFour(row + j);
    const __m128 a = _mm_load_ps(acc + j);
    const __m128d p01 = _mm_cvtepi32_pd(p);
    const __m128d p23 = _mm_cvtepi32_pd(_mm_srli_si128(p, 8));
    const __m128d s01 = _mm_add_pd(_mm_mul_pd(p01, w), _mm_cvtps_pd(a));
    const __m128d s23 = _mm_add_pd(_mm_mul_pd(p23, w), _mm_cvtps_pd(_mm_movehl_ps(a, a)));
    _mm_store_ps(acc + j, _mm_movelh_ps(_mm_cvtpd_ps(s01), _mm_cvtpd_ps(s23)));
  }
  SuperAddRowWeightedF32Scalar(acc + j, row + j, weight, samples - j);
}

// The output conversion of four double sums in two registers, as
// SuperOutputByte does it: trunc(s x area + 0.5), at least 0 and at most
// 255 (a NaN gives 255: minpd returns its second operand then). The four
// bytes in the low 32 bits.
static inline uint32_t OutputBytes(__m128d s01, __m128d s23, __m128d area) {
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d top = _mm_set1_pd(255.0);
  const __m128d zero = _mm_setzero_pd();
  const __m128d r01 = _mm_max_pd(_mm_min_pd(_mm_add_pd(_mm_mul_pd(s01, area), half), top), zero);
  const __m128d r23 = _mm_max_pd(_mm_min_pd(_mm_add_pd(_mm_mul_pd(s23, area), half), top), zero);
  const __m128i v = _mm_unpacklo_epi64(_mm_cvttpd_epi32(r01), _mm_cvttpd_epi32(r23));
  const __m128i w = _mm_packs_epi32(v, v);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}

static inline void StoreThree(uint8_t* pixel, uint32_t bytes) {
  pixel[0] = static_cast<uint8_t>(bytes);
  pixel[1] = static_cast<uint8_t>(bytes >> 8);
  pixel[2] = static_cast<uint8_t>(bytes >> 16);
}

// Mode 0, pixels whose kx columns lie inside the accumulated width with one
// more sample behind them (four-lane loads of the three sums of a column):
// the column sums added in 32-bit lanes, converted in packed double. The
// rest through the scalar code. Only when no sum can leave the int32 range
// of the conversion.
static void HorizontalInt(const SuperCall& c, const uint32_t* acc, uint8_t* dstRow,
                          int32_t dstWidth) {
  int32_t m = 0;
  const int64_t maxSum = static_cast<int64_t>(255) * c.kx * c.ky;
  if (c.kx >= 1 && maxSum <= INT32_MAX) {
    const int64_t limit = (static_cast<int64_t>(c.accColumns) - 1) / c.kx;
    const int32_t end = static_cast<int32_t>(limit < dstWidth ? limit : dstWidth);
    const __m128d area = _mm_set1_pd(c.area);
    const intptr_t stride = 3 * static_cast<intptr_t>(c.kx);
    const uint32_t* col = acc;
    for (; m < end; ++m, col += stride) {
      __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(col));
      for (int32_t q = 1; q < c.kx; ++q) {
        s = _mm_add_epi32(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + 3 * q)));
      }
      const uint32_t bytes =
          OutputBytes(_mm_cvtepi32_pd(s), _mm_cvtepi32_pd(_mm_srli_si128(s, 8)), area);
      uint8_t* pixel = dstRow + 3 * static_cast<intptr_t>(m);
      if (m + 1 < dstWidth) {
        memcpy(pixel, &bytes, 4);  // the fourth byte is the next pixel's, written after
      } else {
        StoreThree(pixel, bytes);
      }
    }
  }
  SuperHorizontalU32(c, acc, dstRow, m, dstWidth);
}

// Two halved pixels from the 16 bytes at p0 and p1 (pixels 0..3 of two
// rows and 4 bytes more): the bytes (a + b + c + d + 2) >> 2 of pixel 0 in
// bytes 0..2, of pixel 1 in bytes 6..8, a and b the two rows' samples of a
// pixel, c and d those of the pixel beside it. With x = avg(a, b) and
// y = avg(c, d) (each rounded up), avg(x, y) is that byte, or one more when
// exactly one of a + b and c + d is odd and x + y is odd, or both are odd
// and x + y is odd: the parity terms below take the one off.
static inline __m128i HalveTwoPixels(const uint8_t* p0, const uint8_t* p1) {
  const __m128i one = _mm_set1_epi8(1);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1));
  const __m128i x = _mm_avg_epu8(a, b);
  const __m128i odd = _mm_xor_si128(a, b);  // bit 0: a + b odd
  const __m128i y = _mm_srli_si128(x, 3);   // the pixel beside
  const __m128i anyOdd = _mm_or_si128(odd, _mm_srli_si128(odd, 3));
  const __m128i fix = _mm_and_si128(_mm_and_si128(anyOdd, _mm_xor_si128(x, y)), one);
  return _mm_sub_epi8(_mm_avg_epu8(x, y), fix);
}

// Halving in both directions (mode 0 with two whole columns and rows and
// the area exactly 1/4) when every footprint lies inside the ROI and the
// accumulated width. The sums are exact integers whatever the order of the
// additions, and trunc(s x 0.25 + 0.5) is (s + 2) >> 2 (every step exact in
// double), so each destination row is formed directly from its two source
// rows, eight pixels at a time in bytes (HalveTwoPixels), the rest four
// pixels (24 source bytes per row) at a time in 16-bit lanes: the same
// bytes as the accumulation row.
static bool HalveWholeCall(const SuperCall& c, uint8_t* dst, int32_t dstStep, int32_t dstWidth,
                           int32_t dstHeight) {
  if (!SuperIsInsideHalving(c, 0, dstWidth, dstHeight)) return false;
  const __m128i zero = _mm_setzero_si128();
  const __m128i two = _mm_set1_epi16(2);
  // Byte masks of the output: pixel 0 in bytes 0..2, 1 in 3..5, 2 in 6..8,
  // 3 in 9..11.
  const __m128i keep0 = _mm_setr_epi8(-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i keep1 = _mm_slli_si128(keep0, 3);
  const __m128i keep2 = _mm_slli_si128(keep0, 6);
  const __m128i keep3 = _mm_slli_si128(keep0, 9);
  for (int32_t i = 0; i < dstHeight; ++i) {
    const uint8_t* r0 = c.origin + static_cast<intptr_t>(2 * i) * c.srcStep;
    const uint8_t* r1 = r0 + c.srcStep;
    uint8_t* out = dst + static_cast<intptr_t>(i) * dstStep;
    int32_t m = 0;
    // Eight pixels at a time in bytes while the loads (52 bytes from pixel
    // 2m of each row) stay inside the accumulated width and the overlapping
    // stores (through byte 3m + 28) inside the row.
    const int64_t rowBytes = 3 * static_cast<int64_t>(c.accColumns);
    for (; m + 10 <= dstWidth && 6 * static_cast<int64_t>(m) + 52 <= rowBytes; m += 8) {
      const uint8_t* p0 = r0 + 6 * static_cast<intptr_t>(m);
      const uint8_t* p1 = r1 + 6 * static_cast<intptr_t>(m);
      uint8_t* o = out + 3 * static_cast<intptr_t>(m);
      for (int32_t k = 0; k < 4; ++k) {
        const __m128i px = HalveTwoPixels(p0 + 12 * k, p1 + 12 * k);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 6 * k), px);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 6 * k + 3), _mm_srli_si128(px, 6));
      }
    }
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
  return true;
}

// Factor 1.5 in both directions (mode 3, Sx = Sy = 1.5, the area within
// 1e-12 of 4/9) when every footprint lies inside the ROI and the accumulated
// width, in integers straight from pairs of source rows. Destination row
// 2u takes row 3u whole and row 3u + 1 times 0.5, row 2u + 1 takes row 3u + 1
// times 0.5 and row 3u + 2 whole; pixel 2t takes column 3t whole and column
// 3t + 1 times 0.5, pixel 2t + 1 column 3t + 1 times 0.5 and column 3t + 2
// whole (pixel 0 and row 0 too: no sliver reaches the threshold). Every
// float and double the accumulation row and the column sums go through is a
// multiple of 0.25 below 2^10, so each of those operations is exact and the
// pixel sum s is the exact weighted sum, whatever the order: with D = 2 p +
// q per sample (p the whole row's byte, q the half row's), 8s = 4 D + 2 D'
// (D of the whole column, D' of the half one), and 4s = N is a whole number
// of at most 2295 (s is at most 2.25 x 255).
//
// The output trunc(s x area + 0.5) is then that of s = N / 4: with the area
// within 1e-12 of 4/9, s x area + 0.5 computed in double lies within 1e-9
// of the exact (2N + 9) / 18, whose distance from a whole number is at least
// 1/18 (2N + 9 is odd), so the byte is floor((2N + 9) / 18), at most 255
// (no clamp applies). For the odd x = 2N + 9 <= 4599 that is the high half
// of x times 3641: the error x (3641 - 65536/18) / 65536 stays below 0.008,
// and x / 18 is at most 17/18 past a whole number.
static inline uint8_t ThreeHalvesByte(int32_t whole, int32_t half) {
  return static_cast<uint8_t>((4 * whole + 2 * half + 9) / 18);
}

static bool ThreeHalvesWholeCall(const SuperCall& c, int32_t superMode, uint8_t* dst,
                                 int32_t dstStep, int32_t dstWidth, int32_t dstHeight) {
  if (superMode != 3 || c.sx != 1.5 || c.sy != 1.5 || !(fabs(c.area - 4.0 / 9.0) <= 1e-12) ||
      3 * static_cast<int64_t>(dstHeight - 1) / 2 + 1 >= c.srcRows ||
      3 * static_cast<int64_t>(dstWidth - 1) / 2 + 1 >= c.accColumns) {
    return false;
  }
  const __m128i zero = _mm_setzero_si128();
  // Weights of the two sample runs of a pixel pair: samples 9t .. 9t + 5
  // (pixel 2t's whole column, pixel 2t + 1's half one) and 9t + 3 .. 9t + 8;
  // lanes 6 and 7 (other pixels) weigh 0.
  const __m128i weightA = _mm_setr_epi16(4, 4, 4, 2, 2, 2, 0, 0);
  const __m128i weightB = _mm_setr_epi16(2, 2, 2, 4, 4, 4, 0, 0);
  const __m128i nine = _mm_set1_epi16(9);
  const __m128i scale = _mm_set1_epi16(3641);
  // Pairs whose eight-byte loads (samples 9t .. 9t + 10) stay inside the
  // accumulated width.
  const int64_t samples = 3 * static_cast<int64_t>(c.accColumns);
  const int64_t loadPairs = samples < 11 ? 0 : (samples - 11) / 9 + 1;
  const int64_t pairs = dstWidth / 2 < loadPairs ? dstWidth / 2 : loadPairs;
  for (int32_t i = 0; i < dstHeight; ++i) {
    const int64_t u = i / 2;
    const uint8_t* half = c.origin + static_cast<intptr_t>(3 * u + 1) * c.srcStep;
    const uint8_t* whole = (i & 1) == 0 ? half - c.srcStep : half + c.srcStep;
    uint8_t* out = dst + static_cast<intptr_t>(i) * dstStep;
    // Lanes 0..5: 8s of the pair's six samples (up to 4590).
    auto pairSums = [&](int64_t t) {
      const intptr_t o = 9 * static_cast<intptr_t>(t);
      const __m128i pa = _mm_unpacklo_epi8(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(whole + o)), zero);
      const __m128i qa = _mm_unpacklo_epi8(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(half + o)), zero);
      const __m128i pb = _mm_unpacklo_epi8(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(whole + o + 3)), zero);
      const __m128i qb = _mm_unpacklo_epi8(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(half + o + 3)), zero);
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
    for (int32_t m = static_cast<int32_t>(2 * t); m < dstWidth; ++m) {
      // Pixel m's whole and half columns.
      const int32_t first = 3 * (m / 2) + (m & 1);
      const int32_t wholeColumn = (m & 1) == 0 ? first : first + 1;
      const int32_t halfColumn = (m & 1) == 0 ? first + 1 : first;
      for (int32_t ch = 0; ch < 3; ++ch) {
        const int32_t a = 3 * wholeColumn + ch;
        const int32_t b = 3 * halfColumn + ch;
        out[3 * m + ch] = ThreeHalvesByte(2 * whole[a] + half[a], 2 * whole[b] + half[b]);
      }
    }
  }
  return true;
}

struct SuperOps : SuperSingleOps<AddRowsFloat, AddRowScaledFloat, AddRowWeightedFloat> {
  static void AddRowsU32(uint32_t* acc, const uint8_t* row, intptr_t step, int32_t count,
                         int32_t samples) {
    AddRowsInt(acc, row, step, count, samples);
  }
  // a := float(column x weight + a), product and sum in double: channels 0
  // and 1 in one packed double, channel 2 (and the zero lane) in the other.
  static void SumAddColumnWeighted(PixelSum& sum, const float* column, double weight) {
    const __m128d w = _mm_set1_pd(weight);
    const __m128 c = SuperLoadColumn(column);
    const __m128d s01 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(c), w), _mm_cvtps_pd(sum.a));
    const __m128d s23 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(c, c)), w),
                                   _mm_cvtps_pd(_mm_movehl_ps(sum.a, sum.a)));
    sum.a = _mm_movelh_ps(_mm_cvtpd_ps(s01), _mm_cvtpd_ps(s23));
  }
  static void StorePixel(const PixelSum& sum, double area, uint8_t* pixel) {
    const __m128d a = _mm_set1_pd(area);
    const __m128d s23 = _mm_cvtps_pd(_mm_movehl_ps(sum.a, sum.a));
    StoreThree(pixel, OutputBytes(_mm_cvtps_pd(sum.a), s23, a));
  }
  static void HorizontalU32(const SuperCall& c, const uint32_t* acc, uint8_t* dstRow,
                            int32_t dstWidth) {
    HorizontalInt(c, acc, dstRow, dstWidth);
  }
  static void HorizontalFractional(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                   int32_t dstWidth, const SuperColumnStep* steps);
  static bool WholeCall(const SuperCall& c, int32_t superMode, uint8_t* dst, int32_t dstStep,
                        int32_t dstWidth, int32_t dstHeight) {
    if (superMode == 0) return HalveWholeCall(c, dst, dstStep, dstWidth, dstHeight);
    return ThreeHalvesWholeCall(c, superMode, dst, dstStep, dstWidth, dstHeight);
  }
};

// a := float(column x weight + a) for the three channels (lane 3 follows
// along and is never stored), product and sum in double.
static inline __m128 AddWeighted(__m128 a, __m128 column, __m128d weight) {
  const __m128d s01 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(column), weight), _mm_cvtps_pd(a));
  const __m128d s23 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(column, column)), weight),
                                 _mm_cvtps_pd(_mm_movehl_ps(a, a)));
  return _mm_movelh_ps(_mm_cvtpd_ps(s01), _mm_cvtpd_ps(s23));
}

// The float sums of one pixel (lanes 0..2; lane 3 rides along unused) with
// the operations of SuperOps, power-of-two weights in single precision (the
// same floats). Every column it reads lies at least two before the end of
// the accumulated width.
static inline __m128 PixelSums(const float* acc, const SuperColumnStep& st) {
  __m128 a;
  switch (st.kinds & 3) {
    case 1:  // column x 1.0 + 0.0: the column's floats (never -0.0)
      a = _mm_loadu_ps(acc + 3 * static_cast<intptr_t>(st.lead));
      break;
    case 2:
      a = _mm_mul_ps(_mm_loadu_ps(acc + 3 * static_cast<intptr_t>(st.lead)),
                     _mm_set1_ps(st.leadScale));
      break;
    case 3:
      a = AddWeighted(_mm_setzero_ps(), _mm_loadu_ps(acc + 3 * static_cast<intptr_t>(st.lead)),
                      _mm_set1_pd(st.leadWeight));
      break;
    default:
      a = _mm_setzero_ps();
      break;
  }
  const float* col = acc + 3 * static_cast<intptr_t>(st.first);
  for (int32_t q = 0; q < st.count; ++q, col += 3) a = _mm_add_ps(a, _mm_loadu_ps(col));
  const int32_t trailKind = (st.kinds >> 2) & 3;
  if (trailKind != 0) {
    const __m128 column = _mm_loadu_ps(acc + 3 * static_cast<intptr_t>(st.trail));
    if (trailKind == 3) {
      a = AddWeighted(a, column, _mm_set1_pd(st.trailWeight));
    } else {
      a = _mm_add_ps(_mm_mul_ps(column, _mm_set1_ps(st.trailScale)), a);
    }
  }
  return a;
}

// PixelSums of a plain step (kSuperStepPlain: at most one whole column, the
// leading and trailing weights 1.0, a power of two or absent) without
// branches: (lead x leadScale + whole) + trail x trailScale, an absent term
// read from a column the step has, with the scale 0 (or, for the whole
// column, masked to zero). Every column sum is a finite float of at least
// +0.0, so x times 0 is +0.0 and adding +0.0 to such a sum changes nothing:
// the same floats as PixelSums.
static inline __m128 PlainPixelSums(const float* acc, const SuperColumnStep& st) {
  const int32_t base = st.count != 0 ? st.first : (st.lead >= 0 ? st.lead : st.trail);
  const int32_t lead = st.lead >= 0 ? st.lead : base;
  const int32_t trail = st.trail >= 0 ? st.trail : base;
  const __m128 wholeMask = _mm_castsi128_ps(_mm_set1_epi32(-st.count));  // all ones or zero
  __m128 a = _mm_mul_ps(_mm_loadu_ps(acc + 3 * static_cast<intptr_t>(lead)),
                        _mm_set1_ps(st.leadScale));
  a = _mm_add_ps(a, _mm_and_ps(_mm_loadu_ps(acc + 3 * static_cast<intptr_t>(base)), wholeMask));
  return _mm_add_ps(
      _mm_mul_ps(_mm_loadu_ps(acc + 3 * static_cast<intptr_t>(trail)), _mm_set1_ps(st.trailScale)),
      a);
}

// The output conversion of two pixels' sums (lanes 0..2 of a and b) in
// three packed-double registers; the six bytes in the low 48 bits.
static inline uint64_t OutputTwoPixels(__m128 a, __m128 b, __m128d area) {
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d top = _mm_set1_pd(255.0);
  const __m128 mid = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 3, 2));  // a2 a3 b0 b1
  const __m128d s0 = _mm_cvtps_pd(a);                                     // a0 a1
  const __m128d s1 = _mm_cvtps_pd(_mm_shuffle_ps(mid, mid, _MM_SHUFFLE(3, 3, 2, 0)));  // a2 b0
  const __m128d s2 = _mm_cvtps_pd(_mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 2, 1)));      // b1 b2
  // The sums are never negative, so s x area + 0.5 is at least 0.5 and only
  // the upper clamp is needed (values just above 255 would saturate in the
  // packs anyway; the clamp also covers anything beyond the int32 range).
  const __m128d r0 = _mm_min_pd(_mm_add_pd(_mm_mul_pd(s0, area), half), top);
  const __m128d r1 = _mm_min_pd(_mm_add_pd(_mm_mul_pd(s1, area), half), top);
  const __m128d r2 = _mm_min_pd(_mm_add_pd(_mm_mul_pd(s2, area), half), top);
  const __m128i v = _mm_unpacklo_epi64(_mm_cvttpd_epi32(r0), _mm_cvttpd_epi32(r1));
  const __m128i w = _mm_packs_epi32(v, _mm_cvttpd_epi32(r2));
  uint64_t bytes;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&bytes), _mm_packus_epi16(w, w));
  return bytes;
}

// Modes 2 and 3 with the column schedule: pixels whose columns lie inside
// (kSuperStepInside) are worked out here, two at a time where both are; the
// others (and pixel 0) through the shared per-pixel code.
void SuperOps::HorizontalFractional(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                    int32_t dstWidth, const SuperColumnStep* steps) {
  if (steps == nullptr) {
    SuperHorizontalFractional<SuperOps>(c, acc, dstRow, dstWidth, nullptr);
    return;
  }
  SuperFractionalFirstPixel<SuperOps>(c, acc, dstRow);
  const __m128d area = _mm_set1_pd(c.area);
  int32_t m = 1;
  if (c.sx == 1.5) {
    // Footprints of 1.5 columns repeat every two pixels: pixel 2t + 1 is
    // column 3t + 1 times 0.5 plus column 3t + 2, pixel 2t + 2 is column
    // 3t + 3 plus column 3t + 4 times 0.5 (the weights 0.5 and 1.0 exactly,
    // no sliver below the threshold). PlainPixelSums gives the same floats:
    // its absent terms add +0.0 and its weight 1.0 multiplies exactly. Each
    // pair is thus formed from its four columns with fixed weights, while
    // the pair's last column lies inside.
    const __m128 half = _mm_set1_ps(0.5f);
    const float* col = acc + 3;
    while (m + 2 < dstWidth && (steps[m + 1].kinds & kSuperStepInside) != 0) {
      const __m128 odd = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(col), half), _mm_loadu_ps(col + 3));
      const __m128 even =
          _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(col + 9), half), _mm_loadu_ps(col + 6));
      const uint64_t bytes = OutputTwoPixels(odd, even, area);
      memcpy(dstRow + 3 * static_cast<intptr_t>(m), &bytes, 8);  // bytes 6 and 7: written after
      col += 9;
      m += 2;
    }
  }
  // Runs of plain steps two pixels at a time.
  while (m + 2 < dstWidth && (steps[m].kinds & steps[m + 1].kinds & kSuperStepPlain) != 0) {
    const uint64_t bytes =
        OutputTwoPixels(PlainPixelSums(acc, steps[m]), PlainPixelSums(acc, steps[m + 1]), area);
    memcpy(dstRow + 3 * static_cast<intptr_t>(m), &bytes, 8);  // bytes 6 and 7: written after
    m += 2;
  }
  while (m < dstWidth) {
    uint8_t* pixel = dstRow + 3 * static_cast<intptr_t>(m);
    const SuperColumnStep& st = steps[m];
    if ((st.kinds & kSuperStepInside) == 0) {
      SuperFractionalPixel<SuperOps>(c, acc, st, pixel);
      m += 1;
      continue;
    }
    if (m + 1 < dstWidth && (steps[m + 1].kinds & kSuperStepInside) != 0) {
      const uint64_t bytes =
          OutputTwoPixels(PixelSums(acc, st), PixelSums(acc, steps[m + 1]), area);
      if (m + 2 < dstWidth) {
        memcpy(pixel, &bytes, 8);  // bytes 6 and 7 are the next pixel's, written after
      } else {
        memcpy(pixel, &bytes, 6);
      }
      m += 2;
      continue;
    }
    const __m128 a = PixelSums(acc, st);
    const uint32_t bytes = OutputBytes(_mm_cvtps_pd(a), _mm_cvtps_pd(_mm_movehl_ps(a, a)), area);
    if (m + 1 < dstWidth) {
      memcpy(pixel, &bytes, 4);  // the fourth byte is the next pixel's, written after
    } else {
      StoreThree(pixel, bytes);
    }
    m += 1;
  }
}

}  // namespace

int32_t ResizeSuperRows(const uint8_t* srcRoiOrigin, uint8_t* dst, int32_t srcStep, int32_t dstStep,
                        int32_t accColumns, int32_t srcRows, int32_t dstWidth, int32_t dstHeight,
                        double sx, double sy, double area, int32_t superMode) {
  return DriveSuperRows<SuperOps>(srcRoiOrigin, dst, srcStep, dstStep, accColumns, srcRows,
                                  dstWidth, dstHeight, sx, sy, area, superMode);
}

}  // namespace sse2
}  // namespace tzm
