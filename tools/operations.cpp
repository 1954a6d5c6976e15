/*
 * Runs whole-picture operations through the kernel set the caller passes in, so one operation can
 * be repeated for each processor class and the results compared. ConvertI420, ResizeImage and
 * RunDct build their result in a local and hand it over only on StatusOk, so a failed call leaves
 * the caller's output as it was. A resize takes two steps: PlanResize turns the options into a
 * request, then ResizeImage runs it and keeps the part ResizeOutputSize computes. CompareClasses
 * calls back once per class that can run and measures each result against the generic one.
 */
#include "operations.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

namespace tzm_tool {

size_t I420::ByteCount(int width, int height) {
  // Chroma sides round up, so odd sizes keep their last column and row: 5x3 takes 15 + 2 * 3 * 2 =
  // 27 bytes. The casts come before the products so that these are computed in size_t.
  return static_cast<size_t>(width) * height +
         2 * static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
}

Status ConvertI420(const Kernels& k, const I420& picture, RgbImage* out) {
  // U and V are offsets worked out from width and height alone, so picture.bytes must already hold
  // ByteCount(width, height) bytes.
  const uint8_t* planes[3] = {picture.Y(), picture.U(), picture.V()};
  RgbImage rgb;
  rgb.Resize(picture.width, picture.height);
  const Status s = k.yuv(planes, rgb.rgb.data(), ImageSize{picture.width, picture.height});
  if (s == StatusOk) *out = std::move(rgb);
  return s;
}

double ScaledExtent(int64_t origin, int64_t length, int64_t imageLength, double factor) {
  // The library's tolerance: 1e-7 lifts a product that falls a hair below a
  // whole number through rounding.
  constexpr double kSizeEpsilon = 1e-7;
  // For example 100 * 0.29 gives 28.999999999999996 in doubles; with the tolerance it truncates to
  // 29 instead of 28.
  return static_cast<double>(CroppedLength(origin, length, imageLength)) * factor + kSizeEpsilon;
}

int64_t CroppedLength(int64_t origin, int64_t length, int64_t imageLength) {
  // Only the far edge is cut: origin 6, length 8 in an image of 10 gives 4. An origin beyond the
  // image gives a negative length (12, 4, 10 gives -2), which callers have to expect.
  return origin + length > imageLength ? imageLength - origin : length;
}

namespace {

// The destination length written along one axis: the scaled, cropped ROI
// cut to the length requested, at least 1.
int32_t UsedLength(int64_t origin, int64_t length, int64_t imageLength, double factor,
                   int32_t requested) {
  const double scaled = ScaledExtent(origin, length, imageLength, factor);
  // Written as a negation so that a NaN also returns the requested length. Past this line the
  // value is below an int32_t, so the cast cannot overflow upwards.
  if (!(scaled < static_cast<double>(requested))) return requested;
  // Values under 1, large negative ones included, never reach the cast; they become 0 and then 1.
  const int32_t t = scaled < 1.0 ? 0 : static_cast<int32_t>(scaled);
  return t < 1 ? 1 : t;
}

// Output length for --scale along one axis; false when it is too large.
bool ScaledLength(int64_t origin, int64_t length, int64_t imageLength, double factor,
                  int32_t* result) {
  const double scaled = ScaledExtent(origin, length, imageLength, factor);
  // The fraction is dropped afterwards, so anything below kMaxDimension + 1 still fits the limit.
  // A NaN fails this test and ends up as 1.
  if (scaled >= kMaxDimension + 1.0) return false;
  *result = scaled >= 1.0 ? static_cast<int32_t>(scaled) : 1;  // NaN, zero, negative: 1
  return true;
}

// The side --size left out, following the cropped ROI's aspect ratio
// (rounded, at least 1).
int64_t FollowAspect(int32_t given, int64_t givenRoi, int64_t otherRoi) {
  if (givenRoi <= 0 || otherRoi <= 0) return 1;
  // Adding half the divisor rounds to nearest in integers: 100 given for a side of 300, with the
  // other side 200, is (40000 + 300) / 600 = 67.
  const int64_t v = (2 * static_cast<int64_t>(given) * otherRoi + givenRoi) / (2 * givenRoi);
  return v < 1 ? 1 : v;
}

}  // namespace

void ResizeOutputSize(const RgbImage& src, const ResizeRequest& r, int32_t* width,
                      int32_t* height) {
  *width = UsedLength(r.roi.x, r.roi.width, src.width, r.xFactor, r.dstWidth);
  *height = UsedLength(r.roi.y, r.roi.height, src.height, r.yFactor, r.dstHeight);
}

bool PlanResize(const ResizeOptions& asked, int32_t srcWidth, int32_t srcHeight, ResizeRequest* req,
                std::string* error) {
  ResizeRequest r;
  // Everything is collected in the local r, and *req is assigned only at the end, so a false
  // return leaves the caller's request unchanged.
  r.roi = asked.haveRoi ? asked.roi : ImageRect{0, 0, srcWidth, srcHeight};
  r.interpolation = asked.interpolation;
  if (!asked.byScale) {
    // Factors from the cropped ROI to the size asked for.
    const int64_t w = CroppedLength(r.roi.x, r.roi.width, srcWidth);
    const int64_t h = CroppedLength(r.roi.y, r.roi.height, srcHeight);
    // A side of 0 is derived from the other one, hence the swapped h, w and w, h arguments. If
    // both are 0, FollowAspect yields 1 for each.
    const int64_t fullW = asked.width > 0 ? asked.width : FollowAspect(asked.height, h, w);
    const int64_t fullH = asked.height > 0 ? asked.height : FollowAspect(asked.width, w, h);
    if (fullW > kMaxDimension || fullH > kMaxDimension) {
      *error = "--size " + asked.sizeText + " keeps the aspect ratio at " + std::to_string(fullW) +
               "x" + std::to_string(fullH) + ", larger than " + std::to_string(kMaxDimension) +
               " pixels per side";
      return false;
    }
    r.dstWidth = static_cast<int32_t>(fullW);
    r.dstHeight = static_cast<int32_t>(fullH);
    // The factors come from the rounded size, so the axes can differ slightly: a 300x200 ROI at
    // width 100 becomes 100x67, with factors 0.3333 and 0.335. An empty crop takes 1.0 to avoid
    // dividing by zero or less.
    r.xFactor = w > 0 ? static_cast<double>(r.dstWidth) / static_cast<double>(w) : 1.0;
    r.yFactor = h > 0 ? static_cast<double>(r.dstHeight) / static_cast<double>(h) : 1.0;
  } else {
    r.xFactor = asked.xFactor;
    r.yFactor = asked.yFactor;
    if (!ScaledLength(r.roi.x, r.roi.width, srcWidth, r.xFactor, &r.dstWidth) ||
        !ScaledLength(r.roi.y, r.roi.height, srcHeight, r.yFactor, &r.dstHeight)) {
      *error = "the scaled picture would be larger than " + std::to_string(kMaxDimension) +
               " pixels per side";
      return false;
    }
  }
  if (asked.autoMethod) {
    // A factor of exactly 1.0 does not count as reducing, so 0.5 by 1.0 selects linear.
    r.interpolation = r.xFactor < 1.0 && r.yFactor < 1.0 ? InterpSuper : InterpLinear;
  }
  *req = r;
  return true;
}

Status ResizeImage(const Kernels& k, const RgbImage& src, const ResizeRequest& r, RgbImage* out) {
  const int32_t dstStep = 3 * r.dstWidth;
  std::vector<uint8_t> dst(static_cast<size_t>(dstStep) * r.dstHeight, 0);
  const Status s =
      k.resize(src.rgb.data(), ImageSize{src.width, src.height}, 3 * src.width, r.roi, dst.data(),
               dstStep, ImageSize{r.dstWidth, r.dstHeight}, r.xFactor, r.yFactor, r.interpolation);
  if (s != StatusOk) return s;
  int32_t w = 0, h = 0;
  // The destination can be larger than what is written. A crop 50 wide at factor 2.0 fills 100
  // pixels of a 120 wide row; the other 20 are left out of the result, whose rows are therefore
  // shorter than dstStep.
  ResizeOutputSize(src, r, &w, &h);
  RgbImage result;
  result.Resize(w, h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = dst.data() + static_cast<size_t>(dstStep) * y;
    std::copy(row, row + 3 * static_cast<size_t>(w), result.Row(y));
  }
  *out = std::move(result);
  return StatusOk;
}

Plane LumaOf(const RgbImage& image) {
  Plane p;
  p.width = image.width;
  p.height = image.height;
  p.samples.resize(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < p.samples.size(); ++i) {
    const uint8_t* px = image.rgb.data() + 3 * i;
    // The weights add up to 256, so white gives (65280 + 128) >> 8 = 255 and the cast cannot wrap.
    // The 128 rounds to nearest.
    p.samples[i] = static_cast<uint8_t>((77 * px[0] + 150 * px[1] + 29 * px[2] + 128) >> 8);
  }
  return p;
}

Status RunDct(const Kernels& k, const Plane& plane, DctRoundTrip* result) {
  // Block counts round up: a plane 10 wide has two blocks per row, the second with 2 real columns
  // and 6 repeated ones.
  const int bw = (plane.width + 7) / 8, bh = (plane.height + 7) / 8;
  DctRoundTrip r;
  r.coefficients.resize(static_cast<size_t>(bw) * bh * 64);
  r.restored.width = plane.width;
  r.restored.height = plane.height;
  r.restored.samples.resize(plane.samples.size());
  int16_t block[64];
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      for (int y = 0; y < 8; ++y) {
        const int sy = std::min(8 * by + y, plane.height - 1);
        for (int x = 0; x < 8; ++x) {
          const int sx = std::min(8 * bx + x, plane.width - 1);
          block[8 * y + x] =
              static_cast<int16_t>(plane.samples[static_cast<size_t>(sy) * plane.width + sx] - 128);
        }
      }
      Status s = k.dctFwd(block);
      if (s != StatusOk) return s;
      // The kernels work in place, so the coefficients must be saved before the inverse overwrites
      // them.
      std::copy(block, block + 64,
                r.coefficients.begin() + 64 * (static_cast<size_t>(by) * bw + bx));
      s = k.dctInv(block);
      if (s != StatusOk) return s;
      // Padding samples are not written back, so they do not enter the error figures either.
      for (int y = 0; y < 8 && 8 * by + y < plane.height; ++y) {
        for (int x = 0; x < 8 && 8 * bx + x < plane.width; ++x) {
          const int v = block[8 * y + x] + 128;
          r.restored.samples[static_cast<size_t>(8 * by + y) * plane.width + 8 * bx + x] =
              static_cast<uint8_t>(v < 0     ? 0
                                   : v > 255 ? 255
                                             : v);
        }
      }
    }
  }
  size_t changed = 0;
  double squares = 0.0;
  for (size_t i = 0; i < plane.samples.size(); ++i) {
    const int d = r.restored.samples[i] - plane.samples[i];
    r.maxAbsError = std::max(r.maxAbsError, abs(d));
    changed += d != 0;
    squares += static_cast<double>(d) * d;
  }
  // The plane must hold at least one sample, because n is a divisor below. A mean squared error of
  // 1 gives about 48.13 dB.
  const double n = static_cast<double>(plane.samples.size());
  r.changedShare = changed / n;
  r.psnr = squares == 0.0 ? INFINITY : 10.0 * log10(255.0 * 255.0 / (squares / n));
  *result = std::move(r);
  return StatusOk;
}

Comparison CompareClasses(std::initializer_list<Export> needs,
                          const std::function<Output(const Kernels&)>& run) {
  Comparison cmp;
  Output reference;
  bool haveReference = false;
  for (int32_t c = 0; c < tzm::kCpuClassCount; ++c) {
    ClassOutcome& o = cmp.outcome[c];
    const tzm::CpuClass cls = static_cast<tzm::CpuClass>(c);
    const Kernels k = ClassKernels(cls);
    bool built = true;
    // A class counts as built only when it has every export the callback is going to use.
    for (const Export e : needs) built = built && k.Has(e);
    if (!built) {
      o.state = ClassOutcome::kNotBuilt;
      continue;
    }
    if (!tzm::ProcessorHasClass(cls)) {
      o.state = ClassOutcome::kProcessorLacks;
      continue;
    }
    // Reads the first element, so needs must not be empty. The cast relies on both Export enums
    // numbering the exports alike.
    cmp.schedule[c] = tzm::BoundScheduleName(static_cast<tzm::Export>(*needs.begin()), cls);
    Output out = run(k);
    o.state = ClassOutcome::kRan;
    o.status = out.status;
    if (c == tzm::CpuClassGeneric) {
      // The generic result is the yardstick, so a class visited before it would stay uncompared.
      // After the move only reference may be read, not out.
      reference = std::move(out);
      haveReference = reference.status == StatusOk;
      cmp.totalBytes = reference.bytes.size();
      cmp.totalCoefficients = reference.coefficients.size();
      continue;
    }
    // When the generic run failed, the other classes still run and report their status, but no
    // differences are counted.
    o.compared = haveReference && out.status == StatusOk;
    if (o.compared) {
      o.bytesDiffer = CountDifferences(reference.bytes, out.bytes);
      o.coefficientsDiffer = CountDifferences(reference.coefficients, out.coefficients);
    }
  }
  return cmp;
}

RgbImage PlaneAsImage(const Plane& plane) {
  RgbImage image;
  image.Resize(plane.width, plane.height);
  for (size_t i = 0; i < plane.samples.size(); ++i) {
    for (int c = 0; c < 3; ++c) image.rgb[3 * i + c] = plane.samples[i];
  }
  return image;
}

Output DctRoundTripOutput(const Kernels& k, const Plane& plane) {
  Output o;
  DctRoundTrip t;
  // On failure t keeps its defaults, so the Output carries the failing status with empty vectors.
  o.status = RunDct(k, plane, &t);
  o.bytes = std::move(t.restored.samples);
  o.coefficients = std::move(t.coefficients);
  return o;
}

}  // namespace tzm_tool
