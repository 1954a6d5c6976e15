// Super-sampling rows, generic class in SSE2 instructions: the row kernels of
// super_rows_generic_x86.h (the same operations as the scalar code, several
// samples at once) under the shared row driving, so the generic bytes.
#include "resize/super_rows_driver.h"
#include "resize/super_rows_generic_x86.h"

namespace tzm {
namespace generic_sse2 {

__attribute__((force_align_arg_pointer)) int32_t ResizeSuperRows(
    const uint8_t* srcRoiOrigin, uint8_t* dst, int32_t srcStep, int32_t dstStep,
    int32_t accColumns, int32_t srcRows, int32_t dstWidth, int32_t dstHeight, double sx, double sy,
    double area, int32_t superMode) {
  return DriveSuperRows<SuperGenericSse2Ops>(srcRoiOrigin, dst, srcStep, dstStep, accColumns,
                                             srcRows, dstWidth, dstHeight, sx, sy, area,
                                             superMode);
}

}  // namespace generic_sse2
}  // namespace tzm
