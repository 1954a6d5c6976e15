// Forward 8x8 DCT, generic class in SSE2 instructions: the scalar kernels of
// dct_fwd_generic.cpp in four 32-bit lanes (dct_generic_sse2.h), each pass
// twice. The row pass runs on the transposed block, one lane per row; its
// results keep their low 16 bits, as the scalar pass stores them, and are
// transposed back for the column pass, one lane per column. The same bytes
// as the scalar schedule.
#include <emmintrin.h>
#include <stdint.h>

#include "dct/dct.h"
#include "dct/dct_generic_sse2.h"

namespace tzm {
namespace generic_sse2 {

// Reads the whole block before writing, so src and dst may coincide. The
// entry realigns the stack: a 32-bit caller guarantees only 4 bytes.
__attribute__((force_align_arg_pointer)) void Dct8x8FwdCore(const int16_t* src, int16_t* dst) {
  Block128 a, b;
  LoadBlock128(src, &a);
  Transpose8x8(a, &b);  // row x of b: sample x of every row
  Pass128<GenericFwdKernelV<Lanes128, false>>(b, &a);
  for (__m128i& r : a.r) r = Low16(r);
  Transpose8x8(a, &b);  // row y of b: row y of the intermediate
  Pass128<GenericFwdKernelV<Lanes128, true>>(b, &a);
  StoreBlock128(a, dst);
}

}  // namespace generic_sse2
}  // namespace tzm
