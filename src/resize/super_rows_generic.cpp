// Super-sampling rows, generic class: scalar integer sums in mode 0, float
// accumulators and double running sums (rounded to float once per pixel)
// otherwise.
#include "resize/super_rows_driver.h"

namespace tzm {
namespace generic {

int32_t ResizeSuperRows(const uint8_t* srcRoiOrigin, uint8_t* dst, int32_t srcStep, int32_t dstStep,
                        int32_t accColumns, int32_t srcRows, int32_t dstWidth, int32_t dstHeight,
                        double sx, double sy, double area, int32_t superMode) {
  return DriveSuperRows<SuperScalarOps>(srcRoiOrigin, dst, srcStep, dstStep, accColumns, srcRows,
                                        dstWidth, dstHeight, sx, sy, area, superMode);
}

}  // namespace generic
}  // namespace tzm
