// Super-sampling rows, generic class in AVX2 instructions: the operations of
// super_generic_x86_ops.h (the same operations as the scalar code, several
// samples at once) under the shared row driving, so the generic bytes; rows
// added eight floats or four doubles per operation, and the double running
// sums of a pixel's three channels in one 256-bit register.
#include <immintrin.h>
#include <string.h>

#include "resize/super_rows_driver.h"
#include "resize/super_generic_x86_ops.h"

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

// Halving rows eight destination pixels per step: each 128-bit lane takes
// two destination pixels' twelve bytes of one source row (lanes of the two
// registers per row at source pixels 0, 4 and 2, 6 of the step), a byte
// shuffle puts the two samples of each channel side by side and
// multiply-add by ones gives their sums in 16-bit lanes (lanes 6 and 7
// zero); with the other row's added, (s + 2) >> 2 is the rounded multiply
// high by 2^13 (s at most 1020). The pack and a shuffle leave pixels 0..3 in
// bytes 0..11 of the low lane and pixels 4..7 in those of the high lane,
// stored at 3m and 3m + 12 (bytes 12..15 of each store are overwritten by
// the next store or step). Loads reach 52 bytes from pixel 2m of each row,
// stores through byte 3m + 28: the steps of SuperX86HalveSteps.
static inline __m256i HalveLanes(const uint8_t* p, intptr_t lo, intptr_t hi, __m256i pairs) {
  const __m256i bytes = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + lo))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + hi)), 1);
  return _mm256_maddubs_epi16(_mm256_shuffle_epi8(bytes, pairs), _mm256_set1_epi8(1));
}

void HalveRow(const uint8_t* r0, const uint8_t* r1, uint8_t* out, int64_t rowBytes,
              int32_t dstWidth) {
  const __m256i pairs =
      _mm256_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1, 0, 3, 1, 4, 2, 5, 6,
                       9, 7, 10, 8, 11, -1, -1, -1, -1);
  const __m256i compact =
      _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1, 0, 1, 2, 3, 4, 5,
                       8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
  const __m256i quarter = _mm256_set1_epi16(1 << 13);
  const int32_t steps = SuperX86HalveSteps(rowBytes, dstWidth);
  const uint8_t* p0 = r0;
  const uint8_t* p1 = r1;
  uint8_t* o = out;
  for (int32_t k = 0; k < steps; ++k, p0 += 48, p1 += 48, o += 24) {
    // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7 of the step.
    const __m256i a =
        _mm256_add_epi16(HalveLanes(p0, 0, 24, pairs), HalveLanes(p1, 0, 24, pairs));
    const __m256i b =
        _mm256_add_epi16(HalveLanes(p0, 12, 36, pairs), HalveLanes(p1, 12, 36, pairs));
    const __m256i px = _mm256_shuffle_epi8(
        _mm256_packus_epi16(_mm256_mulhrs_epi16(a, quarter), _mm256_mulhrs_epi16(b, quarter)),
        compact);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(px));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm256_extracti128_si256(px, 1));
  }
  SuperX86HalveRowTail(r0, r1, out, 8 * steps, dstWidth);
}

// SuperX86HalveWholeCall with HalveRow.
bool HalveWholeCall(const SuperCall& c) {
  if (!SuperIsInsideHalving(c)) return false;
  const int64_t rowBytes = 3 * static_cast<int64_t>(c.accColumns);
  const int32_t dstWidth = c.dstWidth;
  for (int32_t i = 0; i < c.dstHeight; ++i) {
    const uint8_t* r0 = c.origin + static_cast<intptr_t>(2 * i) * c.srcStep;
    HalveRow(r0, r0 + c.srcStep, c.dst + static_cast<intptr_t>(i) * c.dstStep, rowBytes,
             dstWidth);
  }
  return true;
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
  static bool WholeCall(const SuperCall& c) {
    return c.mode == SuperModeWhole ? HalveWholeCall(c) : SuperX86ThreeHalvesWholeCall(c);
  }
};
static_assert(SuperOpsComplete<SuperOps>(), "incomplete super-sampling operations");

}  // namespace

__attribute__((force_align_arg_pointer)) Status ResizeSuperRows(const SuperRowsArgs& args) {
  return DriveSuperRows<SuperOps>(args);
}

}  // namespace generic_avx2
}  // namespace tzm
