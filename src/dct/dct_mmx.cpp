// Both 8x8 DCTs of the MMX class: the 64-bit register kernels of dct_m64.h,
// four columns at a time, with half-rows reversed by plain MMX shifts and
// unpacks. dct_sse.cpp instantiates the same kernels with a one-instruction
// reverse; dct_classes.cpp binds both.
#include "dct/dct_m64.h"

namespace tzm {
namespace mmx {
namespace {

// (w4 w5 w6 w7) -> (w7 w6 w5 w4): swap the values within each 32-bit half by
// shifts, then swap the halves by unpacking.
struct ReverseMmx {
  __m64 operator()(__m64 x) const {
    const __m64 pairs = _mm_or_si64(_mm_slli_pi32(x, 16), _mm_srli_pi32(x, 16));  // w5 w4 w7 w6
    return _mm_unpacklo_pi32(_mm_unpackhi_pi32(pairs, pairs), pairs);
  }
};

}  // namespace

void Dct8x8FwdCore(const int16_t* src, int16_t* dst) { dct_m64::FwdCore(src, dst, ReverseMmx()); }

void Dct8x8InvCore(const int16_t* src, int16_t* dst) { dct_m64::InvCore(src, dst, ReverseMmx()); }

}  // namespace mmx
}  // namespace tzm
