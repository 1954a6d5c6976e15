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
#include "resize/super_schedule.h"
#include "resize/super_single_ops.h"
#include "resize/super_x86_row_kernels.h"
#include "resize/super_x86_whole_calls.h"

namespace tzm {
namespace sse2 {
namespace {

// a := float(column x weight + a) for the three channels (lane 3 follows
// along and is never stored), product and sum in double.
static inline __m128 AddWeighted(__m128 a, __m128 column, __m128d weight) {
  const __m128d s01 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(column), weight), _mm_cvtps_pd(a));
  const __m128d s23 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(column, column)), weight),
                                 _mm_cvtps_pd(_mm_movehl_ps(a, a)));
  return _mm_movelh_ps(_mm_cvtpd_ps(s01), _mm_cvtpd_ps(s23));
}

// The row kernels, the mode-0 horizontal pass, halving and factor 1.5 are
// those of super_x86_row_kernels.h and super_x86_whole_calls.h (the generic
// class's in mode 0; the row kernels give the SSE class's single-precision
// sums).
struct SuperOps : SuperSingleOps<SuperOps, SuperX86AddRowsFloat, SuperX86AddRowScaledFloat,
                                 SuperX86AddRowWeightedDouble> {
  static void AddRowsU32(uint32_t* acc, const uint8_t* row, intptr_t step, int32_t count,
                         int32_t samples) {
    SuperX86AddRowsInt(acc, row, step, count, samples);
  }
  // a := float(column x weight + a), product and sum in double: channels 0
  // and 1 in one packed double, channel 2 (and the zero lane) in the other.
  static void SumAddColumnWeighted(PixelSum& sum, const float* column, double weight) {
    sum.a = AddWeighted(sum.a, SuperLoadColumn(column), _mm_set1_pd(weight));
  }
  // The same for a column that lies inside, read as four floats.
  static __m128 InsideAddColumnWeighted(__m128 a, const float* column, double weight) {
    return AddWeighted(a, _mm_loadu_ps(column), _mm_set1_pd(weight));
  }
  static void StorePixel(const PixelSum& sum, double area, uint8_t* pixel) {
    const __m128d a = _mm_set1_pd(area);
    const __m128d s23 = _mm_cvtps_pd(_mm_movehl_ps(sum.a, sum.a));
    SuperX86StoreThree(pixel, SuperX86OutputBytes(_mm_cvtps_pd(sum.a), s23, a));
  }
  static void HorizontalU32(const SuperCall& c, const uint32_t* acc, uint8_t* dstRow,
                            int32_t dstWidth) {
    SuperX86HorizontalInt(c, acc, dstRow, dstWidth);
  }
  static void HorizontalFractional(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                   int32_t dstWidth, const SuperColumnStep* steps);
  static bool WholeCall(const SuperCall& c) { return SuperX86WholeCall(c); }
};
static_assert(SuperOpsComplete<SuperOps>(), "incomplete super-sampling operations");

// SuperSinglePixelSums of a plain step (at most one whole column, the
// leading and trailing weights 1.0, a power of two or absent) without
// branches: (lead x leadScale + whole) + trail x trailScale, an absent term
// read from a column the step has, with the scale 0 (or, for the whole
// column, masked to zero). Every column sum is a finite float of at least
// +0.0, so x times 0 is +0.0 and adding +0.0 to such a sum changes nothing:
// the same floats as SuperSinglePixelSums.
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
// are worked out here, two at a time where both are; the others (and pixel
// 0) through the shared per-pixel code.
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
    while (m + 2 < dstWidth && steps[m + 1].inside) {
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
  while (m + 2 < dstWidth && steps[m].plain && steps[m + 1].plain) {
    const uint64_t bytes =
        OutputTwoPixels(PlainPixelSums(acc, steps[m]), PlainPixelSums(acc, steps[m + 1]), area);
    memcpy(dstRow + 3 * static_cast<intptr_t>(m), &bytes, 8);  // bytes 6 and 7: written after
    m += 2;
  }
  while (m < dstWidth) {
    uint8_t* pixel = dstRow + 3 * static_cast<intptr_t>(m);
    const SuperColumnStep& st = steps[m];
    if (!st.inside) {
      SuperFractionalPixel<SuperOps>(c, acc, st, pixel);
      m += 1;
      continue;
    }
    if (m + 1 < dstWidth && steps[m + 1].inside) {
      const uint64_t bytes =
          OutputTwoPixels(SuperSinglePixelSums<SuperOps>(acc, st),
                          SuperSinglePixelSums<SuperOps>(acc, steps[m + 1]), area);
      if (m + 2 < dstWidth) {
        memcpy(pixel, &bytes, 8);  // bytes 6 and 7 are the next pixel's, written after
      } else {
        memcpy(pixel, &bytes, 6);
      }
      m += 2;
      continue;
    }
    const __m128 a = SuperSinglePixelSums<SuperOps>(acc, st);
    const uint32_t bytes =
        SuperX86OutputBytes(_mm_cvtps_pd(a), _mm_cvtps_pd(_mm_movehl_ps(a, a)), area);
    if (m + 1 < dstWidth) {
      memcpy(pixel, &bytes, 4);  // the fourth byte is the next pixel's, written after
    } else {
      SuperX86StoreThree(pixel, bytes);
    }
    m += 1;
  }
}

}  // namespace

Status ResizeSuperRows(const SuperRowsArgs& args) { return DriveSuperRows<SuperOps>(args); }

}  // namespace sse2
}  // namespace tzm
