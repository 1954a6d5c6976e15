// The dispatch table: one record per export, one implementation per class.
#include "dispatch/arch.h"
#include "dispatch/dispatch.h"
#include "dispatch/implementations.h"

namespace tzm {


// Each row steps down class by class and stops at its end marker; the walk
// never reads past the marker.
const int32_t kWaterfallTable[kCpuClassCount][5] = {
    {CpuClassGeneric, kWaterfallEnd},
    {CpuClassMmx, CpuClassGeneric, kWaterfallEnd},
    {CpuClassSse, CpuClassMmx, CpuClassGeneric, kWaterfallEnd},
    {CpuClassSse2, CpuClassSse, CpuClassMmx, CpuClassGeneric, kWaterfallEnd},
};

// Implementation and resolver addresses are constant data: the slots and the
// table need no run-time initialisation.
#define TZM_IMPL(fn) reinterpret_cast<AnyFn>(&fn)
#if TZM_ARCH_X86
#define TZM_VECTOR_IMPL(fn) TZM_IMPL(fn)
#else
// The vector classes are not built: their columns are null, and the
// waterfall of every row ends at the generic class.
#define TZM_VECTOR_IMPL(fn) nullptr
#endif

AnyFn g_slotDctInv = TZM_IMPL(ResolveDctInv);
AnyFn g_slotDctFwd = TZM_IMPL(ResolveDctFwd);
AnyFn g_slotResize = TZM_IMPL(ResolveResize);
AnyFn g_slotYuv420ToRgb = TZM_IMPL(ResolveYuv420ToRgb);

// Record order: inverse DCT, forward DCT, resize, colour conversion.
const DispatchRecord kDispatchTable[] = {
    {&g_slotDctInv,
     {TZM_IMPL(generic::Dct8x8Inv), TZM_VECTOR_IMPL(mmx::Dct8x8Inv), TZM_VECTOR_IMPL(sse::Dct8x8Inv),
      TZM_VECTOR_IMPL(sse2::Dct8x8Inv)}},
    {&g_slotDctFwd,
     {TZM_IMPL(generic::Dct8x8Fwd), TZM_VECTOR_IMPL(mmx::Dct8x8Fwd), TZM_VECTOR_IMPL(sse::Dct8x8Fwd),
      TZM_VECTOR_IMPL(sse2::Dct8x8Fwd)}},
    {&g_slotResize,
     {TZM_IMPL(generic::Resize), TZM_VECTOR_IMPL(mmx::Resize), TZM_VECTOR_IMPL(sse::Resize),
      TZM_VECTOR_IMPL(sse2::Resize)}},
    {&g_slotYuv420ToRgb,
     {TZM_IMPL(generic::Yuv420ToRgb), TZM_VECTOR_IMPL(mmx::Yuv420ToRgb), TZM_VECTOR_IMPL(sse::Yuv420ToRgb),
      TZM_VECTOR_IMPL(sse2::Yuv420ToRgb)}},
};

const int32_t kDispatchRecordCount =
    static_cast<int32_t>(sizeof(kDispatchTable) / sizeof(kDispatchTable[0]));

}  // namespace tzm
