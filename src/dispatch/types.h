// Shared internal types of the library: status codes, image geometry,
// processor classes and the signatures of the four exported operations.
#ifndef TZM_DISPATCH_TYPES_H
#define TZM_DISPATCH_TYPES_H

#include <stdint.h>

#include "tzm/tzm.h"

namespace tzm {

using ::ImageRect;
using ::ImageSize;
using ::Status;

// Index of an implementation column of the dispatch table.
enum CpuClass : int32_t {
  CpuClassGeneric = 0,  // plain integer and x87 code, any processor
  CpuClassMmx = 1,      // may use MMX
  CpuClassSse = 2,      // may use MMX and SSE
  CpuClassSse2 = 3,     // may use MMX, SSE and SSE2
};
constexpr int32_t kCpuClassCount = 4;

// Processor classification code; CpuTypeToClass maps it to a CpuClass.
enum CpuType : int32_t {
  CpuTypeOther = 0,           // no CPUID, another vendor, unlisted family, family 15 without SSE2
  CpuTypeFamily5 = 1,         // family 5 without MMX
  CpuTypeFamily5Mmx = 2,      // family 5 with MMX
  CpuTypeFamily6 = 3,         // family 6 without MMX, SSE, SSE2
  CpuTypeFamily6Mmx = 4,      // family 6 with MMX only
  CpuTypeFamily6Sse = 5,      // family 6 with SSE, without SSE2
  CpuTypeSse2 = 6,            // family 6 with SSE2, or family 15 with SSE2, one logical processor
  CpuTypeSse2MultiLogical = 7,// family 15 with SSE2 and several logical processors
  CpuTypeFamily7 = 16,        // family 7, whatever its features
};

// Signatures of the four exports; every class's implementation has exactly these.
using DctFn = Status(TZM_CALL*)(int16_t* block);
using ResizeFn = Status(TZM_CALL*)(const uint8_t* src, ImageSize srcSize, int32_t srcStep,
                                   ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                                   ImageSize dstRoiSize, double xFactor, double yFactor,
                                   int32_t interpolation);
using Yuv420ToRgbFn = Status(TZM_CALL*)(const uint8_t* const* planes, uint8_t* dst,
                                        ImageSize size);

}  // namespace tzm

#endif  // TZM_DISPATCH_TYPES_H
