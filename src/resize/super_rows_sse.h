// The single-precision pieces shared by the SSE and SSE2 super-sampling rows:
// the three channel sums of one pixel in the low lanes of an SSE register,
// rounded to float after every addition.
//
// Internal linkage: each including file gets its own copy, built with its flags.
#ifndef TZM_RESIZE_SUPER_ROWS_SSE_H
#define TZM_RESIZE_SUPER_ROWS_SSE_H

#include <stdint.h>
#include <xmmintrin.h>

namespace tzm {

// The three floats of one accumulator column in lanes 0..2, lane 3 zero;
// reads exactly three floats.
static inline __m128 SuperLoadColumn(const float* p) {
  const __m128 lo = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
  return _mm_movelh_ps(lo, _mm_load_ss(p + 2));
}

struct SuperFloatSum {
  __m128 a;
};

static inline void SuperFloatSumZero(SuperFloatSum& sum) { sum.a = _mm_setzero_ps(); }

// a := float(a + column), each channel.
static inline void SuperFloatSumAddColumn(SuperFloatSum& sum, const float* column) {
  sum.a = _mm_add_ps(sum.a, SuperLoadColumn(column));
}

static inline void SuperFloatSumStore(const SuperFloatSum& sum, float* out) {
  float lanes[4];
  _mm_storeu_ps(lanes, sum.a);
  out[0] = lanes[0];
  out[1] = lanes[1];
  out[2] = lanes[2];
}

}  // namespace tzm

#endif  // TZM_RESIZE_SUPER_ROWS_SSE_H
