// Super-sampling rows, MMX class: bit-identical to the generic class. The
// mode-0 row sums use MMX 32-bit additions; MMX has no floating point, so
// the float and double arithmetic of modes 1 to 3 is the generic code itself
// (SuperScalarOps, compiled here with this class's flags).
#include "resize/super_rows_mmx.h"

#include "resize/super_rows_driver.h"

namespace tzm {
namespace mmx {
namespace {

using SuperOps = SuperMmxIntegerOps<SuperScalarOps>;

}  // namespace

int32_t ResizeSuperRows(const uint8_t* srcRoiOrigin, uint8_t* dst, int32_t srcStep, int32_t dstStep,
                        int32_t accColumns, int32_t srcRows, int32_t dstWidth, int32_t dstHeight,
                        double sx, double sy, double area, int32_t superMode) {
  return DriveSuperRows<SuperOps>(srcRoiOrigin, dst, srcStep, dstStep, accColumns, srcRows,
                                  dstWidth, dstHeight, sx, sy, area, superMode);
}

}  // namespace mmx
}  // namespace tzm
