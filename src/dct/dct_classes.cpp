// Which 8x8 DCT transforms each processor class runs, and why: its schedules,
// best first, with what each needs; and the exported transforms of every
// class: the null check, then the bound schedule's transform in place. Every class has transforms of its own; only pointers
// and the check live here.
#include "dct/dct.h"
#include "dispatch/arch.h"
#include "dispatch/implementations.h"

namespace tzm {

namespace {

const DctClassCores kGenericScalar = {generic::Dct8x8FwdCore, generic::Dct8x8InvCore};
#if TZM_ARCH_X86
// The generic arithmetic in SSE2 and AVX2 instructions: the one-dimensional
// kernels in 32-bit lanes, one lane per row or column, the block transposed
// around the passes (SSE2 forms the 32-bit low products from 16-bit ones).
const DctClassCores kGenericSse2 = {generic_sse2::Dct8x8FwdCore, generic_sse2::Dct8x8InvCore};
const DctClassCores kGenericAvx2 = {generic_avx2::Dct8x8FwdCore, generic_avx2::Dct8x8InvCore};
// The SSE2 arithmetic in AVX2 instructions.
const DctClassCores kSse2Avx2 = {sse2_avx2::Dct8x8FwdCore, sse2_avx2::Dct8x8InvCore};
const DctClassCores kMmxCores = {mmx::Dct8x8FwdCore, mmx::Dct8x8InvCore};
const DctClassCores kSseCores = {sse::Dct8x8FwdCore, sse::Dct8x8InvCore};
const DctClassCores kSse2Cores = {sse2::Dct8x8FwdCore, sse2::Dct8x8InvCore};
#endif
#if TZM_ARCH_AARCH64
// The generic arithmetic in NEON instructions.
const DctClassCores kGenericNeon = {generic_neon::Dct8x8FwdCore, generic_neon::Dct8x8InvCore};
#endif

}  // namespace

// Each class's schedules, best first; the last needs nothing beyond the class.
const ScheduleList kDctSchedules[kCpuClassCount] = {
    // Generic: a separable integer factorisation with 32-bit intermediates.
#if TZM_ARCH_X86
    {{{"avx2", kFeatureAvx2, &kGenericAvx2},
      {"sse2", kFeatureSse2, &kGenericSse2},
      {"scalar", 0, &kGenericScalar}}},
#elif TZM_ARCH_AARCH64
    {{{"neon", kFeatureNeon, &kGenericNeon}, {"scalar", 0, &kGenericScalar}}},
#else
    {{{"scalar", 0, &kGenericScalar}}},
#endif
#if TZM_ARCH_X86  // elsewhere only the generic class is built
    // MMX: another factorisation in 16-bit saturating arithmetic, four columns
    // per 64-bit register, the row stage table-driven (dct_m64.h).
    {{{"mmx", 0, &kMmxCores}}},
    // SSE: the MMX kernels with a one-instruction half-row reverse; the same
    // results as MMX for every block.
    {{{"sse", 0, &kSseCores}}},
    // SSE2: the same arithmetic on all eight columns in 128-bit registers;
    // its avx2 schedule runs the row stages two rows or row pairs per step.
    {{{"avx2", kFeatureAvx2, &kSse2Avx2}, {"sse2", 0, &kSse2Cores}}},
#endif
};

// Until the binding picks, every class runs its last schedule.
const void* g_dctBound[kCpuClassCount] = {
    &kGenericScalar,
#if TZM_ARCH_X86
    &kMmxCores, &kSseCores, &kSse2Cores,
#endif
};

// The exported transforms of class `ns`: row `cls` of the table, in place.
#define TZM_DCT_OF_CLASS(ns, cls)                              \
  namespace ns {                                               \
  Status TZM_CALL Dct8x8Fwd(int16_t* block) {                  \
    if (block == nullptr) return StatusNullPointer;            \
    DctCoresOf(cls).fwd(block, block);                       \
    return StatusOk;                                           \
  }                                                            \
  Status TZM_CALL Dct8x8Inv(int16_t* block) {                  \
    if (block == nullptr) return StatusNullPointer;            \
    DctCoresOf(cls).inv(block, block);                       \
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
