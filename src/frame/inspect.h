// What the tests, the tool and the benchmarks ask of the frame: the slot and
// the per-class implementations of an export, whether this processor can run
// a class, the class the library binds when it is loaded, and binding that
// class again after forcing another. The library's own load-time path
// (attach.cpp, bind.cpp) does not use these; dispatch.h has the table and the
// binding they read.
#ifndef TZM_FRAME_INSPECT_H
#define TZM_FRAME_INSPECT_H

#include <stdint.h>

#include "frame/dispatch.h"
#include "frame/types.h"

namespace tzm {

// The exports, numbered in the order of the dispatch records.
enum Export : int32_t {
  ExportDctInv = 0,
  ExportDctFwd = 1,
  ExportResize = 2,
  ExportYuv420ToRgb = 3,
};
constexpr int32_t kExportCount = 4;

// The slot the export jumps through.
AnyFn* ExportSlot(Export e);

// The export's record in the dispatch table; null when this build has none.
const DispatchRecord* ExportRecord(Export e);

// The implementation class `cpuClass` has for the export; null when none.
AnyFn ClassImplementation(Export e, CpuClass cpuClass);

// Whether this processor can execute code of the class, from its feature
// bits alone, whatever its vendor (the classification also looks at the
// vendor). The one answer to "may this class be forced here" for tests,
// tool and benchmarks. Only the generic class off x86.
bool ProcessorHasClass(CpuClass cpuClass);

// The class the classification gives this processor (CpuTypeToClass of
// ClassifyProcessor), before the waterfall looks at the table.
CpuClass NativeClass();

// The class the library binds when it is loaded: the waterfall of
// NativeClass() over the real table; -1 when no class of the row is complete.
int32_t LoadTimeClass();

// Binds LoadTimeClass() again after a test or tool forced another class.
// 1 on success, 0 when there is nothing to bind.
int32_t RestoreLoadTimeBinding();

// Returns every slot to its resolver and forgets the binding, as the library
// is when mapped: the next call of any export binds again. For tests of the
// first calls; no export may be running meanwhile.
void UnbindExports();

}  // namespace tzm

#endif  // TZM_FRAME_INSPECT_H
