// The four operations as the tool calls them: through the exports (whatever
// the library bound) or straight from one column of the dispatch table.
#ifndef TZM_TOOLS_KERNELS_H
#define TZM_TOOLS_KERNELS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "dispatch/inspect.h"

namespace tzm_tool {

// The exports of this build, in the order of the dispatch records.
enum Export {
  kExportDctInv = tzm::ExportDctInv,
  kExportDctFwd = tzm::ExportDctFwd,
  kExportResize = tzm::ExportResize,
  kExportYuv = tzm::ExportYuv420ToRgb,
};
constexpr int kExportCount = tzm::kExportCount;

const char* ExportName(Export e);

// One implementation per export; null where the build has none.
struct Kernels {
  tzm::DctFn dctInv = nullptr;
  tzm::DctFn dctFwd = nullptr;
  tzm::ResizeFn resize = nullptr;
  tzm::Yuv420ToRgbFn yuv = nullptr;

  bool Has(Export e) const;
};

// The exports themselves, for each export this build has.
Kernels BoundKernels();

// Column cpuClass of the dispatch table (null entries for absent records).
Kernels ClassKernels(tzm::CpuClass cpuClass);

// The class every slot is bound to, or -1 when the slots are empty or mixed.
int32_t BoundClass();

// Classes whose column of the dispatch table is complete.
std::vector<tzm::CpuClass> CompleteClasses();

const char* ClassName(int32_t cpuClass);
bool ParseClass(const std::string& name, tzm::CpuClass* cpuClass);

// "StatusBadSize (-6): a width or height is zero or negative".
std::string StatusText(Status s);

// Binds cpuClass for the rest of the run. False, with a one-line reason,
// when the processor lacks the class or the build lacks an implementation.
bool SelectClass(tzm::CpuClass cpuClass, std::string* error);

}  // namespace tzm_tool

#endif  // TZM_TOOLS_KERNELS_H
