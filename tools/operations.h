// The tool's operations on whole pictures, each run with a given set of
// kernels so that the classes can be compared with each other.
#ifndef TZM_TOOLS_OPERATIONS_H
#define TZM_TOOLS_OPERATIONS_H

#include <stdint.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "image_io.h"
#include "kernels.h"

namespace tzm_tool {

// A planar I420 picture: Y plane, then U, then V, each packed.
struct I420 {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;

  static size_t ByteCount(int width, int height);
  const uint8_t* Y() const { return bytes.data(); }
  const uint8_t* U() const { return bytes.data() + static_cast<size_t>(width) * height; }
  const uint8_t* V() const { return U() + ChromaSize(); }
  size_t ChromaSize() const { return static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2); }
};

Status ConvertI420(const Kernels& k, const I420& picture, RgbImage* out);

// One resize call: the whole picture's srcRoi scaled by the factors into a
// destination of dstWidth x dstHeight.
struct ResizeRequest {
  ImageRect roi = {0, 0, 0, 0};
  double xFactor = 1.0;
  double yFactor = 1.0;
  int32_t dstWidth = 1;
  int32_t dstHeight = 1;
  int32_t interpolation = InterpLinear;
};

// The ROI length the resize uses along one axis: cut at the picture's edge.
int64_t CroppedLength(int64_t origin, int64_t length, int64_t imageLength);

// The output-size rule of the resize along one axis: the cropped ROI
// length times the factor, plus 1e-7 against factors just below a whole
// result. The destination the library writes and the size --scale asks
// for both come from it.
double ScaledExtent(int64_t origin, int64_t length, int64_t imageLength, double factor);

// The destination size the library writes for a request: the requested size
// cut to the scaled, cropped ROI (at least 1), as the resize does.
void ResizeOutputSize(const RgbImage& src, const ResizeRequest& r, int32_t* width, int32_t* height);

// What the command line asks of a resize, before the picture's size is known.
struct ResizeOptions {
  bool byScale = true;  // --scale; else --size
  double xFactor = 1.0;
  double yFactor = 1.0;
  int32_t width = 0;  // --size; 0 follows the aspect ratio
  int32_t height = 0;
  std::string sizeText;  // --size as given, for messages
  bool haveRoi = false;
  ImageRect roi = {0, 0, 0, 0};
  // auto: super-sampling when both factors reduce, linear otherwise.
  bool autoMethod = true;
  int32_t interpolation = InterpLinear;
};

// The call for a picture of srcWidth x srcHeight: factors, destination size
// and method. False, with the reason, when the output would exceed the
// per-side limit.
bool PlanResize(const ResizeOptions& asked, int32_t srcWidth, int32_t srcHeight, ResizeRequest* req,
                std::string* error);

// Resizes; *out gets the part of the destination the library wrote.
Status ResizeImage(const Kernels& k, const RgbImage& src, const ResizeRequest& r, RgbImage* out);

// An 8-bit grey plane.
struct Plane {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> samples;
};

// Luma of an RGB picture, (77 R + 150 G + 29 B + 128) >> 8.
Plane LumaOf(const RgbImage& image);

// Forward and inverse DCT of every 8x8 block of a plane, samples shifted to
// -128..127 (partial blocks at the right and bottom are padded by repeating
// the edge samples).
struct DctRoundTrip {
  std::vector<int16_t> coefficients;  // the forward results, block after block
  Plane restored;                     // inverse results shifted back, clamped to 0..255
  int maxAbsError = 0;
  double changedShare = 0.0;  // of the plane's samples
  double psnr = 0.0;          // dB; infinite when nothing changed
};

Status RunDct(const Kernels& k, const Plane& plane, DctRoundTrip* result);

// Grey plane shown as an RGB picture.
RgbImage PlaneAsImage(const Plane& plane);

template <class T>
size_t CountDifferences(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return a.size() > b.size() ? a.size() : b.size();
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// What one class produced, for --compare.
struct Output {
  Status status = StatusOk;
  std::vector<uint8_t> bytes;         // the picture written
  std::vector<int16_t> coefficients;  // the DCT's forward results, when there are any
};

struct ClassOutcome {
  enum State { kRan, kProcessorLacks, kNotBuilt } state = kNotBuilt;
  Status status = StatusOk;
  bool compared = false;  // both this class and the generic one succeeded
  size_t bytesDiffer = 0;
  size_t coefficientsDiffer = 0;
};

struct Comparison {
  size_t totalBytes = 0;  // of the generic result
  size_t totalCoefficients = 0;
  ClassOutcome outcome[tzm::kCpuClassCount];
  // The schedule each class ran (of the first export compared): "avx2", ...
  const char* schedule[tzm::kCpuClassCount] = {};
};

// The DCT round trip of `plane` by the kernels `k`, as --compare compares it:
// the restored samples and the forward coefficients.
Output DctRoundTripOutput(const Kernels& k, const Plane& plane);

// Runs every class this processor and build have for the exports `needs`
// and compares each result with the generic one.
Comparison CompareClasses(std::initializer_list<Export> needs,
                          const std::function<Output(const Kernels&)>& run);

}  // namespace tzm_tool

#endif  // TZM_TOOLS_OPERATIONS_H
