// FFmpeg's public 8x8 DCT interface (AVDCT) with its default algorithms, the
// ones the codecs pick for this processor. Its forward transform is scaled
// differently from the orthonormal one, which does not matter for timing.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avdct.h>
#include <libavutil/mem.h>
}

#include "bench_support.h"
#include "benchmarks.h"

namespace tzm_bench {
namespace {

void AvdctBenchmark(benchmark::State& state, bool forward) {
  AVDCT* const dct = avcodec_dct_alloc();
  if (dct == nullptr || avcodec_dct_init(dct) < 0) {
    av_free(dct);
    state.SkipWithError("avcodec_dct_init failed");
    return;
  }
  void (*const transform)(int16_t*) = forward ? dct->fdct : dct->idct;
  if (transform == nullptr) {
    av_free(dct);
    state.SkipWithError("this build of libavcodec has no such transform");
    return;
  }
  // AVDCT wants 16-byte aligned blocks; the batch is 64-byte aligned.
  AlignedBuffer batch(static_cast<size_t>(kDctBatch) * 64 * sizeof(int16_t));
  int16_t* const blocks = reinterpret_cast<int16_t*>(batch.data());
  if (forward) {
    FillDctSamples(blocks, kDctBatch, 11);
  } else {
    FillDctCoefficients(blocks, kDctBatch, 12);
  }
  for (auto _ : state) {
    for (int32_t b = 0; b < kDctBatch; ++b) transform(blocks + b * 64);
    benchmark::ClobberMemory();
  }
  av_free(dct);
  SetOutputCounters(state, kDctBatch, 128);
}

}  // namespace

void RegisterAvdctBenchmarks() {
  const std::string sizeName = DctSizeName();
  benchmark::RegisterBenchmark(("dct_fwd/" + sizeName + "/avdct").c_str(), AvdctBenchmark, true);
  benchmark::RegisterBenchmark(("dct_inv/" + sizeName + "/avdct").c_str(), AvdctBenchmark, false);
}

}  // namespace tzm_bench
