// Inverse 8x8 DCT, generic class in SSE2 instructions: the scalar kernels of
// dct_inv_generic.cpp in four 32-bit lanes (dct_generic_sse2.h), each pass
// twice. The column pass runs on the coefficient rows, one lane per column;
// its results keep their low 16 bits, as the scalar pass stores them, and are
// transposed for the row pass, one lane per row, whose results are
// transposed back. The same bytes as the scalar schedule.
#include <emmintrin.h>
#include <stdint.h>

#include "dct/dct.h"
#include "dct/dct_generic_sse2.h"

namespace tzm {
namespace generic_sse2 {

// Reads the whole block before writing, so src and dst may coincide. The
// entry realigns the stack: a 32-bit caller guarantees only 4 bytes.
__attribute__((force_align_arg_pointer)) void Dct8x8InvCore(const int16_t* src, int16_t* dst) {
  Block128 a, b;
  LoadBlock128(src, &a);
  Pass128<GenericInvKernelV<Lanes128, false>>(a, &b);
  for (__m128i& r : b.r) r = Low16(r);
  Transpose8x8(b, &a);  // row v of a: coefficient v of every intermediate row
  Pass128<GenericInvKernelV<Lanes128, true>>(a, &b);
  Transpose8x8(b, &a);  // row y of a: row y of the samples
  StoreBlock128(a, dst);
}

}  // namespace generic_sse2
}  // namespace tzm
