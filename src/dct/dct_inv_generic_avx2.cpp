// Inverse 8x8 DCT, generic class in AVX2 instructions: the scalar kernels of
// dct_inv_generic.cpp in eight 32-bit lanes (dct_generic_avx2.h). The column
// pass runs on the coefficient rows, one lane per column; its results keep
// their low 16 bits, as the scalar pass stores them, and are transposed for
// the row pass, one lane per row, whose results are transposed back. The
// same bytes as the scalar schedule.
#include <immintrin.h>
#include <stdint.h>

#include "dct/dct.h"
#include "dct/dct_generic_avx2.h"

namespace tzm {
namespace generic_avx2 {

// Reads the whole block before writing, so src and dst may coincide. The
// entry realigns the stack: a 32-bit caller guarantees only 4 bytes.
__attribute__((force_align_arg_pointer)) void Dct8x8InvCore(const int16_t* src, int16_t* dst) {
  __m256i v[8], w[8];
  for (int32_t u = 0; u < 8; ++u) v[u] = LoadRow256(src + 8 * u);
  GenericInvKernelV<Lanes256, false>(v, w);
#if defined(__i386__)
  // The transposes in 16-bit lanes: with eight vector registers, the 32-bit
  // ones spill more than these cost.
  __m256i q[4];
  TransposeLow16(w, q);
  WidenRows256(q, w);  // w[v]: coefficient v of every intermediate row
  GenericInvKernelV<Lanes256, true>(w, v);
  TransposeLow16(v, q);  // q[y]: rows y and y + 4 of the samples
  StoreRows256(q, dst);
#else
  for (int32_t y = 0; y < 8; ++y) w[y] = Low16(w[y]);
  Transpose8x8(w);  // w[v]: coefficient v of every intermediate row
  GenericInvKernelV<Lanes256, true>(w, v);
  Transpose8x8(v);  // v[y]: row y of the samples
  StoreBlock256(v, dst);
#endif
}

}  // namespace generic_avx2
}  // namespace tzm
