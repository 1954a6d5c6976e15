// The benchmark binary: this library's exports in every processor class, the
// memcpy floor of each operation and whichever peer libraries were found.
// With --sweep it runs the size sweep instead (bench_sweep.cpp).
#include <benchmark/benchmark.h>
#include <string.h>

#include "bench_support.h"
#include "benchmarks.h"

#if defined(TZM_BENCH_LIBYUV)
#include <libyuv/cpu_id.h>
#endif
#if defined(TZM_BENCH_SWSCALE) || defined(TZM_BENCH_AVDCT)
extern "C" {
#include <libavutil/cpu.h>
}
#endif

namespace tzm_bench {

void RegisterCopyFloor(const std::string& operation, const std::string& size, size_t bytes,
                       int64_t items) {
  benchmark::RegisterBenchmark(
      (operation + "/" + size + "/copy").c_str(), [bytes, items](benchmark::State& state) {
        AlignedBuffer from(bytes);
        AlignedBuffer to(bytes);
        memset(from.data(), 0x5A, bytes);
        memset(to.data(), 0, bytes);
        for (auto _ : state) {
          memcpy(to.data(), from.data(), bytes);
          benchmark::DoNotOptimize(to.data());
          benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
        state.SetItemsProcessed(state.iterations() * items);
      });
}

// --peers-sse2: the peers limited to the instruction sets up to SSE2, as the
// SSE2 schedules are. libyuv and FFmpeg are told here; OpenCV reads its
// limit (OPENCV_CPU_DISABLE) from the environment when it is loaded, which
// bench/compare --peers-sse2 sets.
void CapPeersAtSse2() {
#if defined(TZM_BENCH_LIBYUV)
  libyuv::MaskCpuFlags(libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2);
#endif
#if defined(TZM_BENCH_SWSCALE) || defined(TZM_BENCH_AVDCT)
  av_force_cpu_flags(AV_CPU_FLAG_MMX | AV_CPU_FLAG_MMXEXT | AV_CPU_FLAG_SSE | AV_CPU_FLAG_SSE2);
#endif
}

}  // namespace tzm_bench

int main(int argc, char** argv) {
  // --sweep and --peers-sse2 are ours; the remaining arguments go to Google Benchmark.
  bool sweep = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--sweep") == 0) {
      sweep = true;
    } else if (strcmp(argv[i], "--peers-sse2") == 0) {
      tzm_bench::CapPeersAtSse2();
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (sweep) {
    tzm_bench::RegisterSweepBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  }
  tzm_bench::RegisterColorBenchmarks();
  tzm_bench::RegisterResizeBenchmarks();
  tzm_bench::RegisterDctBenchmarks();
#ifdef TZM_BENCH_OPENCV
  tzm_bench::RegisterOpencvBenchmarks();
#endif
#ifdef TZM_BENCH_LIBYUV
  tzm_bench::RegisterLibyuvBenchmarks();
#endif
#ifdef TZM_BENCH_SWSCALE
  tzm_bench::RegisterSwscaleBenchmarks();
#endif
#ifdef TZM_BENCH_AVDCT
  tzm_bench::RegisterAvdctBenchmarks();
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
