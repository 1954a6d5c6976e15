// Schedules under a class. A class fixes the bytes of every export; a
// schedule is one instruction-set form of that class's own arithmetic, giving
// exactly those bytes. Each family's class table lists, per class and export,
// its schedules best first with the processor features each needs; binding a
// class picks, once, the first one this processor supports. The class entry
// then runs the kernels of the schedule bound for it.
//
// The last schedule of every list needs nothing beyond the class itself: a
// processor that may run the class may run it.
#ifndef TZM_DISPATCH_SCHEDULE_H
#define TZM_DISPATCH_SCHEDULE_H

#include <stdint.h>

#include "dispatch/dispatch.h"
#include "dispatch/types.h"

namespace tzm {

// Processor features a schedule may need, beyond its class. Read from CPUID
// leaves 1 and 7 and, for the AVX register sets, from XGETBV: the operating
// system must save the wider registers too.
enum Feature : uint32_t {
  kFeatureSse2 = 1u << 0,      // leaf 1 EDX bit 26
  kFeatureSsse3 = 1u << 1,     // leaf 1 ECX bit 9
  kFeatureSse41 = 1u << 2,     // leaf 1 ECX bit 19
  kFeatureAvx2 = 1u << 3,      // leaf 7 EBX bit 5, AVX and YMM state enabled
  kFeatureAvx512bw = 1u << 4,  // leaf 7 EBX bits 16 and 30, ZMM and mask state enabled
  kFeatureNeon = 1u << 5,      // every aarch64 processor
};

// One schedule: its name ("scalar", "sse2", "avx2", "neon", ...), the
// features it needs, and the family's kernel record it runs (a
// Yuv420ClassKernels, DctClassCores or ResizeClassRows).
struct Schedule {
  const char* name;
  uint32_t needs;
  const void* kernels;
};

// A class's schedules of one export, best first, ended by the first entry
// without a name.
constexpr int32_t kMaxSchedules = 4;
struct ScheduleList {
  Schedule list[kMaxSchedules];
};

// One export's schedules: a list per class, and the kernel record each
// class's entry runs now (written by the binding, read by the entries with
// relaxed atomic accesses).
struct ExportSchedules {
  const ScheduleList* perClass;  // [kCpuClassCount]
  const void** bound;            // [kCpuClassCount]
};

// Indexed by the export numbers of inspect.h (inverse DCT, forward DCT,
// resize, colour conversion); the families define the lists and records.
extern const ExportSchedules kExportSchedules[4];

// The kernel record a class entry runs now.
static inline const void* BoundKernels(const void* const* bound) {
  return __atomic_load_n(bound, __ATOMIC_RELAXED);
}

// The features of this processor (read once, then remembered).
uint32_t ProcessorFeatures();

// The features a probe reports; tests present their own CPUID and XGETBV.
uint32_t ReadProcessorFeatures(const CpuProbe& probe);

// Number of schedules in a list.
int32_t ScheduleListCount(const ScheduleList& list);

// The first schedule of the list whose needs `features` covers; the last
// one (which needs nothing) when none does.
int32_t PickSchedule(const ScheduleList& list, uint32_t features);

// Binds, for every export, the best schedule of class `cpuClass` that
// `features` allows.
void BindSchedules(CpuClass cpuClass, uint32_t features);

}  // namespace tzm

#endif  // TZM_DISPATCH_SCHEDULE_H
