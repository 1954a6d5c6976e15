// LibraryAttach for the real processor and the real dispatch table.
#include "frame/dispatch.h"
#include "frame/platform.h"

namespace tzm {

int32_t LibraryAttach() {
  const CpuClass cpuClass = CpuTypeToClass(ClassifyProcessor());
  return LibraryAttachWith(kDispatchTable, kDispatchRecordCount, cpuClass, PresentLoadFailure);
}

}  // namespace tzm
