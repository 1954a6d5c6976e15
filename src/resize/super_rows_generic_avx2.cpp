// Super-sampling rows, generic class in AVX2 instructions: the row kernels of
// super_rows_generic_x86.h (the same operations as the scalar code, several
// samples at once) under the shared row driving, so the generic bytes; rows
// added eight floats or four doubles per operation, and the double running
// sums of a pixel's three channels in one 256-bit register.
#include <immintrin.h>
#include <string.h>

#include "resize/super_rows_driver.h"
#include "resize/super_rows_generic_x86.h"

namespace tzm {
namespace generic_avx2 {

namespace {

// One pixel of modes 2 and 3 whose columns lie at least two before the end
// of the accumulated width (four-float loads): the three channels' double
// running sums in lanes 0..2 (lane 3 follows along unused), the scalar
// code's operations in its order, each sum rounded to float once, then the
// output conversion of SuperOutputByte. The bytes in the low 32 bits.
static inline uint32_t PixelBytes(const float* acc, const SuperColumnStep& st, double area) {
  __m256d s = _mm256_setzero_pd();
  if (st.lead >= 0) {
    const __m256d column = _mm256_cvtps_pd(_mm_loadu_ps(acc + 3 * static_cast<intptr_t>(st.lead)));
    s = _mm256_add_pd(s, _mm256_mul_pd(column, _mm256_set1_pd(st.leadWeight)));
  }
  const float* col = acc + 3 * static_cast<intptr_t>(st.first);
  for (int32_t q = 0; q < st.count; ++q, col += 3) {
    s = _mm256_add_pd(s, _mm256_cvtps_pd(_mm_loadu_ps(col)));
  }
  if (st.trail >= 0) {
    const __m256d column =
        _mm256_cvtps_pd(_mm_loadu_ps(acc + 3 * static_cast<intptr_t>(st.trail)));
    s = _mm256_add_pd(s, _mm256_mul_pd(column, _mm256_set1_pd(st.trailWeight)));
  }
  const __m256d f = _mm256_cvtps_pd(_mm256_cvtpd_ps(s));
  const __m256d r = _mm256_max_pd(
      _mm256_min_pd(_mm256_add_pd(_mm256_mul_pd(f, _mm256_set1_pd(area)), _mm256_set1_pd(0.5)),
                    _mm256_set1_pd(255.0)),
      _mm256_setzero_pd());
  const __m128i v = _mm256_cvttpd_epi32(r);
  const __m128i w = _mm_packs_epi32(v, v);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}

// acc[j] := float(acc[j] + row[j]) for `count` rows, as single-precision
// sums (the double sum of a float and a byte is exact), eight per addition.
void AddRowsFloat(float* acc, const uint8_t* row, intptr_t step, int32_t count, int32_t samples) {
  for (int32_t r = 0; r < count; ++r, row += step) {
    int32_t j = 0;
    for (; j + 8 <= samples; j += 8) {
      const __m256 f = _mm256_cvtepi32_ps(
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + j))));
      _mm256_storeu_ps(acc + j, _mm256_add_ps(_mm256_loadu_ps(acc + j), f));
    }
    SuperAddRowsF32Scalar(acc + j, row + j, step, 1, samples - j);
  }
}

// acc := float(p x weight + acc): a power-of-two weight in single precision
// (the same floats, see SuperPowerOfTwoScale), eight samples per operation;
// any other with the product and the sum in double, four per operation.
void AddRowWeightedFloat(float* acc, const uint8_t* row, double weight, int32_t samples) {
  const float scale = SuperPowerOfTwoScale(weight);
  int32_t j = 0;
  if (scale != 0.0f) {
    const __m256 w = _mm256_set1_ps(scale);
    for (; j + 8 <= samples; j += 8) {
      const __m256 f = _mm256_cvtepi32_ps(
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + j))));
      _mm256_storeu_ps(acc + j, _mm256_add_ps(_mm256_mul_ps(f, w), _mm256_loadu_ps(acc + j)));
    }
  } else {
    const __m256d w = _mm256_set1_pd(weight);
    for (; j + 4 <= samples; j += 4) {
      int32_t word;
      memcpy(&word, row + j, 4);
      const __m256d p = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
      const __m256d a = _mm256_cvtps_pd(_mm_loadu_ps(acc + j));
      _mm_storeu_ps(acc + j, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(p, w), a)));
    }
  }
  SuperAddRowWeightedF32Scalar(acc + j, row + j, weight, samples - j);
}

struct SuperOps : SuperGenericSse2Ops {
  static void AddRowsF32(float* acc, const uint8_t* row, intptr_t step, int32_t count,
                         int32_t samples) {
    AddRowsFloat(acc, row, step, count, samples);
  }
  static void AddRowWeightedF32(float* acc, const uint8_t* row, double weight, int32_t samples) {
    AddRowWeightedFloat(acc, row, weight, samples);
  }
  static void HorizontalFractional(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                   int32_t dstWidth, const SuperColumnStep* steps) {
    GenericHorizontalFractionalWith(c, acc, dstRow, dstWidth, steps, PixelBytes);
  }
};

}  // namespace

__attribute__((force_align_arg_pointer)) int32_t ResizeSuperRows(
    const uint8_t* srcRoiOrigin, uint8_t* dst, int32_t srcStep, int32_t dstStep,
    int32_t accColumns, int32_t srcRows, int32_t dstWidth, int32_t dstHeight, double sx, double sy,
    double area, int32_t superMode) {
  return DriveSuperRows<SuperOps>(srcRoiOrigin, dst, srcStep, dstStep, accColumns, srcRows,
                                  dstWidth, dstHeight, sx, sy, area, superMode);
}

}  // namespace generic_avx2
}  // namespace tzm
