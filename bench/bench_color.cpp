// I420 to packed RGB through tzmiYUV420ToRGB_8u_P3C3, one benchmark per class
// and picture size, with the memcpy of the output beside it.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "benchmarks.h"
#include "tzm/tzm.h"

namespace tzm_bench {
// Times the I420 to RGB conversion for one variant at one picture size, and registers those runs
// next to a plain copy of the same output size. Registration only stores the variant and the size;
// binding, allocation and a trial conversion wait until the benchmark is entered, so a variant
// this processor cannot run shows up as skipped with its reason.
void ColorBenchmark(benchmark::State& state, Variant variant, PictureSize size) {
  const std::string why = BindExport(tzm::ExportYuv420ToRgb, variant);
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const I420Picture& picture = SharedI420(size);
  AlignedBuffer rgb(static_cast<size_t>(size.width) * size.height * 3);
  const ImageSize imageSize = {size.width, size.height};
  if (tzmiYUV420ToRGB_8u_P3C3(picture.planes, rgb.data(), imageSize) != StatusOk) {
    state.SkipWithError("the conversion failed");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(tzmiYUV420ToRGB_8u_P3C3(picture.planes, rgb.data(), imageSize));
    benchmark::ClobberMemory();
  }
  SetOutputCounters(state, static_cast<int64_t>(size.width) * size.height, 3);
  tzm::RestoreLoadTimeBinding();
}

void RegisterColorBenchmarks() {
  for (const PictureSize size : kColorCases) {
    const std::string sizeName = SizeName(size.width, size.height);
    for (const Variant& v : Variants(tzm::ExportYuv420ToRgb)) {
      benchmark::RegisterBenchmark(("yuv420_to_rgb/" + sizeName + "/" + VariantName(v)).c_str(),
                                   ColorBenchmark, v, size);
    }
    const int64_t pixels = static_cast<int64_t>(size.width) * size.height;
    // The copy moves the RGB output size, not the smaller I420 input: 640x480 gives 307200 * 3 =
    // 921600 bytes.
    RegisterCopyFloor("yuv420_to_rgb", sizeName, static_cast<size_t>(pixels) * 3, pixels);
  }
}

}  // namespace tzm_bench
