// Super-sampling rows, generic class: scalar integer sums in mode 0, float
// accumulators and double running sums (rounded to float once per pixel)
// otherwise.
#include "resize/super_generic_ops.h"
#include "resize/super_rows_driver.h"

namespace tzm {
namespace generic {

Status ResizeSuperRows(const SuperRowsArgs& args) { return DriveSuperRows<SuperGenericOps>(args); }

}  // namespace generic
}  // namespace tzm
