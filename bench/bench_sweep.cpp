// The size sweep: each export from about 0.1 to 64 megapixels (the DCT from
// 64 to 2^20 blocks) in the generic and SSE2 classes, with the memcpy of the
// same output beside each size. The time per output pixel or block against
// the size shows where the working set leaves each cache level.
//
// Registered only when tzm_bench is started with --sweep (it takes minutes
// and hundreds of megabytes). Names follow the usual scheme with the
// operation prefixed by "sweep_":
//   sweep_yuv420_to_rgb/<w>x<h>/<impl>          the picture
//   sweep_resize_linear/<w>x<h>-<w'>x<h'>/<impl> source and destination
//   sweep_dct_fwd/<n>blocks/<impl>, sweep_dct_inv/<n>blocks/<impl>
#include <benchmark/benchmark.h>
#include <math.h>
#include <string.h>

#include <string>

#include "bench_support.h"
#include "benchmarks.h"
#include "tzm/tzm.h"

namespace tzm_bench {
namespace {

constexpr tzm::CpuClass kSweepClasses[] = {tzm::CpuClassGeneric, tzm::CpuClassSse2};

// Picture sizes of the sweep, in megapixels; each is made 4:3, with even sides.
constexpr double kSweepMegapixels[] = {0.1, 0.2, 0.5, 1, 2, 4, 8, 16, 32, 64};

PictureSize SweepPicture(double megapixels) {
  const double pixels = megapixels * 1e6;
  const int32_t width = 2 * static_cast<int32_t>(lround(sqrt(pixels * 4.0 / 3.0) / 2.0));
  const int32_t height = 2 * static_cast<int32_t>(lround(pixels / width / 2.0));
  return {width, height};
}

// The resize of the sweep: linear by two thirds on each side (the shape of
// 1920x1080 to 1280x720), sized by the source picture.
ResizeCase SweepResize(double megapixels) {
  const PictureSize src = SweepPicture(megapixels);
  return {src.width, src.height, src.width * 2 / 3, src.height * 2 / 3};
}

constexpr int32_t kMaxSweepBlocks = 1 << 20;

// The largest batch of samples or coefficients, made once; each size
// transforms a copy of its first blocks.
const int16_t* SweepDctInput(bool forward) {
  static AlignedBuffer samples, coefficients;
  AlignedBuffer& input = forward ? samples : coefficients;
  if (input.data() == nullptr) {
    input = AlignedBuffer(static_cast<size_t>(kMaxSweepBlocks) * 128);
    int16_t* const blocks = reinterpret_cast<int16_t*>(input.data());
    if (forward) {
      FillDctSamples(blocks, kMaxSweepBlocks, 11);
    } else {
      FillDctCoefficients(blocks, kMaxSweepBlocks, 12);
    }
  }
  return reinterpret_cast<const int16_t*>(input.data());
}

void DctSweep(benchmark::State& state, tzm::CpuClass cpuClass, bool forward, int32_t count) {
  const std::string why = BindExport(forward ? tzm::ExportDctFwd : tzm::ExportDctInv, cpuClass);
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  AlignedBuffer batch(static_cast<size_t>(count) * 128);
  int16_t* const blocks = reinterpret_cast<int16_t*>(batch.data());
  memcpy(blocks, SweepDctInput(forward), batch.size());
  Status(TZM_CALL* const transform)(int16_t*) =
      forward ? &tzmiDCT8x8Fwd_16s_C1I : &tzmiDCT8x8Inv_16s_C1I;
  for (auto _ : state) {
    for (int32_t b = 0; b < count; ++b) transform(blocks + b * 64);
    benchmark::ClobberMemory();
  }
  SetOutputCounters(state, count, 128);
  tzm::RestoreLoadTimeBinding();
}

}  // namespace

void RegisterSweepBenchmarks() {
  for (const double megapixels : kSweepMegapixels) {
    const PictureSize size = SweepPicture(megapixels);
    const std::string name = SizeName(size.width, size.height);
    for (const tzm::CpuClass cpuClass : kSweepClasses) {
      benchmark::RegisterBenchmark(("sweep_yuv420_to_rgb/" + name + "/" + ClassName(cpuClass)).c_str(),
                                   ColorBenchmark, cpuClass, size);
    }
    const int64_t pixels = static_cast<int64_t>(size.width) * size.height;
    RegisterCopyFloor("sweep_yuv420_to_rgb", name, static_cast<size_t>(pixels) * 3, pixels);
  }
  for (const double megapixels : kSweepMegapixels) {
    const ResizeCase c = SweepResize(megapixels);
    const std::string name = SizeName(c.srcWidth, c.srcHeight, c.dstWidth, c.dstHeight);
    for (const tzm::CpuClass cpuClass : kSweepClasses) {
      benchmark::RegisterBenchmark(("sweep_resize_linear/" + name + "/" + ClassName(cpuClass)).c_str(),
                                   ResizeBenchmark, cpuClass, c, InterpLinear);
    }
    const int64_t pixels = static_cast<int64_t>(c.dstWidth) * c.dstHeight;
    RegisterCopyFloor("sweep_resize_linear", name, static_cast<size_t>(pixels) * 3, pixels);
  }
  for (const bool forward : {true, false}) {
    const std::string operation = forward ? "sweep_dct_fwd" : "sweep_dct_inv";
    for (int32_t count = 64; count <= kMaxSweepBlocks; count *= 2) {
      const std::string name = std::to_string(count) + "blocks";
      for (const tzm::CpuClass cpuClass : kSweepClasses) {
        benchmark::RegisterBenchmark((operation + "/" + name + "/" + ClassName(cpuClass)).c_str(),
                                     DctSweep, cpuClass, forward, count);
      }
      RegisterCopyFloor(operation, name, static_cast<size_t>(count) * 128, count);
    }
  }
}

}  // namespace tzm_bench
