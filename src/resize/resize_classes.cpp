// Which row kernels each processor class runs for the resize, and why; and
// the exported resize of every class, built from that table. This is the one
// place that chooses: the kernel files (nearest_rows.cpp, linear_rows_*.cpp,
// cubic_rows_*.cpp, super_rows_*.cpp) each define one class's kernels, built
// with that class's instruction-set flags, and ResizeEntry (resize_core.cpp)
// drives whichever kernels it is handed, each with its method's argument
// record (NearestRowsArgs, LinearRowsArgs, CubicRowsArgs in resize.h).
//
// The path of a call: the export jumps through its slot to the class entry
// below, which sets the library's floating-point environment and calls
// ResizeEntry with the rows the binding chose; ResizeEntry fills the record
// and calls the row kernel, which drives its passes.
//
// A class that runs another class's kernel gives that class's bytes. Only
// pointers and the entries live here, so this file needs no vector flags.
#include "dispatch/arch.h"
#include "dispatch/fp_environment.h"
#include "dispatch/implementations.h"
#include "resize/resize.h"

namespace tzm {

namespace {

// Nearest neighbour only copies whole pixels, so every class runs the one
// shared kernel of four-byte moves.
const ResizeClassRows kGenericScalar = {ResizeNearestRows, generic::ResizeLinearRows,
                                        generic::ResizeCubicRows, generic::ResizeSuperRows};
#if TZM_ARCH_X86
// The generic arithmetic in SSE2 and AVX2 instructions. Linear: the rounded
// Q14 passes in 16-bit lanes, four pixels per step from 4-byte loads (SSE2),
// sixteen samples per step from byte shuffles of 16-byte windows (AVX2).
const ResizeClassRows kGenericSse2 = {ResizeNearestRows, generic_sse2::ResizeLinearRows,
                                      generic_sse2::ResizeCubicRows, generic_sse2::ResizeSuperRows};
const ResizeClassRows kGenericAvx2 = {ResizeNearestRows, generic_avx2::ResizeLinearRows,
                                      generic_avx2::ResizeCubicRows, generic_avx2::ResizeSuperRows};
// The SSE2 arithmetic in AVX2 instructions: linear and cubic rows of their
// own. Super-sampling runs the class's kernel: its halving and factor-1.5
// calls go straight from the source rows in integers and already take about
// the time of reading the source, so wider registers would gain little there;
// its other paths have no AVX2 form yet.
const ResizeClassRows kSse2Avx2 = {ResizeNearestRows, sse2_avx2::ResizeLinearRows,
                                   sse2_avx2::ResizeCubicRows, sse2::ResizeSuperRows};
const ResizeClassRows kMmxRows = {ResizeNearestRows, mmx::ResizeLinearRows,
                                  generic::ResizeCubicRows, mmx::ResizeSuperRows};
const ResizeClassRows kSseRows = {ResizeNearestRows, mmx::ResizeLinearRows, sse::ResizeCubicRows,
                                  sse::ResizeSuperRows};
const ResizeClassRows kSse2Rows = {ResizeNearestRows, sse2::ResizeLinearRows,
                                   sse2::ResizeCubicRows, sse2::ResizeSuperRows};
#endif
#if TZM_ARCH_AARCH64
// The generic arithmetic in NEON instructions.
const ResizeClassRows kGenericNeon = {ResizeNearestRows, generic_neon::ResizeLinearRows,
                                      generic_neon::ResizeCubicRows, generic_neon::ResizeSuperRows};
#endif

}  // namespace

// Each class's schedules, best first; the last needs nothing beyond the class.
const ScheduleList kResizeSchedules[kCpuClassCount] = {
    // Generic: rounded Q14 linear, double-precision cubic, integer and double
    // sums for super-sampling; plain integer and x87 code.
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
    // MMX: truncating Q14 linear in 16-bit pair multiply-adds; MMX integer
    // row sums for super-sampling. MMX has no floating point, so cubic is the
    // generic double-precision kernel: the same bytes, nothing to gain.
    {{{"mmx", 0, &kMmxRows}}},
    // SSE: single-precision cubic and super-sampling in four lanes. SSE adds
    // nothing to the MMX linear kernel's 16-bit arithmetic, so it runs that
    // kernel: the same bytes, no SSE-only gain.
    {{{"sse", 0, &kSseRows}}},
    // SSE2: eight 16-bit lanes for linear; the SSE arithmetic of cubic and
    // super-sampling with SSE2 conversions and wider integer sums. Its avx2
    // schedule: linear four pixels per 256-bit step with byte shuffles for
    // the gathers, cubic from a float row widened once per source row.
    {{{"avx2", kFeatureAvx2, &kSse2Avx2}, {"sse2", 0, &kSse2Rows}}},
#endif
};

// Until the binding picks, every class runs its last schedule.
const void* g_resizeBound[kCpuClassCount] = {
    &kGenericScalar,
#if TZM_ARCH_X86
    &kMmxRows, &kSseRows, &kSse2Rows,
#endif
};

namespace {

// The body of every class entry: ResizeEntry with the class's bound rows, in
// the library's floating-point environment.
inline Status ResizeOfClass(CpuClass cpuClass, const uint8_t* src, ImageSize srcSize,
                            int32_t srcStep, ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                            ImageSize dstRoiSize, double xFactor, double yFactor,
                            int32_t interpolation) {
  CallerFpEnvironment caller;
  EnterLibraryFpEnvironment(&caller);
  const Status status = ResizeEntry(ResizeRowsOf(cpuClass), src, srcSize, srcStep, srcRoi, dst,
                                    dstStep, dstRoiSize, xFactor, yFactor, interpolation);
  LeaveLibraryFpEnvironment(caller);
  return status;
}

}  // namespace

// The class entries the binding puts in the export's slot.
Status TZM_CALL generic::Resize(const uint8_t* src, ImageSize srcSize, int32_t srcStep,
                                ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                                ImageSize dstRoiSize, double xFactor, double yFactor,
                                int32_t interpolation) {
  return ResizeOfClass(CpuClassGeneric, src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize,
                       xFactor, yFactor, interpolation);
}
#if TZM_ARCH_X86
Status TZM_CALL mmx::Resize(const uint8_t* src, ImageSize srcSize, int32_t srcStep,
                            ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                            ImageSize dstRoiSize, double xFactor, double yFactor,
                            int32_t interpolation) {
  return ResizeOfClass(CpuClassMmx, src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize,
                       xFactor, yFactor, interpolation);
}
Status TZM_CALL sse::Resize(const uint8_t* src, ImageSize srcSize, int32_t srcStep,
                            ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                            ImageSize dstRoiSize, double xFactor, double yFactor,
                            int32_t interpolation) {
  return ResizeOfClass(CpuClassSse, src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize,
                       xFactor, yFactor, interpolation);
}
Status TZM_CALL sse2::Resize(const uint8_t* src, ImageSize srcSize, int32_t srcStep,
                             ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                             ImageSize dstRoiSize, double xFactor, double yFactor,
                             int32_t interpolation) {
  return ResizeOfClass(CpuClassSse2, src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize,
                       xFactor, yFactor, interpolation);
}
#endif

}  // namespace tzm
