// Setting and giving back the floating-point environment around the
// floating-point exports (fp_environment.h), per processor architecture.
#include "dispatch/fp_environment.h"

#include "dispatch/arch.h"
#include "dispatch/dispatch.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#elif defined(__aarch64__) && defined(__clang__)
#include <arm_acle.h>
#endif

namespace tzm {

namespace {

#if TZM_ARCH_X86
// MXCSR: all six exceptions masked (bits 7 to 12), rounding to nearest (bits
// 13 and 14 clear), no flush-to-zero (bit 15) and no denormals-are-zero (bit
// 6), no exception flag raised (bits 0 to 5).
constexpr uint32_t kLibraryMxcsr = 0x1F80;
#endif

#if defined(__i386__) || defined(_M_IX86)
// x87 control word: all six exceptions masked (bits 0 to 5, and the reserved
// bit 6 set as the processor sets it), 53-bit precision (bits 8 and 9: 10),
// rounding to nearest (bits 10 and 11 clear).
constexpr uint16_t kLibraryX87Control = 0x027F;

// Whether the processor has SSE, and so MXCSR: 0 not known yet, 1 no, 2 yes.
// The generic and MMX classes run on processors without it, where MXCSR must
// not be touched; the answer is looked up once, on the first call.
int32_t g_hasMxcsr = 0;

int32_t ProcessorHasMxcsr() {
  int32_t known = __atomic_load_n(&g_hasMxcsr, __ATOMIC_RELAXED);
  if (known == 0) {
    const CpuProbe& probe = NativeCpuProbe();
    const bool sse = probe.hasCpuid() != 0 && ReadProcessorInfo(probe.cpuid(1)).hasSse;
    known = sse ? 2 : 1;
    __atomic_store_n(&g_hasMxcsr, known, __ATOMIC_RELAXED);
  }
  return known == 2 ? 1 : 0;
}
#endif

}  // namespace

#if defined(__x86_64__) || defined(_M_X64)

// The float arithmetic of every class is SSE arithmetic here; the x87 unit
// is not used. MXCSR is written only when it differs: a write costs more
// than a read, and most callers already have the library's controls.
void EnterLibraryFpEnvironment(CallerFpEnvironment* caller) {
  caller->mxcsr = _mm_getcsr();
  if ((caller->mxcsr & ~0x3Fu) != kLibraryMxcsr) _mm_setcsr(kLibraryMxcsr);
}

void LeaveLibraryFpEnvironment(const CallerFpEnvironment& caller) {
  if (_mm_getcsr() != caller.mxcsr) _mm_setcsr(caller.mxcsr);
}

#elif defined(__i386__) || defined(_M_IX86)

// The generic and MMX classes compute on the x87 unit, the SSE class on both
// units, the SSE2 class in SSE registers. There is no intrinsic for the x87
// control and status words, and none for MXCSR in a file built for
// processors without SSE.
//
// The x87 exception flags cannot be written on their own: the whole
// environment (fnstenv, fldenv) takes some hundred cycles each way. It is
// needed only when the call raised a flag the caller had not raised while
// the caller had others; with none raised before, clearing them gives the
// caller's back, and most often the call raises none that are new.
constexpr uint16_t kX87Flags = 0x7F;  // the six exception flags and the stack fault

void EnterLibraryFpEnvironment(CallerFpEnvironment* caller) {
  __asm__ volatile("fnstcw %0" : "=m"(caller->x87Control) : : "memory");
  __asm__ volatile("fnstsw %0" : "=m"(caller->x87Status) : : "memory");
  if (caller->x87Control != kLibraryX87Control) {
    __asm__ volatile("fldcw %0" : : "m"(kLibraryX87Control) : "memory");
  }
  caller->hasMxcsr = ProcessorHasMxcsr();
  if (caller->hasMxcsr != 0) {
    __asm__ volatile("stmxcsr %0" : "=m"(caller->mxcsr) : : "memory");
    if ((caller->mxcsr & ~0x3Fu) != kLibraryMxcsr) {
      __asm__ volatile("ldmxcsr %0" : : "m"(kLibraryMxcsr) : "memory");
    }
  }
}

void LeaveLibraryFpEnvironment(const CallerFpEnvironment& caller) {
  if (caller.hasMxcsr != 0) {
    uint32_t mxcsr;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
    if (mxcsr != caller.mxcsr) __asm__ volatile("ldmxcsr %0" : : "m"(caller.mxcsr) : "memory");
  }
  uint16_t status;
  __asm__ volatile("fnstsw %0" : "=m"(status) : : "memory");
  if ((status & kX87Flags) != (caller.x87Status & kX87Flags)) {
    if ((caller.x87Status & kX87Flags) == 0) {
      __asm__ volatile("fnclex" : : : "memory");
    } else {
      // Words 0 and 2 of the 28-byte environment: control and status.
      uint16_t env[14];
      __asm__ volatile("fnstenv %0" : "=m"(env) : : "memory");
      env[0] = caller.x87Control;
      env[2] = caller.x87Status;
      __asm__ volatile("fldenv %0" : : "m"(env) : "memory");
      return;
    }
  }
  if (caller.x87Control != kLibraryX87Control) {
    __asm__ volatile("fldcw %0" : : "m"(caller.x87Control) : "memory");
  }
}

#elif defined(__aarch64__)

// FPCR 0, the state a process starts in: rounding to nearest (RMode, bits 22
// and 23), no flush-to-zero (FZ, bit 24; FZ16, bit 19; FIZ, bit 0), IEEE NaN
// propagation (DN, bit 25; AH, bit 1), no exception trapped (bits 8 to 12
// and 15). FPSR holds the exception flags: the caller's are written back. A
// write of FPCR can take many cycles, so an FPCR that is already 0 stays.
#if defined(__clang__)
#define TZM_READ_FPCR() __arm_rsr64("fpcr")
#define TZM_WRITE_FPCR(v) __arm_wsr64("fpcr", (v))
#define TZM_READ_FPSR() __arm_rsr64("fpsr")
#define TZM_WRITE_FPSR(v) __arm_wsr64("fpsr", (v))
#else
#define TZM_READ_FPCR() __builtin_aarch64_get_fpcr64()
#define TZM_WRITE_FPCR(v) __builtin_aarch64_set_fpcr64(v)
#define TZM_READ_FPSR() __builtin_aarch64_get_fpsr64()
#define TZM_WRITE_FPSR(v) __builtin_aarch64_set_fpsr64(v)
#endif

void EnterLibraryFpEnvironment(CallerFpEnvironment* caller) {
  caller->fpcr = TZM_READ_FPCR();
  caller->fpsr = TZM_READ_FPSR();
  if (caller->fpcr != 0) TZM_WRITE_FPCR(0);
}

void LeaveLibraryFpEnvironment(const CallerFpEnvironment& caller) {
  if (caller.fpcr != 0) TZM_WRITE_FPCR(caller.fpcr);
  TZM_WRITE_FPSR(caller.fpsr);
}

#else

// Elsewhere the C library's environment functions: feholdexcept saves the
// environment, clears the flags and stops trapping; rounding is set to
// nearest; fesetenv gives everything back.
void EnterLibraryFpEnvironment(CallerFpEnvironment* caller) {
  feholdexcept(&caller->env);
#if defined(FE_TONEAREST)
  fesetround(FE_TONEAREST);
#endif
}

void LeaveLibraryFpEnvironment(const CallerFpEnvironment& caller) { fesetenv(&caller.env); }

#endif

}  // namespace tzm
