// Which 8x8 DCT transforms each processor class runs, and why; and the
// exported transforms of every class: the null check, then the class's
// transform in place. Every class has transforms of its own; only pointers
// and the check live here.
#include "dct/dct.h"
#include "frame/arch.h"
#include "frame/implementations.h"

namespace tzm {

const DctClassCores kDctClassCores[kCpuClassCount] = {
    // Generic: a separable integer factorisation with 32-bit intermediates.
    {generic::Dct8x8FwdCore, generic::Dct8x8InvCore},
#if TZM_ARCH_X86  // elsewhere only the generic class is built
    // MMX: another factorisation in 16-bit saturating arithmetic, four columns
    // per 64-bit register, the row stage table-driven (dct_m64.h).
    {mmx::Dct8x8FwdCore, mmx::Dct8x8InvCore},
    // SSE: the MMX kernels with a one-instruction half-row reverse; the same
    // results as MMX for every block.
    {sse::Dct8x8FwdCore, sse::Dct8x8InvCore},
    // SSE2: the same arithmetic on all eight columns in 128-bit registers.
    {sse2::Dct8x8FwdCore, sse2::Dct8x8InvCore},
#endif
};

// The exported transforms of class `ns`: row `cls` of the table, in place.
#define TZM_DCT_OF_CLASS(ns, cls)                              \
  namespace ns {                                               \
  Status TZM_CALL Dct8x8Fwd(int16_t* block) {                  \
    if (block == nullptr) return StatusNullPointer;            \
    kDctClassCores[cls].fwd(block, block);                     \
    return StatusOk;                                           \
  }                                                            \
  Status TZM_CALL Dct8x8Inv(int16_t* block) {                  \
    if (block == nullptr) return StatusNullPointer;            \
    kDctClassCores[cls].inv(block, block);                     \
    return StatusOk;                                           \
  }                                                            \
  }

TZM_DCT_OF_CLASS(generic, CpuClassGeneric)
#if TZM_ARCH_X86
TZM_DCT_OF_CLASS(mmx, CpuClassMmx)
TZM_DCT_OF_CLASS(sse, CpuClassSse)
TZM_DCT_OF_CLASS(sse2, CpuClassSse2)
#endif

#undef TZM_DCT_OF_CLASS

}  // namespace tzm
