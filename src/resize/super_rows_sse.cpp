// Super-sampling rows, SSE class. Whole rows are added to the float
// accumulators with single-precision SSE additions of the converted samples
// (the same floats as the generic exact sums); a pixel's running sums are
// floats rounded after every addition, so modes 1 to 3 may differ from the
// generic class by one in a byte. Weighted rows and columns are formed in
// double, as in every class. Mode 0 is integer throughout (MMX row sums) and
// equals the generic class.
#include <string.h>
#include <xmmintrin.h>

#include "resize/super_mmx_integer_ops.h"
#include "resize/super_rows_driver.h"
#include "resize/super_scalar_ops.h"
#include "resize/super_single_ops.h"

namespace tzm {
namespace sse {
namespace {

// acc[j] := acc[j] + float(row[j]) for `count` rows; acc is 16-byte aligned.
// The conversions go through MMX registers, hence out of line.
TZM_MMX_OUT_OF_LINE void AddRowsFloat(float* acc, const uint8_t* row, intptr_t step, int32_t count,
                                      int32_t samples) {
  for (int32_t r = 0; r < count; ++r, row += step) {
    int32_t j = 0;
    for (; j + 8 <= samples; j += 8) {
      __m64 bytes;
      memcpy(&bytes, row + j, 8);
      const __m128 lo = _mm_cvtpu8_ps(bytes);                     // samples 0..3
      const __m128 hi = _mm_cvtpu8_ps(_mm_srli_si64(bytes, 32));  // samples 4..7
      _mm_store_ps(acc + j, _mm_add_ps(_mm_load_ps(acc + j), lo));
      _mm_store_ps(acc + j + 4, _mm_add_ps(_mm_load_ps(acc + j + 4), hi));
    }
    if (j + 4 <= samples) {
      int32_t word;
      memcpy(&word, row + j, 4);
      const __m128 f = _mm_cvtpu8_ps(_mm_cvtsi32_si64(word));
      _mm_store_ps(acc + j, _mm_add_ps(_mm_load_ps(acc + j), f));
      j += 4;
    }
    for (; j < samples; ++j) {
      const __m128 f = _mm_cvtsi32_ss(_mm_setzero_ps(), row[j]);
      _mm_store_ss(acc + j, _mm_add_ss(_mm_load_ss(acc + j), f));
    }
  }
  _mm_empty();  // the conversions used MMX registers
}

// acc[j] := float(row[j]) x scale + acc[j] for a power-of-two scale (the
// same floats as the double-precision weighted addition, see
// SuperPowerOfTwoScale).
TZM_MMX_OUT_OF_LINE void AddRowScaledFloat(float* acc, const uint8_t* row, float scale,
                                           int32_t samples) {
  const __m128 w = _mm_set1_ps(scale);
  int32_t j = 0;
  for (; j + 8 <= samples; j += 8) {
    __m64 bytes;
    memcpy(&bytes, row + j, 8);
    const __m128 lo = _mm_cvtpu8_ps(bytes);
    const __m128 hi = _mm_cvtpu8_ps(_mm_srli_si64(bytes, 32));
    _mm_store_ps(acc + j, _mm_add_ps(_mm_mul_ps(lo, w), _mm_load_ps(acc + j)));
    _mm_store_ps(acc + j + 4, _mm_add_ps(_mm_mul_ps(hi, w), _mm_load_ps(acc + j + 4)));
  }
  for (; j < samples; ++j) {
    const __m128 f = _mm_cvtsi32_ss(_mm_setzero_ps(), row[j]);
    _mm_store_ss(acc + j, _mm_add_ss(_mm_mul_ss(f, w), _mm_load_ss(acc + j)));
  }
  _mm_empty();  // the conversions used MMX registers
}

struct SuperOps
    : SuperMmxIntegerOps<SuperSingleOps<SuperOps, AddRowsFloat, AddRowScaledFloat,
                                        SuperAddRowWeightedF32Scalar>> {
  // a := float(column x weight + a), product and sum in double, per channel.
  static __m128 InsideAddColumnWeighted(__m128 a, const float* column, double weight) {
    const float a0 = _mm_cvtss_f32(a);
    const float a1 = _mm_cvtss_f32(_mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 1, 1, 1)));
    const float a2 = _mm_cvtss_f32(_mm_movehl_ps(a, a));
    const double p0 = static_cast<double>(column[0]) * weight;
    const double p1 = static_cast<double>(column[1]) * weight;
    const double p2 = static_cast<double>(column[2]) * weight;
    return _mm_setr_ps(static_cast<float>(p0 + static_cast<double>(a0)),
                       static_cast<float>(p1 + static_cast<double>(a1)),
                       static_cast<float>(p2 + static_cast<double>(a2)), 0.0f);
  }
  static void SumAddColumnWeighted(PixelSum& sum, const float* column, double weight) {
    sum.a = InsideAddColumnWeighted(sum.a, column, weight);
  }
  static void HorizontalFractional(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                   int32_t dstWidth, const SuperColumnStep* steps);
};
static_assert(SuperOpsComplete<SuperOps>(), "incomplete super-sampling operations");

// Modes 2 and 3 with the column schedule: pixels whose columns lie inside
// through SuperSinglePixelSums; the others through the shared per-pixel code.
void SuperOps::HorizontalFractional(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                    int32_t dstWidth, const SuperColumnStep* steps) {
  if (steps == nullptr) {
    SuperHorizontalFractional<SuperOps>(c, acc, dstRow, dstWidth, nullptr);
    return;
  }
  SuperFractionalFirstPixel<SuperOps>(c, acc, dstRow);
  for (int32_t m = 1; m < dstWidth; ++m) {
    const SuperColumnStep& st = steps[m];
    uint8_t* pixel = dstRow + 3 * static_cast<intptr_t>(m);
    if (!st.inside) {
      SuperFractionalPixel<SuperOps>(c, acc, st, pixel);
      continue;
    }
    PixelSum sum;
    sum.a = SuperSinglePixelSums<SuperOps>(acc, st);
    StorePixel(sum, c.area, pixel);
  }
}

}  // namespace

Status ResizeSuperRows(const SuperRowsArgs& args) { return DriveSuperRows<SuperOps>(args); }

}  // namespace sse
}  // namespace tzm
