// 64-bit MMX values at any address, for the MMX and SSE classes' kernels.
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

#endif  // TZM_MMX_M64_H
