// The dispatch-layer queries of inspect.h, over the real dispatch table and the
// processor's own CPUID.
#include "dispatch/inspect.h"

#include <string.h>

#include "dispatch/arch.h"

namespace tzm {

// Maps an export to its slot and then, by that slot's address, to its dispatch record, from which
// the class queries read implementations and work out what is bound. Processor questions go
// through NativeCpuProbe and the same classification functions, so a report and a class query rest
// on the same CPUID source. The schedule functions work on kExportSchedules instead, indexed by
// export and class. Slots and bound kernel pointers are shared with the exports themselves, so
// direct writes to them here are relaxed atomic stores.
AnyFn* ExportSlot(Export e) {
  switch (e) {
    case ExportDctInv:
      return &g_slotDctInv;
    case ExportDctFwd:
      return &g_slotDctFwd;
    case ExportResize:
      return &g_slotResize;
    case ExportYuv420ToRgb:
      return &g_slotYuv420ToRgb;
  }
  return nullptr;
}

// Matching on the slot address instead of using `e` as an index keeps this right if the records
// are reordered. An unknown export has a null slot, which no record holds, so the result is null.
const DispatchRecord* ExportRecord(Export e) {
  AnyFn* const slot = ExportSlot(e);
  for (int32_t i = 0; i < kDispatchRecordCount; ++i) {
    if (kDispatchTable[i].slot == slot) return &kDispatchTable[i];
  }
  return nullptr;
}

AnyFn ClassImplementation(Export e, CpuClass cpuClass) {
  const DispatchRecord* const record = ExportRecord(e);
  // `cpuClass` indexes impl below, so a value cast from an integer must be range-checked first.
  if (record == nullptr || cpuClass < CpuClassGeneric || cpuClass > CpuClassSse2) return nullptr;
  return record->impl[cpuClass];
}

ProcessorReport DescribeProcessor() {
  // Zeroing everything also supplies the terminator: the copies below fill vendor[0] to vendor[11]
  // and leave vendor[12] alone.
  ProcessorReport r = {};
  const CpuProbe& probe = NativeCpuProbe();
  r.hasCpuid = probe.hasCpuid() != 0;
  if (r.hasCpuid) {
    const CpuidRegs leaf0 = probe.cpuid(0);
    memcpy(r.vendor, &leaf0.ebx, 4);
    memcpy(r.vendor + 4, &leaf0.edx, 4);
    memcpy(r.vendor + 8, &leaf0.ecx, 4);
    r.vendorAccepted = IsExpectedVendorWith(probe) != 0;
    r.info = ReadProcessorInfo(probe.cpuid(1));
  }
  r.type = ClassifyProcessorWith(probe);
  r.cpuClass = CpuTypeToClass(r.type);
  return r;
}

const char* ArchitectureName() { return TZM_ARCH_NAME; }

int32_t SlotClass(Export e) {
  const DispatchRecord* const record = ExportRecord(e);
  if (record == nullptr) return -1;
  const AnyFn now = LoadSlot(record->slot);
  for (int32_t c = 0; c < kCpuClassCount; ++c) {
    // The null test keeps a class that was not built from counting as a match.
    if (record->impl[c] != nullptr && record->impl[c] == now) return c;
  }
  return -1;
}

int32_t BoundClassOfExports() {
  const int32_t first = SlotClass(static_cast<Export>(0));
  for (int32_t e = 1; e < kExportCount; ++e) {
    // Classes 3, 3, 0, 3 stop at the third export with -1. If every slot is unbound, all compare
    // equal and `first` is itself -1.
    if (SlotClass(static_cast<Export>(e)) != first) return -1;
  }
  return first;
}

bool ClassComplete(CpuClass cpuClass) {
  for (int32_t e = 0; e < kExportCount; ++e) {
    if (ClassImplementation(static_cast<Export>(e), cpuClass) == nullptr) return false;
  }
  return true;
}

int32_t BindExportClass(Export e, CpuClass cpuClass) {
  const DispatchRecord* const record = ExportRecord(e);
  if (record == nullptr || cpuClass < CpuClassGeneric || cpuClass > CpuClassSse2) return 0;
  // Passing the record as a table of length one confines the binding to this export.
  return BindClassWith(record, 1, cpuClass);
}

bool ProcessorHasClass(CpuClass cpuClass) {
  if (cpuClass == CpuClassGeneric) return true;
#if TZM_ARCH_X86
  const CpuProbe& probe = NativeCpuProbe();
  // Leaf 1 may be read only once the CPUID instruction is known to exist.
  if (probe.hasCpuid() == 0) return false;
  const ProcessorInfo info = ReadProcessorInfo(probe.cpuid(1));
  switch (cpuClass) {
    case CpuClassMmx:
      return info.hasMmx;
    case CpuClassSse:
      // Requirements accumulate: a processor reporting SSE without MMX is refused.
      return info.hasMmx && info.hasSse;
    case CpuClassSse2:
      return info.hasMmx && info.hasSse && info.hasSse2;
    default:
      return false;
  }
#else
  return false;  // the vector classes are x86 code
#endif
}

CpuClass NativeClass() { return CpuTypeToClass(ClassifyProcessor()); }

int32_t LoadTimeClass() {
  return WaterfallClass(kDispatchTable, kDispatchRecordCount, NativeClass());
}

int32_t RestoreLoadTimeBinding() {
  const int32_t cpuClass = LoadTimeClass();
  // The -1 for no complete class must not reach BindClass as a class number.
  return cpuClass >= 0 ? BindClass(static_cast<CpuClass>(cpuClass)) : 0;
}

namespace {

bool ValidClass(CpuClass cpuClass) { return cpuClass >= CpuClassGeneric && cpuClass <= CpuClassSse2; }

const ScheduleList* ListOf(Export e, CpuClass cpuClass) {
  if (e < 0 || e >= kExportCount || !ValidClass(cpuClass)) return nullptr;
  return &kExportSchedules[e].perClass[cpuClass];
}

}  // namespace

int32_t ScheduleCount(Export e, CpuClass cpuClass) {
  const ScheduleList* const list = ListOf(e, cpuClass);
  return list != nullptr ? ScheduleListCount(*list) : 0;
}

const Schedule* ScheduleAt(Export e, CpuClass cpuClass, int32_t index) {
  // An invalid export or class has a count of 0, so every index fails here and ListOf cannot be
  // null below.
  if (index < 0 || index >= ScheduleCount(e, cpuClass)) return nullptr;
  return &ListOf(e, cpuClass)->list[index];
}

int32_t FindSchedule(Export e, CpuClass cpuClass, const char* name) {
  for (int32_t i = 0; i < ScheduleCount(e, cpuClass); ++i) {
    if (strcmp(ScheduleAt(e, cpuClass, i)->name, name) == 0) return i;
  }
  return -1;
}

bool ProcessorHasSchedule(Export e, CpuClass cpuClass, int32_t index) {
  const Schedule* const schedule = ScheduleAt(e, cpuClass, index);
  // Any needed bit the processor lacks survives the mask: needs 101 with features 001 leaves 100,
  // so the answer is false.
  return schedule != nullptr && ProcessorHasClass(cpuClass) &&
         (schedule->needs & ~ProcessorFeatures()) == 0;
}

int32_t BoundSchedule(Export e, CpuClass cpuClass) {
  // The next statement indexes kExportSchedules directly, so both indices are validated here.
  if (ListOf(e, cpuClass) == nullptr) return -1;
  const void* const kernels = BoundKernels(&kExportSchedules[e].bound[cpuClass]);
  for (int32_t i = 0; i < ScheduleCount(e, cpuClass); ++i) {
    if (ScheduleAt(e, cpuClass, i)->kernels == kernels) return i;
  }
  return -1;
}

const char* BoundScheduleName(Export e, CpuClass cpuClass) {
  // An index of -1 is rejected by ScheduleAt, which leads to "none".
  const Schedule* const schedule = ScheduleAt(e, cpuClass, BoundSchedule(e, cpuClass));
  return schedule != nullptr ? schedule->name : "none";
}

int32_t ForceSchedule(Export e, CpuClass cpuClass, int32_t index) {
  if (!ProcessorHasSchedule(e, cpuClass, index)) return 0;
  // Only the class's kernel pointer changes; the export's slot keeps whichever class it holds.
  __atomic_store_n(&kExportSchedules[e].bound[cpuClass], ScheduleAt(e, cpuClass, index)->kernels,
                   __ATOMIC_RELAXED);
  return 1;
}

void UnbindExports() {
  // The cast erases the signature, so the compiler cannot catch a resolver stored in another
  // export's slot.
  __atomic_store_n(&g_slotDctInv, reinterpret_cast<AnyFn>(&ResolveDctInv), __ATOMIC_RELAXED);
  __atomic_store_n(&g_slotDctFwd, reinterpret_cast<AnyFn>(&ResolveDctFwd), __ATOMIC_RELAXED);
  __atomic_store_n(&g_slotResize, reinterpret_cast<AnyFn>(&ResolveResize), __ATOMIC_RELAXED);
  __atomic_store_n(&g_slotYuv420ToRgb, reinterpret_cast<AnyFn>(&ResolveYuv420ToRgb),
                   __ATOMIC_RELAXED);
  ForgetBinding();
}

}  // namespace tzm
