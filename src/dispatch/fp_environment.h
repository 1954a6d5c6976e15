// The floating-point environment the library's arithmetic is written for:
// rounding to nearest, subnormal numbers kept (no flush-to-zero, no
// denormals-are-zero), every exception masked, and on the x87 unit 53-bit
// precision. A host may run with another (a rounding mode of its own,
// flush-to-zero, a start-up that sets the x87 unit to 64-bit precision), so
// each export that does floating-point arithmetic sets this environment at
// its entry and gives the caller's back, exception flags included, before it
// returns. The DCT and the colour conversion are integer code and need none.
#ifndef TZM_DISPATCH_FP_ENVIRONMENT_H
#define TZM_DISPATCH_FP_ENVIRONMENT_H

#include <stdint.h>

#if !defined(__x86_64__) && !defined(_M_X64) && !defined(__i386__) && !defined(_M_IX86) && \
    !defined(__aarch64__)
#include <fenv.h>
#endif

namespace tzm {

// The caller's environment, as EnterLibraryFpEnvironment found it.
struct CallerFpEnvironment {
#if defined(__x86_64__) || defined(_M_X64)
  uint32_t mxcsr;
#elif defined(__i386__) || defined(_M_IX86)
  uint16_t x87Control;
  uint16_t x87Status;
  uint32_t mxcsr;  // only where the processor has SSE
  int32_t hasMxcsr;
#elif defined(__aarch64__)
  uint64_t fpcr;
  uint64_t fpsr;
#else
  fenv_t env;
#endif
};

// Saves the caller's environment into `caller` and sets the library's.
void EnterLibraryFpEnvironment(CallerFpEnvironment* caller);

// Gives back the environment EnterLibraryFpEnvironment saved.
void LeaveLibraryFpEnvironment(const CallerFpEnvironment& caller);

}  // namespace tzm

#endif  // TZM_DISPATCH_FP_ENVIRONMENT_H
