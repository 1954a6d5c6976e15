// Shared pieces of the benchmarks: binding one export to a class, aligned
// buffers, test pictures and the naming scheme the compare script reads.
//
// Every benchmark is named "<operation>/<size>/<implementation>":
//   operation      yuv420_to_rgb, resize_nearest, resize_linear, resize_cubic,
//                  resize_super, dct_fwd, dct_inv
//   size           "640x480", "1920x1080-1280x720" (source-destination), "1024blocks"
//   implementation generic, mmx, sse, sse2 (this library, one class bound
//                  with its best schedule for this processor), generic.sse2,
//                  generic.avx2, sse2.avx2, ... (one class with one of its
//                  schedules forced; for classes with several schedules),
//                  copy (memcpy of the same output size; for the resize one
//                  "resize/<size>/copy" per size), or a peer library
// Each reports bytes per second of output written and items per second
// (output pixels, or blocks for the DCT).
#ifndef TZM_BENCH_BENCH_SUPPORT_H
#define TZM_BENCH_BENCH_SUPPORT_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "dispatch/inspect.h"

namespace tzm_bench {


// What a benchmark of this library runs: a class, with its best schedule
// (schedule null) or the named one forced.
struct Variant {
  Variant(tzm::CpuClass c, const char* s = nullptr) : cpuClass(c), schedule(s) {}
  tzm::CpuClass cpuClass;
  const char* schedule;
};

// "generic", or "generic.sse2" for a forced schedule.
std::string VariantName(const Variant& v);

// Every class, and every schedule this processor runs of each class that has
// more than one for the export.
std::vector<Variant> Variants(tzm::Export which);

// Binds the variant's class with tzm::BindClass or, when that class's column
// is not complete, binds it for the one export `which` only, then forces its
// schedule. Returns an empty string on success, otherwise why the variant
// cannot run this export here.
std::string BindExport(tzm::Export which, const Variant& variant);

const char* ClassName(tzm::CpuClass cpuClass);

// A heap buffer aligned to 64 bytes; contents undefined until filled.
class AlignedBuffer {
 public:
  AlignedBuffer() = default;
  explicit AlignedBuffer(size_t size);
  ~AlignedBuffer();
  AlignedBuffer(AlignedBuffer&& other) noexcept;
  AlignedBuffer& operator=(AlignedBuffer&& other) noexcept;
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Fills with a smooth, picture-like pattern plus a little noise (fixed seed),
// so that no implementation meets only constant or only random data.
void FillPicture(uint8_t* data, int32_t width, int32_t height, int32_t channels, int32_t step,
                 uint32_t seed);

std::string SizeName(int32_t width, int32_t height);
std::string SizeName(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);

// The cases every implementation is measured on, ours and the peers alike.
struct PictureSize {
  int32_t width;
  int32_t height;
};
constexpr PictureSize kColorCases[] = {{640, 480}, {1920, 1080}};

struct ResizeCase {
  int32_t srcWidth, srcHeight, dstWidth, dstHeight;
  bool Reduces() const { return dstWidth < srcWidth && dstHeight < srcHeight; }
  double XFactor() const { return static_cast<double>(dstWidth) / srcWidth; }
  double YFactor() const { return static_cast<double>(dstHeight) / srcHeight; }
};
constexpr ResizeCase kResizeCases[] = {
    {1920, 1080, 1280, 720}, {1920, 1080, 960, 540}, {640, 480, 1600, 1200}};

// Resize methods: operation name and the library's interpolation code.
// Super-sampling is measured on reductions only.
struct ResizeMethod {
  const char* operation;
  int32_t interpolation;
};
constexpr ResizeMethod kResizeMethods[] = {{"resize_nearest", InterpNearest},
                                           {"resize_linear", InterpLinear},
                                           {"resize_cubic", InterpCubic},
                                           {"resize_super", InterpSuper}};

// Blocks transformed per iteration of a DCT benchmark (128 KiB of int16).
constexpr int32_t kDctBatch = 1024;
std::string DctSizeName();

// One I420 picture, planes contiguous (Y, then U, then V) so that peers that
// want a single buffer can use it as it is.
struct I420Picture {
  explicit I420Picture(PictureSize size);
  PictureSize size;
  int32_t chromaWidth, chromaHeight;
  AlignedBuffer bytes;
  const uint8_t* planes[3];
};

// An 8-bit three-channel picture with a tight row stride.
struct RgbPicture {
  RgbPicture(int32_t width, int32_t height, uint32_t seed);
  int32_t width, height, step;
  AlignedBuffer bytes;
};

// Pictures made once per size and kept for the whole run (test data is
// expensive to make at 1920x1080 and every benchmark is entered several times).
const I420Picture& SharedI420(PictureSize size);
const RgbPicture& SharedRgb(int32_t width, int32_t height);

// Fills a batch of blocks: sample-like values (-256..255) for the forward
// transform, coefficient-like values (large at low frequencies) for the inverse.
void FillDctSamples(int16_t* blocks, int32_t count, uint32_t seed);
void FillDctCoefficients(int16_t* blocks, int32_t count, uint32_t seed);

}  // namespace tzm_bench

#endif  // TZM_BENCH_BENCH_SUPPORT_H
