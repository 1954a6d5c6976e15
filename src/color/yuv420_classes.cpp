// Which colour-conversion kernels each processor class runs, and why: its
// schedules, best first, with what each needs; and the exported conversion of
// every class: the entry checks, then the whole-picture kernel of the
// schedule bound for the class. The kernel files (yuv420_generic.cpp,
// yuv420_sse.cpp, yuv420_sse2.cpp) are built with their class's flags; only
// pointers and the checks live here.
#include "color/yuv420.h"
#include "dispatch/arch.h"
#include "dispatch/implementations.h"

namespace tzm {

namespace {

const Yuv420ClassKernels kGenericScalar = {generic::Yuv420ToRgbPlanes, generic::Yuv420ToRgbRowPair};
#if TZM_ARCH_X86
// The generic arithmetic in SSE2 and AVX2 instructions: 16-bit lanes, eight
// or sixteen chroma pairs per step, the split coefficients of
// yuv420_generic_x86.h; rows of fewer than eight pairs run the scalar core.
const Yuv420ClassKernels kGenericSse2 = {generic_sse2::Yuv420ToRgbPlanes,
                                         generic_sse2::Yuv420ToRgbRowPair};
const Yuv420ClassKernels kGenericAvx2 = {generic_avx2::Yuv420ToRgbPlanes,
                                         generic_avx2::Yuv420ToRgbRowPair};
// The SSE2 arithmetic in AVX2 instructions, sixteen chroma pairs per step.
const Yuv420ClassKernels kSse2Avx2 = {sse2_avx2::Yuv420ToRgbPlanes, sse2_avx2::Yuv420ToRgbRowPair};
const Yuv420ClassKernels kSseKernels = {sse::Yuv420ToRgbPlanes, sse::Yuv420ToRgbRowPair};
const Yuv420ClassKernels kSse2Kernels = {sse2::Yuv420ToRgbPlanes, sse2::Yuv420ToRgbRowPair};
#endif
#if TZM_ARCH_AARCH64
// The generic arithmetic in NEON instructions.
const Yuv420ClassKernels kGenericNeon = {generic_neon::Yuv420ToRgbPlanes,
                                         generic_neon::Yuv420ToRgbRowPair};
#endif

}  // namespace

// Each class's schedules, best first; the last needs nothing beyond the class.
const ScheduleList kYuv420Schedules[kCpuClassCount] = {
    // Generic: scalar 16.16 arithmetic, saturation through the clamp table.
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
    // MMX: the generic kernel, so the same bytes. Four pixels of 16-bit MMX
    // arithmetic need the SSE multiply-high and shuffles to beat the table.
    {{{"scalar", 0, &kGenericScalar}}},
    // SSE: 16-bit arithmetic in 64-bit vectors, four chroma pairs per step,
    // streaming stores; at most 1 from the generic class per channel.
    {{{"sse", 0, &kSseKernels}}},
    // SSE2: the SSE arithmetic eight chroma pairs at a time in 128-bit vectors.
    {{{"avx2", kFeatureAvx2, &kSse2Avx2}, {"sse2", 0, &kSse2Kernels}}},
#endif
};

// Until the binding picks, every class runs its last schedule.
const void* g_yuv420Bound[kCpuClassCount] = {
    &kGenericScalar,
#if TZM_ARCH_X86
    &kGenericScalar, &kSseKernels, &kSse2Kernels,
#endif
};

bool Yuv420OutputAddressable(ImageSize size) {
  const uint64_t bytes =
      3 * static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height);
  return bytes <= static_cast<uint64_t>(PTRDIFF_MAX);
}

namespace {

// The entry checks in their order, then the addressability of the output,
// the strides the export fixes (pointer-sized), then the class's kernel.
Status Yuv420ToRgbEntry(Yuv420PlanesFn planesFn, const uint8_t* const* planes, uint8_t* dst,
                        ImageSize size) {
  if (planes == nullptr) return StatusNullPointer;
  if (dst == nullptr) return StatusNullPointer;
  if (size.width <= 0) return StatusBadSize;
  if (size.height <= 0) return StatusBadSize;
  if (planes[0] == nullptr || planes[1] == nullptr || planes[2] == nullptr) {
    return StatusNullPointer;
  }
  if (!Yuv420OutputAddressable(size)) return StatusBadSize;
  const intptr_t chromaStep = size.width / 2 + (size.width & 1);
  planesFn(planes[0], planes[1], planes[2], dst, size.width, size.height, size.width, chromaStep,
           chromaStep, 3 * static_cast<intptr_t>(size.width));
  return StatusOk;
}

}  // namespace

// The exported conversion of class `ns`: the entry with row `cls` of the table.
#define TZM_YUV420_OF_CLASS(ns, cls)                                                      \
  namespace ns {                                                                          \
  Status TZM_CALL Yuv420ToRgb(const uint8_t* const* planes, uint8_t* dst, ImageSize size) { \
    return Yuv420ToRgbEntry(Yuv420KernelsOf(cls).planes, planes, dst, size);              \
  }                                                                                       \
  }

TZM_YUV420_OF_CLASS(generic, CpuClassGeneric)
#if TZM_ARCH_X86
TZM_YUV420_OF_CLASS(mmx, CpuClassMmx)
TZM_YUV420_OF_CLASS(sse, CpuClassSse)
TZM_YUV420_OF_CLASS(sse2, CpuClassSse2)
#endif

#undef TZM_YUV420_OF_CLASS

}  // namespace tzm
