// YUV 4:2:0 to packed RGB: the kernels each class's file defines (the
// whole-picture driver and its row-pair core) and the class table that says
// which class runs which (yuv420_classes.cpp).
//
// Strides and every offset inside the picture are pointer-sized: the output
// row alone (3 x width bytes) can exceed int32 on a 64-bit build.
#ifndef TZM_COLOR_YUV420_H
#define TZM_COLOR_YUV420_H

#include <stdint.h>

#include "dispatch/schedule.h"
#include "dispatch/types.h"

namespace tzm {

using Yuv420RowPairFn = void (*)(const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow,
                                 const uint8_t* vRow, uint8_t* dstRow0, uint8_t* dstRow1,
                                 int32_t pairs);

using Yuv420PlanesFn = void (*)(const uint8_t* yPlane, const uint8_t* uPlane,
                                const uint8_t* vPlane, uint8_t* dst, int32_t width,
                                int32_t height, intptr_t yStep, intptr_t uStep, intptr_t vStep,
                                intptr_t dstStep);

// The kernels one class runs: the whole picture, and the row-pair core inside
// it (for the tests).
struct Yuv420ClassKernels {
  Yuv420PlanesFn planes;
  Yuv420RowPairFn rowPair;
};

// Indexed by CpuClass: each class's schedules, best first, and the kernels
// each class's entry runs now (yuv420_classes.cpp).
extern const ScheduleList kYuv420Schedules[kCpuClassCount];
extern const void* g_yuv420Bound[kCpuClassCount];

static inline const Yuv420ClassKernels& Yuv420KernelsOf(CpuClass cpuClass) {
  return *static_cast<const Yuv420ClassKernels*>(BoundKernels(&g_yuv420Bound[cpuClass]));
}

// Whether the output of 3 x width x height bytes (and so every plane, row and
// offset within it) is addressable: its byte count must not exceed the
// largest object size, PTRDIFF_MAX. On a 32-bit build that refuses a row of
// 3 x width bytes beyond 2^31 - 1 as well as any larger picture; on a 64-bit
// build only pictures whose width x height product is beyond any memory.
bool Yuv420OutputAddressable(ImageSize size);

}  // namespace tzm

#define TZM_DECLARE_YUV420(ns)                                                              \
  namespace ns {                                                                            \
  void Yuv420ToRgbPlanes(const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane, \
                         uint8_t* dst, int32_t width, int32_t height, intptr_t yStep,         \
                         intptr_t uStep, intptr_t vStep, intptr_t dstStep);                   \
  void Yuv420ToRgbRowPair(const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow,    \
                          const uint8_t* vRow, uint8_t* dstRow0, uint8_t* dstRow1,            \
                          int32_t pairs);                                                     \
  }

namespace tzm {
TZM_DECLARE_YUV420(generic)
TZM_DECLARE_YUV420(sse)
TZM_DECLARE_YUV420(sse2)
TZM_DECLARE_YUV420(generic_sse2)
TZM_DECLARE_YUV420(generic_avx2)
TZM_DECLARE_YUV420(generic_neon)
TZM_DECLARE_YUV420(sse2_avx2)
}  // namespace tzm

#undef TZM_DECLARE_YUV420

#endif  // TZM_COLOR_YUV420_H
