// tzmiDCT8x8Fwd_16s_C1I and tzmiDCT8x8Inv_16s_C1I per class on a batch of
// blocks, with the memcpy of the batch beside them.
//
// The batch is transformed in place again on every iteration. Both transforms
// are orthonormal, so the values keep the magnitude of the input (no growth,
// no saturation) and the batch stays a realistic workload.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "benchmarks.h"
#include "tzm/tzm.h"

namespace tzm_bench {
namespace {

void DctBenchmark(benchmark::State& state, Variant variant, bool forward) {
  const std::string why = BindExport(forward ? tzm::ExportDctFwd : tzm::ExportDctInv, variant);
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  AlignedBuffer batch(static_cast<size_t>(kDctBatch) * 64 * sizeof(int16_t));
  int16_t* const blocks = reinterpret_cast<int16_t*>(batch.data());
  if (forward) {
    FillDctSamples(blocks, kDctBatch, 11);
  } else {
    FillDctCoefficients(blocks, kDctBatch, 12);
  }
  Status(TZM_CALL* const transform)(int16_t*) =
      forward ? &tzmiDCT8x8Fwd_16s_C1I : &tzmiDCT8x8Inv_16s_C1I;
  if (transform(blocks) != StatusOk) {
    state.SkipWithError("the transform failed");
    return;
  }
  for (auto _ : state) {
    for (int32_t b = 0; b < kDctBatch; ++b) transform(blocks + b * 64);
    benchmark::ClobberMemory();
  }
  SetOutputCounters(state, kDctBatch, 128);
  tzm::RestoreLoadTimeBinding();
}

}  // namespace

void RegisterDctBenchmarks() {
  const std::string sizeName = DctSizeName();
  for (const bool forward : {true, false}) {
    const std::string operation = forward ? "dct_fwd" : "dct_inv";
    for (const Variant& v : Variants(forward ? tzm::ExportDctFwd : tzm::ExportDctInv)) {
      benchmark::RegisterBenchmark((operation + "/" + sizeName + "/" + VariantName(v)).c_str(),
                                   DctBenchmark, v, forward);
    }
    RegisterCopyFloor(operation, sizeName, static_cast<size_t>(kDctBatch) * 128, kDctBatch);
  }
}

}  // namespace tzm_bench
