// Forward 8x8 DCT, generic class in AVX2 instructions: the scalar kernels of
// dct_fwd_generic.cpp in eight 32-bit lanes (dct_generic_avx2.h). The row
// pass runs on the transposed block, one lane per row; its results keep their
// low 16 bits, as the scalar pass stores them, and are transposed back for
// the column pass, one lane per column. The same bytes as the scalar schedule.
#include <immintrin.h>
#include <stdint.h>

#include "dct/dct.h"
#include "dct/dct_generic_avx2.h"

namespace tzm {
namespace generic_avx2 {

// Reads the whole block before writing, so src and dst may coincide. The
// entry realigns the stack: a 32-bit caller guarantees only 4 bytes.
__attribute__((force_align_arg_pointer)) void Dct8x8FwdCore(const int16_t* src, int16_t* dst) {
  __m256i v[8], w[8];
#if defined(__i386__)
  // The transposes in 16-bit lanes: with eight vector registers, the 32-bit
  // ones spill more than these cost.
  LoadColumns256(src, v);  // v[x]: sample x of every row, kColumnLaneRows order
  GenericFwdKernelV<Lanes256, false>(v, w);
  __m256i q[4];
  TransposeLow16(w, q);
  WidenRows256(q, v);  // v[i]: row kColumnLaneRows[i] of the intermediate
  for (int32_t i = 0; i < 8; ++i) w[kColumnLaneRows[i]] = v[i];
  GenericFwdKernelV<Lanes256, true>(w, v);
#else
  for (int32_t y = 0; y < 8; ++y) v[y] = LoadRow256(src + 8 * y);
  Transpose8x8(v);  // v[x]: sample x of every row
  GenericFwdKernelV<Lanes256, false>(v, w);
  for (int32_t k = 0; k < 8; ++k) w[k] = Low16(w[k]);
  Transpose8x8(w);  // w[y]: row y of the intermediate
  GenericFwdKernelV<Lanes256, true>(w, v);
#endif
  StoreBlock256(v, dst);
}

}  // namespace generic_avx2
}  // namespace tzm
