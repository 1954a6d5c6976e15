// swscale (one thread): YUV420P to RGB24 at the same size.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "bench_support.h"
#include "benchmarks.h"

namespace tzm_bench {
namespace {

// Times whole-picture conversions on a context built before the loop, so setup stays out of the
// measurement. Either setup failure marks the run as skipped and returns before the loop starts.
void SwscaleColor(benchmark::State& state, PictureSize size) {
  SwsContext* const context = sws_alloc_context();
  if (context == nullptr) {
    state.SkipWithError("sws_alloc_context failed");
    return;
  }
  // These options must be set before sws_init_context, which prepares the conversion from them.
  // Equal source and destination sizes leave only the colour conversion to do.
  av_opt_set_int(context, "srcw", size.width, 0);
  av_opt_set_int(context, "srch", size.height, 0);
  av_opt_set_int(context, "src_format", AV_PIX_FMT_YUV420P, 0);
  av_opt_set_int(context, "dstw", size.width, 0);
  av_opt_set_int(context, "dsth", size.height, 0);
  av_opt_set_int(context, "dst_format", AV_PIX_FMT_RGB24, 0);
  av_opt_set_int(context, "sws_flags", SWS_BILINEAR, 0);
  av_opt_set_int(context, "threads", 1, 0);  // an option of newer versions; ignored if absent
  if (sws_init_context(context, nullptr, nullptr) < 0) {
    // A failed init does not release the context, so this early return must.
    sws_freeContext(context);
    state.SkipWithError("sws_init_context failed");
    return;
  }
  const I420Picture& picture = SharedI420(size);
  // Widening the width first keeps the product out of int arithmetic; 640 x 480 needs 921600
  // bytes.
  AlignedBuffer rgb(static_cast<size_t>(size.width) * size.height * 3);
  const uint8_t* const srcSlices[4] = {picture.planes[0], picture.planes[1], picture.planes[2],
                                       nullptr};
  const int srcStrides[4] = {size.width, picture.chromaWidth, picture.chromaWidth, 0};
  uint8_t* const dstSlices[4] = {rgb.data(), nullptr, nullptr, nullptr};
  const int dstStrides[4] = {size.width * 3, 0, 0, 0};
  for (auto _ : state) {
    // The slice starts at row 0 and spans the full height, so one iteration converts one picture.
    sws_scale(context, srcSlices, srcStrides, 0, size.height, dstSlices, dstStrides);
    benchmark::ClobberMemory();
  }
  sws_freeContext(context);
  SetOutputCounters(state, static_cast<int64_t>(size.width) * size.height, 3);
}

}  // namespace

void RegisterSwscaleBenchmarks() {
  for (const PictureSize size : kColorCases) {
    benchmark::RegisterBenchmark(
        ("yuv420_to_rgb/" + SizeName(size.width, size.height) + "/swscale").c_str(), SwscaleColor,
        size);
  }
}

}  // namespace tzm_bench
