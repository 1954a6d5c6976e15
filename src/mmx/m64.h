// What the MMX and SSE classes' kernels of every family share: 64-bit MMX
// values at any address, and the marker that keeps MMX code out of line.
#ifndef TZM_MMX_M64_H
#define TZM_MMX_M64_H

#include <mmintrin.h>

namespace tzm {

// An __m64 with byte alignment that may alias any object: a load or store
// through it is one 8-byte move straight into or out of an MMX register,
// whatever the address (a memcpy into an __m64 variable may instead go
// through two 32-bit registers and the stack).
typedef __m64 M64Unaligned __attribute__((__aligned__(1), __may_alias__));

}  // namespace tzm

// MMX code is kept out of line: the compiler does not know that the MMX
// registers alias the x87 stack, so no x87 value of a caller may be live
// while MMX instructions run. A call boundary guarantees that.
#if defined(__GNUC__)
#define TZM_MMX_OUT_OF_LINE __attribute__((noinline))
#else
#define TZM_MMX_OUT_OF_LINE
#endif

#endif  // TZM_MMX_M64_H
