// Super-sampling rows, generic class in SSE2 instructions: the operations of
// super_generic_x86_ops.h (the same operations as the scalar code, several
// samples at once) under the shared row driving, so the generic bytes.
#include "resize/super_rows_driver.h"
#include "resize/super_generic_x86_ops.h"

namespace tzm {
namespace generic_sse2 {

__attribute__((force_align_arg_pointer)) Status ResizeSuperRows(const SuperRowsArgs& args) {
  return DriveSuperRows<SuperGenericSse2Ops>(args);
}

}  // namespace generic_sse2
}  // namespace tzm
