// Mode-0 whole-row sums with MMX 32-bit additions, eight samples at a time;
// used by the MMX and SSE classes. The sums equal the scalar ones exactly.
//
// Internal linkage: each including file gets its own copy, built with its flags.
#ifndef TZM_RESIZE_SUPER_ROWS_MMX_H
#define TZM_RESIZE_SUPER_ROWS_MMX_H

#include <mmintrin.h>
#include <stdint.h>
#include <string.h>

// MMX code is kept out of line: the compiler does not know that the MMX
// registers alias the x87 stack, so no x87 value of a caller may be live
// while MMX instructions run. A call boundary guarantees that.
#if defined(__GNUC__)
#define TZM_MMX_OUT_OF_LINE __attribute__((noinline))
#else
#define TZM_MMX_OUT_OF_LINE
#endif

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

}  // namespace tzm

#endif  // TZM_RESIZE_SUPER_ROWS_MMX_H
