// The benchmark binary: this library's exports in every processor class, the
// memcpy floor of each operation and whichever peer libraries were found.
#include <benchmark/benchmark.h>

#include "benchmarks.h"

int main(int argc, char** argv) {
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
