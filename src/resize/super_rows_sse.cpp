// Super-sampling rows, SSE class. Whole rows are added to the float
// accumulators with single-precision SSE additions of the converted samples
// (the same floats as the generic exact sums); a pixel's running sums are
// floats rounded after every addition, so modes 1 to 3 may differ from the
// generic class by one in a byte. Weighted rows and columns are formed in
// double, as in every class. Mode 0 is integer throughout (MMX row sums) and
// equals the generic class.
#include "resize/super_rows_sse.h"

#include <string.h>
#include <xmmintrin.h>

#include "resize/super_rows_driver.h"
#include "resize/super_rows_mmx.h"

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

struct SuperOps {
  static void AddRowsU32(uint32_t* acc, const uint8_t* row, intptr_t step, int32_t count,
                         int32_t samples) {
    SuperAddRowsU32Mmx(acc, row, step, count, samples);
  }
  static void AddRowsF32(float* acc, const uint8_t* row, intptr_t step, int32_t count,
                         int32_t samples) {
    AddRowsFloat(acc, row, step, count, samples);
  }
  static void AddRowWeightedF32(float* acc, const uint8_t* row, double weight, int32_t samples) {
    SuperAddRowWeightedF32Scalar(acc, row, weight, samples);
  }

  using PixelSum = SuperFloatSum;
  static void SumZero(PixelSum& sum) { SuperFloatSumZero(sum); }
  static void SumAddColumn(PixelSum& sum, const float* column) {
    SuperFloatSumAddColumn(sum, column);
  }
  // a := float(column x weight + a), product and sum in double, per channel.
  static void SumAddColumnWeighted(PixelSum& sum, const float* column, double weight) {
    const float a0 = _mm_cvtss_f32(sum.a);
    const float a1 = _mm_cvtss_f32(_mm_shuffle_ps(sum.a, sum.a, _MM_SHUFFLE(1, 1, 1, 1)));
    const float a2 = _mm_cvtss_f32(_mm_movehl_ps(sum.a, sum.a));
    const double p0 = static_cast<double>(column[0]) * weight;
    const double p1 = static_cast<double>(column[1]) * weight;
    const double p2 = static_cast<double>(column[2]) * weight;
    sum.a = _mm_setr_ps(static_cast<float>(p0 + static_cast<double>(a0)),
                        static_cast<float>(p1 + static_cast<double>(a1)),
                        static_cast<float>(p2 + static_cast<double>(a2)), 0.0f);
  }
  static void SumStore(const PixelSum& sum, float* out) { SuperFloatSumStore(sum, out); }
  static void StorePixel(const PixelSum& sum, double area, uint8_t* pixel) {
    SuperStorePixelScalar<SuperOps>(sum, area, pixel);
  }
  static void HorizontalU32(const SuperCall& c, const uint32_t* acc, uint8_t* dstRow,
                            int32_t dstWidth) {
    SuperHorizontalU32(c, acc, dstRow, 0, dstWidth);
  }
  static void HorizontalFractional(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                   int32_t dstWidth, const SuperColumnStep* steps) {
    SuperHorizontalFractional<SuperOps>(c, acc, dstRow, dstWidth, steps);
  }
  static bool WholeCall(const SuperCall& c, int32_t superMode, uint8_t* dst, int32_t dstStep,
                        int32_t dstWidth, int32_t dstHeight) {
    if (!SuperIsInsideHalving(c, superMode, dstWidth, dstHeight)) return false;
    SuperHalveMmx(c.origin, c.srcStep, dst, dstStep, dstWidth, dstHeight);
    return true;
  }
};

}  // namespace

int32_t ResizeSuperRows(const uint8_t* srcRoiOrigin, uint8_t* dst, int32_t srcStep, int32_t dstStep,
                        int32_t accColumns, int32_t srcRows, int32_t dstWidth, int32_t dstHeight,
                        double sx, double sy, double area, int32_t nChannels, int32_t superMode) {
  (void)nChannels;  // always three interleaved channels
  return DriveSuperRows<SuperOps>(srcRoiOrigin, dst, srcStep, dstStep, accColumns, srcRows,
                                  dstWidth, dstHeight, sx, sy, area, superMode);
}

}  // namespace sse
}  // namespace tzm
