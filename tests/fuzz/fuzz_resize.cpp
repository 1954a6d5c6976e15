// Fuzzes tzmiResize_8u_C3R. The source holds exactly the bytes a correct
// caller must provide for the whole image ((H - 1) rows of srcStep plus one
// row of 3 W bytes); the destination exactly its region. The harness checks
// the status set, that nothing outside the written dw' x dh' region changes,
// and that a non-zero status writes nothing.
#include <math.h>
#include <stdio.h>

#include "fuzz_input.h"
#include "resize/resize.h"
#include "tzm/tzm.h"

namespace {

size_t ImageBytes(int32_t width, int32_t height, int32_t step) {
  if (width <= 0 || height <= 0 || step <= 0) return 0;
  return static_cast<size_t>(height - 1) * static_cast<size_t>(step) +
         3 * static_cast<size_t>(width);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tzm_fuzz::FuzzInput in(data, size);
  tzm_fuzz::BindFuzzClass(in.Byte());
  const uint8_t flags = in.Byte();
  const ImageSize srcSize{in.Int(-2, 70), in.Int(-2, 70)};
  const int32_t srcStep = (flags & 4) ? in.Int(-4, 260) : 3 * (srcSize.width > 0 ? srcSize.width : 1) + in.Int(0, 9);
  const ImageRect roi{in.Int(-2, 72), in.Int(-2, 72), in.Int(-2, 80), in.Int(-2, 80)};
  const ImageSize dstSize{in.Int(-2, 160), in.Int(-2, 160)};
  const int32_t dstStep = (flags & 8) ? in.Int(-4, 500) : 3 * (dstSize.width > 0 ? dstSize.width : 1) + in.Int(0, 9);
  const double xFactor = in.Factor();
  const double yFactor = in.Factor();
  static const int32_t kInterp[] = {1, 2, 4, 8, 0, 3, -1, 16};
  const int32_t interpolation = kInterp[in.Byte() % 8];

  tzm_fuzz::Guarded src(ImageBytes(srcSize.width, srcSize.height, srcStep), 11);
  for (size_t i = 0; i < src.size(); ++i) src.data()[i] = in.Byte() ^ static_cast<uint8_t>(i * 13);
  const std::vector<uint8_t> srcCopy(src.data(), src.data() + src.size());
  tzm_fuzz::Guarded dst(ImageBytes(dstSize.width, dstSize.height, dstStep), 12);

  const Status s = tzmiResize_8u_C3R((flags & 1) ? nullptr : src.data(), srcSize, srcStep, roi,
                                     (flags & 2) ? nullptr : dst.data(), dstStep, dstSize,
                                     xFactor, yFactor, interpolation);
  TZM_FUZZ_CHECK(s == StatusOk || s == StatusRoiOutsideSource || s == StatusBadSize ||
                 s == StatusNullPointer || s == StatusNoMemory || s == StatusBadStep ||
                 s == StatusBadInterpolation || s == StatusBadFactor);
  TZM_FUZZ_CHECK(src.GuardsIntact() && dst.GuardsIntact());
  TZM_FUZZ_CHECK(src.size() == 0 || memcmp(src.data(), srcCopy.data(), src.size()) == 0);
  if (s != StatusOk) {
    TZM_FUZZ_CHECK(dst.Unchanged());
    return 0;
  }
  // Nothing outside the 3 dw' x dh' bytes the library reports as its output
  // region changes (when the caller's rows do not overlap).
  const tzm::ResizeGeometry g =
      tzm::ResizeCrop(src.data(), srcSize, srcStep, roi, dstSize, xFactor, yFactor);
  if (dstStep >= 3 * g.dstWidth) {
    for (size_t i = 0; i < dst.size(); ++i) {
      const size_t row = i / static_cast<size_t>(dstStep);
      const size_t col = i % static_cast<size_t>(dstStep);
      const bool written = row < static_cast<size_t>(g.dstHeight) &&
                           col < 3 * static_cast<size_t>(g.dstWidth);
      if (!written) TZM_FUZZ_CHECK(!dst.ByteChanged(i));
    }
  }
  return 0;
}
