// What the tests, the tool and the benchmarks ask of the dispatch layer: the slot and
// the per-class implementations of an export, the processor as CPUID
// describes it, whether this processor can run a class, the class each slot
// holds now, the class the library binds when it is loaded, and binding that
// class again after forcing another. The tool and the benchmarks use this
// header alone (with BindClass of dispatch.h): they read no CPUID, table or
// slot of their own. The library's own load-time path (attach.cpp, bind.cpp)
// does not use these; dispatch.h has the table and the binding they read.
#ifndef TZM_DISPATCH_INSPECT_H
#define TZM_DISPATCH_INSPECT_H

#include <stdint.h>

#include "dispatch/dispatch.h"
#include "dispatch/schedule.h"
#include "dispatch/types.h"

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

// The processor as the classification sees it, for reports.
struct ProcessorReport {
  bool hasCpuid;
  char vendor[13];      // CPUID leaf 0 (EBX, EDX, ECX), ended by a zero; "" without CPUID
  bool vendorAccepted;  // the vendor whose processors may bind the vector classes
  ProcessorInfo info;   // CPUID leaf 1; all zero without CPUID
  CpuType type;         // ClassifyProcessor()
  CpuClass cpuClass;    // the class of that type, NativeClass()
};
ProcessorReport DescribeProcessor();

// The architecture this build targets: "x86-64", "x86", "aarch64", ...
const char* ArchitectureName();

// The class whose implementation the export's slot holds now (read with the
// slot's atomic access); -1 while it holds its resolver (nothing bound yet)
// or anything else.
int32_t SlotClass(Export e);

// The class every export's slot holds now; -1 when they differ or are unbound.
int32_t BoundClassOfExports();

// Whether the build has an implementation of every export in the class.
bool ClassComplete(CpuClass cpuClass);

// Binds the export's slot alone to the class's implementation, so that a
// class can be measured export by export while its column is incomplete.
// 1, or 0 (nothing changed) when the class has no implementation of it.
int32_t BindExportClass(Export e, CpuClass cpuClass);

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

// Schedules (dispatch/schedule.h). Each class has, per export, a list of
// schedules best first; binding a class binds the first one this processor
// supports. The two DCT exports share one list: forcing one forces both.

// The number of schedules of class `cpuClass` for the export (0: none).
int32_t ScheduleCount(Export e, CpuClass cpuClass);

// Schedule `index` of that list; null outside it.
const Schedule* ScheduleAt(Export e, CpuClass cpuClass, int32_t index);

// The index of the schedule named `name` in that list; -1 when absent.
int32_t FindSchedule(Export e, CpuClass cpuClass, const char* name);

// Whether this processor can run that schedule: the class and its features.
bool ProcessorHasSchedule(Export e, CpuClass cpuClass, int32_t index);

// The index of the schedule class `cpuClass`'s entry runs now; -1 when none.
int32_t BoundSchedule(Export e, CpuClass cpuClass);

// The name of that schedule; "none" when there is none.
const char* BoundScheduleName(Export e, CpuClass cpuClass);

// Makes class `cpuClass`'s entry for the export run schedule `index`, for
// tests and benchmarks, until the class is bound again. 1, or 0 (nothing
// changed) when the processor cannot run it.
int32_t ForceSchedule(Export e, CpuClass cpuClass, int32_t index);

// Returns every slot to its resolver and forgets the binding, as the library
// is when mapped: the next call of any export binds again. For tests of the
// first calls; no export may be running meanwhile.
void UnbindExports();

}  // namespace tzm

#endif  // TZM_DISPATCH_INSPECT_H
