// The target architecture, from the compiler's predefined macros. The vector
// classes and the CPUID probe are x86 code; on any other processor the
// library is the generic class alone.
#ifndef TZM_DISPATCH_ARCH_H
#define TZM_DISPATCH_ARCH_H

#include <float.h>

#if defined(__x86_64__) || defined(_M_X64)
#define TZM_ARCH_X86 1
#define TZM_ARCH_NAME "x86-64"
#elif defined(__i386__) || defined(_M_IX86)
#define TZM_ARCH_X86 1
#define TZM_ARCH_NAME "x86"
#else
#define TZM_ARCH_X86 0
#if defined(__aarch64__)
#define TZM_ARCH_NAME "aarch64"
#elif defined(__s390x__)
#define TZM_ARCH_NAME "s390x"
#elif defined(__arm__)
#define TZM_ARCH_NAME "arm"
#elif defined(__powerpc64__)
#define TZM_ARCH_NAME "ppc64"
#elif defined(__riscv) && __riscv_xlen == 64
#define TZM_ARCH_NAME "riscv64"
#else
#define TZM_ARCH_NAME "unknown"
#endif
#endif

// aarch64: the generic class gets NEON schedules (Advanced SIMD is part of
// the architecture).
#if defined(__aarch64__)
#define TZM_ARCH_AARCH64 1
#else
#define TZM_ARCH_AARCH64 0
#endif

// The float arithmetic of the generic class is written for float and double
// operations carried out in their own type, each result rounded once. The
// 32-bit x86 build evaluates on the x87 unit and makes up for it with its own
// flags (-ffloat-store, 53-bit precision; see cmake/TzmClassFlags.cmake);
// everywhere else the compiler must not keep wider intermediates.
#if !(defined(__i386__) || defined(_M_IX86))
static_assert(FLT_EVAL_METHOD == 0,
              "float and double expressions must be evaluated in their own type");
#endif

#endif  // TZM_DISPATCH_ARCH_H
