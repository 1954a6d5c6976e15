// FFmpeg's public 8x8 DCT interface (AVDCT), every algorithm the installed
// library offers. The algorithms are read from the option table of its
// class (the constants of its "dct" and "idct" options), so a newer FFmpeg
// brings its new ones along. Codes that resolve to the same function on this
// processor (auto and simple, xvid and xvidmmx, ...) are measured once, under
// the first name, with the others in the label (codes for other processors
// fall back to a portable function and turn up as aliases of each other). The transforms are scaled differently from the
// orthonormal one, which does not matter for timing.
#include <benchmark/benchmark.h>
#include <string.h>

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avdct.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include "bench_support.h"
#include "benchmarks.h"

namespace tzm_bench {
namespace {

using Transform = void (*)(int16_t*);

// The function one algorithm code gives, or null when it cannot be set up.
Transform TransformOf(bool forward, int64_t algorithm) {
  AVDCT* const dct = avcodec_dct_alloc();
  if (dct == nullptr) return nullptr;
  if (forward) {
    dct->dct_algo = static_cast<int>(algorithm);
  } else {
    dct->idct_algo = static_cast<int>(algorithm);
  }
  Transform transform = nullptr;
  if (avcodec_dct_init(dct) >= 0) transform = forward ? dct->fdct : dct->idct;
  av_free(dct);
  return transform;
}

struct Algorithm {
  std::string name;
  std::string aliases;  // other codes giving the same function, comma-separated
  Transform transform;
};

void AvdctBenchmark(benchmark::State& state, bool forward, const Algorithm* algorithm) {
  const Transform transform = algorithm->transform;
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
  SetOutputCounters(state, kDctBatch, 128);
  if (!algorithm->aliases.empty()) state.SetLabel("also " + algorithm->aliases);
}

}  // namespace

void RegisterAvdctBenchmarks() {
  const std::string sizeName = DctSizeName();
  const AVClass* const avdctClass = avcodec_dct_get_class();
  for (const bool forward : {true, false}) {
    const char* const unit = forward ? "dct" : "idct";
    const std::string prefix = std::string(forward ? "dct_fwd/" : "dct_inv/") + sizeName + "/avdct-";
    // Kept for the whole run: the benchmarks point at their entries.
    static std::vector<Algorithm> algorithms[2];
    std::vector<Algorithm>& found = algorithms[forward ? 0 : 1];
    const AVOption* option = nullptr;
    while ((option = av_opt_next(&avdctClass, option)) != nullptr) {
      if (option->type != AV_OPT_TYPE_CONST || option->unit == nullptr ||
          strcmp(option->unit, unit) != 0) {
        continue;
      }
      const Transform transform = TransformOf(forward, option->default_val.i64);
      if (transform == nullptr) continue;
      bool repeated = false;
      for (Algorithm& a : found) {
        if (a.transform != transform) continue;
        a.aliases += (a.aliases.empty() ? "" : ",") + std::string(option->name);
        repeated = true;
      }
      if (!repeated) found.push_back({option->name, "", transform});
    }
    for (const Algorithm& a : found) {
      benchmark::RegisterBenchmark((prefix + a.name).c_str(), AvdctBenchmark, forward, &a);
    }
  }
}

}  // namespace tzm_bench
