// tzmiResize_8u_C3R with each method, class and size, with the memcpy of the
// output beside it. The whole source image is the region of interest and the
// factors are the ratios of the sizes.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "benchmarks.h"
#include "tzm/tzm.h"

namespace tzm_bench {

// Times one resize method for one variant and one pair of sizes, and registers the combinations
// worth measuring. On entry the benchmark binds the variant, takes the shared source picture, and
// makes one checked call before the timed loop, whose own results are not examined. The load-time
// binding is put back once the loop and its counters are done.
void ResizeBenchmark(benchmark::State& state, Variant variant, ResizeCase c,
                     int32_t interpolation) {
  const std::string why = BindExport(tzm::ExportResize, variant);
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const RgbPicture& src = SharedRgb(c.srcWidth, c.srcHeight);
  const int32_t dstStep = c.dstWidth * 3;
  AlignedBuffer dst(static_cast<size_t>(dstStep) * c.dstHeight);
  const ImageSize srcSize = {c.srcWidth, c.srcHeight};
  const ImageRect srcRoi = {0, 0, c.srcWidth, c.srcHeight};
  const ImageSize dstSize = {c.dstWidth, c.dstHeight};
  // Factors are destination over source, so 1920 to 1280 gives 0.667 and 640 to 1600 gives 2.5.
  const double xFactor = c.XFactor();
  const double yFactor = c.YFactor();
  const Status first = tzmiResize_8u_C3R(src.bytes.data(), srcSize, src.step, srcRoi, dst.data(),
                                         dstStep, dstSize, xFactor, yFactor, interpolation);
  if (first != StatusOk) {
    state.SkipWithError(("the resize returned status " + std::to_string(first)).c_str());
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(tzmiResize_8u_C3R(src.bytes.data(), srcSize, src.step, srcRoi,
                                               dst.data(), dstStep, dstSize, xFactor, yFactor,
                                               interpolation));
    // Makes the compiler assume the output is read here, so the writes to dst cannot be dropped.
    benchmark::ClobberMemory();
  }
  SetOutputCounters(state, static_cast<int64_t>(c.dstWidth) * c.dstHeight, 3);
  tzm::RestoreLoadTimeBinding();
}

void RegisterResizeBenchmarks() {
  for (const ResizeCase c : kResizeCases) {
    const std::string sizeName = SizeName(c.srcWidth, c.srcHeight, c.dstWidth, c.dstHeight);
    const int64_t pixels = static_cast<int64_t>(c.dstWidth) * c.dstHeight;
    for (const ResizeMethod method : kResizeMethods) {
      // Super-sampling needs both sides to shrink: 1920x1080 to 960x540 is kept, while 640x480 to
      // 1600x1200 is registered for the other methods only.
      if (method.interpolation == InterpSuper && !c.Reduces()) continue;
      const std::string prefix = std::string(method.operation) + "/" + sizeName + "/";
      for (const Variant& v : Variants(tzm::ExportResize)) {
        benchmark::RegisterBenchmark((prefix + VariantName(v)).c_str(), ResizeBenchmark, v, c,
                                     method.interpolation);
      }
    }
    // One floor per size serves all four methods.
    RegisterCopyFloor("resize", sizeName, static_cast<size_t>(pixels) * 3, pixels);
  }
}

}  // namespace tzm_bench
