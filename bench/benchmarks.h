// Registration of the benchmark families; tzm_bench.cpp calls every one that
// was compiled in.
#ifndef TZM_BENCH_BENCHMARKS_H
#define TZM_BENCH_BENCHMARKS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include <benchmark/benchmark.h>

#include "bench_support.h"

namespace tzm_bench {


// Bytes and items per second for `items` output items of `bytesPerItem` bytes per call.
inline void SetOutputCounters(benchmark::State& state, int64_t items, int64_t bytesPerItem) {
  state.SetItemsProcessed(state.iterations() * items);
  state.SetBytesProcessed(state.iterations() * items * bytesPerItem);
}

// Registers "<operation>/<size>/copy": memcpy of `bytes`, counting `items` per call.
void RegisterCopyFloor(const std::string& operation, const std::string& size, size_t bytes,
                       int64_t items);

// The timed calls, shared by the fixed sizes and the size sweep: one export
// in one class (and schedule) on one picture (skipped where the class cannot run or the
// first call fails).
void ColorBenchmark(benchmark::State& state, Variant variant, PictureSize size);
void ResizeBenchmark(benchmark::State& state, Variant variant, ResizeCase c,
                     int32_t interpolation);

void RegisterColorBenchmarks();
void RegisterResizeBenchmarks();
void RegisterDctBenchmarks();
// The size sweep, registered instead of the others when tzm_bench is run with --sweep.
void RegisterSweepBenchmarks();

// Peers, present only when the library was found at configure time.
void RegisterOpencvBenchmarks();
void RegisterLibyuvBenchmarks();
void RegisterSwscaleBenchmarks();
void RegisterAvdctBenchmarks();

}  // namespace tzm_bench

#endif  // TZM_BENCH_BENCHMARKS_H
