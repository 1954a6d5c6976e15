// Both 8x8 DCTs of the SSE class: the MMX kernels of dct_m64.h with the SSE
// integer shuffle for reversing half-rows. Results equal the MMX class's
// (dct_mmx.cpp) for every block.
#include <xmmintrin.h>

#include "dct/dct_m64.h"

namespace tzm {
namespace sse {
namespace {

// (w4 w5 w6 w7) -> (w7 w6 w5 w4) in one shuffle.
struct ReverseSse {
  __m64 operator()(__m64 x) const { return _mm_shuffle_pi16(x, _MM_SHUFFLE(0, 1, 2, 3)); }
};

}  // namespace

void Dct8x8FwdCore(const int16_t* src, int16_t* dst) { dct_m64::FwdCore(src, dst, ReverseSse()); }

void Dct8x8InvCore(const int16_t* src, int16_t* dst) { dct_m64::InvCore(src, dst, ReverseSse()); }

}  // namespace sse
}  // namespace tzm
