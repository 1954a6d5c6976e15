// libyuv: I420ToRAW (stores R, G, B per pixel, the byte order of this
// library's output) and RGBScale, its scaler for 24-bit pixels. RGBScale has
// no bicubic filter, so the cubic rows have no libyuv entry; super-sampling is
// compared with its box filter.
#include <benchmark/benchmark.h>

#include <libyuv/convert_argb.h>
#include <libyuv/scale_rgb.h>

#include "bench_support.h"
#include "benchmarks.h"

namespace tzm_bench {
namespace {

void LibyuvColor(benchmark::State& state, PictureSize size) {
  const I420Picture& picture = SharedI420(size);
  AlignedBuffer rgb(static_cast<size_t>(size.width) * size.height * 3);
  for (auto _ : state) {
    libyuv::I420ToRAW(picture.planes[0], size.width, picture.planes[1], picture.chromaWidth,
                      picture.planes[2], picture.chromaWidth, rgb.data(), size.width * 3,
                      size.width, size.height);
    benchmark::ClobberMemory();
  }
  SetOutputCounters(state, static_cast<int64_t>(size.width) * size.height, 3);
}

void LibyuvResize(benchmark::State& state, ResizeCase c, libyuv::FilterMode filter) {
  const RgbPicture& src = SharedRgb(c.srcWidth, c.srcHeight);
  AlignedBuffer dst(static_cast<size_t>(c.dstWidth) * c.dstHeight * 3);
  for (auto _ : state) {
    libyuv::RGBScale(src.bytes.data(), src.step, c.srcWidth, c.srcHeight, dst.data(),
                     c.dstWidth * 3, c.dstWidth, c.dstHeight, filter);
    benchmark::ClobberMemory();
  }
  SetOutputCounters(state, static_cast<int64_t>(c.dstWidth) * c.dstHeight, 3);
}

}  // namespace

void RegisterLibyuvBenchmarks() {
  for (const PictureSize size : kColorCases) {
    benchmark::RegisterBenchmark(
        ("yuv420_to_rgb/" + SizeName(size.width, size.height) + "/libyuv").c_str(), LibyuvColor,
        size);
  }
  for (const ResizeCase c : kResizeCases) {
    for (const ResizeMethod method : kResizeMethods) {
      libyuv::FilterMode filter;
      switch (method.interpolation) {
        case InterpNearest:
          filter = libyuv::kFilterNone;
          break;
        case InterpLinear:
          filter = libyuv::kFilterBilinear;
          break;
        case InterpSuper:
          if (!c.Reduces()) continue;
          filter = libyuv::kFilterBox;
          break;
        default:
          continue;  // no bicubic filter
      }
      benchmark::RegisterBenchmark(
          (std::string(method.operation) + "/" +
           SizeName(c.srcWidth, c.srcHeight, c.dstWidth, c.dstHeight) + "/libyuv")
              .c_str(),
          LibyuvResize, c, filter);
    }
  }
}

}  // namespace tzm_bench
