// Load-time binding: binding one class's column of the dispatch table, and
// the waterfall walk over it (attach.cpp runs it for the real processor).
#include "dispatch/dispatch.h"
#include "dispatch/schedule.h"

namespace tzm {

const char kLoadFailureText[] = " No tzm matching to CPU was found during the Waterfall";
const char kLoadFailureCaption[] = "Set tzm library error";

int32_t BindClassWith(const DispatchRecord* table, int32_t count, CpuClass cpuClass) {
  for (int32_t i = 0; i < count; ++i) {
    const AnyFn impl = table[i].impl[cpuClass];
    if (impl == nullptr) return 0;
    __atomic_store_n(table[i].slot, impl, __ATOMIC_RELAXED);
  }
  return 1;
}

// The class's slots, and behind its entries the best schedule of each export
// this processor supports.
int32_t BindClass(CpuClass cpuClass) {
  if (cpuClass < CpuClassGeneric || cpuClass > CpuClassSse2) return 0;
  BindSchedules(cpuClass, ProcessorFeatures());
  return BindClassWith(kDispatchTable, kDispatchRecordCount, cpuClass);
}

int32_t WaterfallClass(const DispatchRecord* table, int32_t count, int32_t cpuClass) {
  if (count <= 0 || cpuClass < 0 || cpuClass >= kCpuClassCount) return -1;
  for (const int32_t candidate : kWaterfallTable[cpuClass]) {
    if (candidate >= kWaterfallEnd) break;
    bool complete = true;
    for (int32_t i = 0; i < count; ++i) complete = complete && table[i].impl[candidate] != nullptr;
    if (complete) return candidate;
  }
  return -1;
}

int32_t LibraryAttachWith(const DispatchRecord* table, int32_t count, int32_t cpuClass,
                          FailurePresenter present) {
  if (count > 0 && cpuClass >= 0 && cpuClass < kCpuClassCount) {
    for (const int32_t candidate : kWaterfallTable[cpuClass]) {
      if (candidate >= kWaterfallEnd) break;
      if (BindClassWith(table, count, static_cast<CpuClass>(candidate)) != 0) return 1;
    }
  }
  present(kLoadFailureText, kLoadFailureCaption);
  return 0;
}

}  // namespace tzm
