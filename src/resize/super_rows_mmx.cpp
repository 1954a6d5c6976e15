// Super-sampling rows, MMX class: bit-identical to the generic class. The
// mode-0 row sums use MMX 32-bit additions; MMX has no floating point, so
// the float and double arithmetic of modes 1 to 3 is the generic code itself
// (SuperGenericOps, compiled here with this class's flags).
#include "resize/super_generic_ops.h"
#include "resize/super_mmx_integer_ops.h"
#include "resize/super_rows_driver.h"

namespace tzm {
namespace mmx {
namespace {

using SuperOps = SuperMmxIntegerOps<SuperGenericOps>;
static_assert(SuperOpsComplete<SuperOps>(), "incomplete super-sampling operations");

}  // namespace

Status ResizeSuperRows(const SuperRowsArgs& args) { return DriveSuperRows<SuperOps>(args); }

}  // namespace mmx
}  // namespace tzm
