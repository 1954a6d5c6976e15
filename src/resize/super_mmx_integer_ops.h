// The integer super-sampling operations of the MMX and SSE classes
// (SuperMmxIntegerOps): mode-0 whole-row sums with MMX 32-bit additions,
// eight samples at a time, and halving in both directions straight from
// pairs of source rows. The sums equal the scalar ones exactly.
//
// Internal linkage: each including file gets its own copy, built with its flags.
#ifndef TZM_RESIZE_SUPER_MMX_INTEGER_OPS_H
#define TZM_RESIZE_SUPER_MMX_INTEGER_OPS_H

#include <mmintrin.h>
#include <stdint.h>
#include <string.h>

#include "mmx/m64.h"
#include "resize/resize.h"
#include "resize/super_scalar_ops.h"
#include "resize/super_schedule.h"

namespace tzm {

// acc[j] += row[j] for `count` rows `step` bytes apart. acc is 32-byte
// aligned (a scratch block). Ends with _mm_empty(): the caller's floating
// point may be x87.
static TZM_MMX_OUT_OF_LINE void SuperAddRowsU32Mmx(uint32_t* acc, const uint8_t* row, intptr_t step,
                                                   int32_t count, int32_t samples) {
  const __m64 zero = _mm_setzero_si64();
  for (int32_t r = 0; r < count; ++r, row += step) {
    int32_t j = 0;
    for (; j + 8 <= samples; j += 8) {
      __m64 bytes;
      memcpy(&bytes, row + j, 8);
      const __m64 lo = _mm_unpacklo_pi8(bytes, zero);  // samples 0..3 as 16 bits
      const __m64 hi = _mm_unpackhi_pi8(bytes, zero);  // samples 4..7
      __m64* a = reinterpret_cast<__m64*>(acc + j);
      a[0] = _mm_add_pi32(a[0], _mm_unpacklo_pi16(lo, zero));
      a[1] = _mm_add_pi32(a[1], _mm_unpackhi_pi16(lo, zero));
      a[2] = _mm_add_pi32(a[2], _mm_unpacklo_pi16(hi, zero));
      a[3] = _mm_add_pi32(a[3], _mm_unpackhi_pi16(hi, zero));
    }
    for (; j < samples; ++j) acc[j] += row[j];
  }
  _mm_empty();
}

// Halving in both directions with exact integer sums: each destination
// sample is (a + b + c + d + 2) >> 2 of its 2 x 2 source samples, which is
// trunc(s x 0.25 + 0.5) exactly. Two destination pixels (12 source bytes of
// each of the two rows) per step in MMX registers, the last odd pixel in
// scalar code. The caller guarantees that every footprint lies inside the
// source rows. Ends with _mm_empty().
static TZM_MMX_OUT_OF_LINE void SuperHalveMmx(const uint8_t* origin, intptr_t srcStep, uint8_t* dst,
                                              int32_t dstStep, int32_t dstWidth,
                                              int32_t dstHeight) {
  const __m64 zero = _mm_setzero_si64();
  const __m64 two = _mm_set1_pi16(2);
  const __m64 keep012 = _mm_cvtsi32_si64(0x00FFFFFF);                 // bytes 0..2
  const __m64 keep34 = _mm_slli_si64(_mm_cvtsi32_si64(0xFFFF), 24);   // bytes 3..4
  const __m64 keep5 = _mm_slli_si64(_mm_cvtsi32_si64(0xFF), 40);      // byte 5
  for (int32_t i = 0; i < dstHeight; ++i) {
    const uint8_t* r0 = origin + static_cast<intptr_t>(2 * i) * srcStep;
    const uint8_t* r1 = r0 + srcStep;
    uint8_t* out = dst + static_cast<intptr_t>(i) * dstStep;
    int32_t m = 0;
    for (; m + 2 <= dstWidth; m += 2) {
      const uint8_t* p0 = r0 + 6 * static_cast<intptr_t>(m);
      const uint8_t* p1 = r1 + 6 * static_cast<intptr_t>(m);
      __m64 a, b;
      int32_t ta, tb;
      memcpy(&a, p0, 8);
      memcpy(&ta, p0 + 8, 4);
      memcpy(&b, p1, 8);
      memcpy(&tb, p1 + 8, 4);
      // Column sums of samples 0..3, 4..7, 8..11.
      const __m64 v0 = _mm_add_pi16(_mm_unpacklo_pi8(a, zero), _mm_unpacklo_pi8(b, zero));
      const __m64 v1 = _mm_add_pi16(_mm_unpackhi_pi8(a, zero), _mm_unpackhi_pi8(b, zero));
      const __m64 v2 = _mm_add_pi16(_mm_unpacklo_pi8(_mm_cvtsi32_si64(ta), zero),
                                    _mm_unpacklo_pi8(_mm_cvtsi32_si64(tb), zero));
      // w[k] = v[k] + v[k + 3]: the pair sums at samples 0..2 and 6..8.
      const __m64 w0 = _mm_add_pi16(v0, _mm_or_si64(_mm_srli_si64(v0, 48), _mm_slli_si64(v1, 16)));
      const __m64 w1 = _mm_add_pi16(v1, _mm_or_si64(_mm_srli_si64(v1, 48), _mm_slli_si64(v2, 16)));
      const __m64 w2 = _mm_add_pi16(v2, _mm_srli_si64(v2, 48));
      const __m64 q01 = _mm_packs_pu16(_mm_srli_pi16(_mm_add_pi16(w0, two), 2),
                                       _mm_srli_pi16(_mm_add_pi16(w1, two), 2));
      const __m64 q2 = _mm_srli_pi16(_mm_add_pi16(w2, two), 2);
      // Bytes 0..2 and 6..7 of q01, then sample 8 (lane 0 of q2).
      const __m64 px = _mm_or_si64(
          _mm_or_si64(_mm_and_si64(q01, keep012), _mm_and_si64(_mm_srli_si64(q01, 24), keep34)),
          _mm_and_si64(_mm_slli_si64(q2, 40), keep5));
      uint8_t* o = out + 3 * static_cast<intptr_t>(m);
      const int32_t low = _mm_cvtsi64_si32(px);
      const int32_t high = _mm_cvtsi64_si32(_mm_srli_si64(px, 32));
      memcpy(o, &low, 4);
      o[4] = static_cast<uint8_t>(high);
      o[5] = static_cast<uint8_t>(high >> 8);
    }
    SuperHalvePixelsScalar(r0, r1, out, m, dstWidth);
  }
  _mm_empty();
}

// The mode-0 operations of the MMX and SSE classes' operations, over the
// operations of their floating-point arithmetic: row sums with MMX
// additions, and halvings in both directions formed directly.
template <class FloatOps>
struct SuperMmxIntegerOps : FloatOps {
  static void AddRowsU32(uint32_t* acc, const uint8_t* row, intptr_t step, int32_t count,
                         int32_t samples) {
    SuperAddRowsU32Mmx(acc, row, step, count, samples);
  }
  static bool WholeCall(const SuperCall& c) {
    if (!SuperIsInsideHalving(c)) return false;
    SuperHalveMmx(c.origin, c.srcStep, c.dst, c.dstStep, c.dstWidth, c.dstHeight);
    return true;
  }
};

}  // namespace tzm

#endif  // TZM_RESIZE_SUPER_MMX_INTEGER_OPS_H
