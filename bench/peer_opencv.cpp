// OpenCV, single-threaded: cv::cvtColor with COLOR_YUV2RGB_I420 and
// cv::resize with the method matching each of this library's methods.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_support.h"
#include "benchmarks.h"

namespace tzm_bench {
namespace {

// Times the conversion from a shared picture into a preallocated image. The single-image layout
// needs even sides: 1080 rows of luma become 1620 rows in all.
void OpencvColor(benchmark::State& state, PictureSize size) {
  cv::setNumThreads(1);
  const I420Picture& picture = SharedI420(size);
  // cvtColor reads I420 as one single-channel image of height * 3 / 2 rows:
  // Y, then U, then V, which is how I420Picture lays out its planes.
  const cv::Mat yuv(size.height * 3 / 2, size.width, CV_8UC1,
                    const_cast<uint8_t*>(picture.planes[0]));
  AlignedBuffer rgbBytes(static_cast<size_t>(size.width) * size.height * 3);
  // Wraps rgbBytes without owning it. As size and type already match the result, cvtColor writes
  // here and does not allocate inside the timed loop.
  cv::Mat rgb(size.height, size.width, CV_8UC3, rgbBytes.data());
  for (auto _ : state) {
    cv::cvtColor(yuv, rgb, cv::COLOR_YUV2RGB_I420);
    benchmark::ClobberMemory();
  }
  SetOutputCounters(state, static_cast<int64_t>(size.width) * size.height, 3);
}

// Super-sampling takes the default branch and is paired with area averaging. Any other code lands
// there too, so a newly added method needs its own case.
int OpencvMethod(int32_t interpolation) {
  switch (interpolation) {
    case InterpNearest:
      return cv::INTER_NEAREST;
    case InterpLinear:
      return cv::INTER_LINEAR;
    case InterpCubic:
      return cv::INTER_CUBIC;
    default:
      return cv::INTER_AREA;
  }
}

void OpencvResize(benchmark::State& state, ResizeCase c, int32_t interpolation) {
  cv::setNumThreads(1);
  const RgbPicture& picture = SharedRgb(c.srcWidth, c.srcHeight);
  // The cast is needed because cv::Mat takes a non-const pointer; the image serves only as the
  // source, so the shared picture stays unchanged.
  const cv::Mat src(c.srcHeight, c.srcWidth, CV_8UC3, const_cast<uint8_t*>(picture.bytes.data()),
                    picture.step);
  AlignedBuffer dstBytes(static_cast<size_t>(c.dstWidth) * c.dstHeight * 3);
  cv::Mat dst(c.dstHeight, c.dstWidth, CV_8UC3, dstBytes.data());
  const int method = OpencvMethod(interpolation);
  for (auto _ : state) {
    // Zero factors make OpenCV derive the scale from the two sizes, which matches the ratios used
    // for this library. The matching dst keeps its buffer.
    cv::resize(src, dst, dst.size(), 0, 0, method);
    benchmark::ClobberMemory();
  }
  SetOutputCounters(state, static_cast<int64_t>(c.dstWidth) * c.dstHeight, 3);
}

}  // namespace

// Reuses the operation and size names of this library's benchmarks, so results line up and differ
// only in the last part.
void RegisterOpencvBenchmarks() {
  for (const PictureSize size : kColorCases) {
    benchmark::RegisterBenchmark(
        ("yuv420_to_rgb/" + SizeName(size.width, size.height) + "/opencv").c_str(), OpencvColor,
        size);
  }
  for (const ResizeCase c : kResizeCases) {
    for (const ResizeMethod method : kResizeMethods) {
      // The same exclusion as for this library's own resize, so no OpenCV row lacks a counterpart:
      // two reductions with four methods and one enlargement with three give 11.
      if (method.interpolation == InterpSuper && !c.Reduces()) continue;
      benchmark::RegisterBenchmark(
          (std::string(method.operation) + "/" +
           SizeName(c.srcWidth, c.srcHeight, c.dstWidth, c.dstHeight) + "/opencv")
              .c_str(),
          OpencvResize, c, method.interpolation);
    }
  }
}

}  // namespace tzm_bench
