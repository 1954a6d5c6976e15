// Fuzzes the tzm tool's readers: PNG, JPEG and PPM through ReadImage, raw
// I420 frames through ReadRawFrame, YUV4MPEG2 streams through the header and
// frame readers, each reading from an in-memory stream. The first byte picks
// the reader (bit 0 clear: ReadImage; set: raw frames, or YUV4MPEG2 with
// bit 2), the pixel limit (bit 1) and EXIF turning (bit 3); a raw read takes
// its picture size and frame number from the next bytes.
#include <stdio.h>

#include "fuzz_input.h"
#include "image_io.h"
#include "y4m.h"

namespace {

// A stream over the bytes (fmemopen refuses an empty buffer).
FILE* OpenBytes(const uint8_t* data, size_t size) {
  if (size == 0) return fopen("/dev/null", "rb");
  return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  tzm_tool::ReadContext ctx;
  // Keeps a legitimate picture within the fuzzer's memory limit.
  ctx.maxPixels = (selector & 2) != 0 ? tzm_tool::kDefaultMaxPixels : int64_t{1} << 22;
  ctx.autoOrient = (selector & 8) != 0;
  std::string error;
  if ((selector & 5) == 5) {
    FILE* f = OpenBytes(data + 1, size - 1);
    if (f == nullptr) return 0;
    tzm_tool::Y4mHeader header;
    if (tzm_tool::ReadY4mHeader(f, "", "fuzz", ctx.maxPixels, &header, &error)) {
      TZM_FUZZ_CHECK(header.width >= 1 && header.height >= 1);
      TZM_FUZZ_CHECK(static_cast<int64_t>(header.width) * header.height <= ctx.maxPixels);
      for (int64_t i = 0; i < 8; ++i) {
        std::vector<uint8_t> bytes;
        int64_t at = 0;
        const tzm_tool::Y4mRead r =
            (selector & 16) != 0 ? tzm_tool::ReadY4mFrame(f, "fuzz", header, i, &bytes, &error)
                                 : tzm_tool::SkipY4mFrame(f, "fuzz", header, i, &at, &error);
        if (r != tzm_tool::Y4mRead::kFrame) break;
        if ((selector & 16) != 0) TZM_FUZZ_CHECK(bytes.size() == header.frameBytes);
      }
    }
    fclose(f);
    TZM_FUZZ_CHECK(error.find('\n') == std::string::npos);
    return 0;
  }
  if ((selector & 1) == 0) {
    FILE* f = OpenBytes(data + 1, size - 1);
    if (f == nullptr) return 0;
    tzm_tool::RgbImage image;
    const bool ok = tzm_tool::ReadImage(f, "fuzz", &ctx, &image, &error);
    fclose(f);
    if (ok) {
      TZM_FUZZ_CHECK(image.width >= 1 && image.width <= tzm_tool::kMaxDimension);
      TZM_FUZZ_CHECK(image.height >= 1 && image.height <= tzm_tool::kMaxDimension);
      TZM_FUZZ_CHECK(static_cast<int64_t>(image.width) * image.height <= ctx.maxPixels);
      TZM_FUZZ_CHECK(image.rgb.size() == static_cast<size_t>(3) * image.width * image.height);
    } else {
      TZM_FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
    }
    return 0;
  }
  tzm_fuzz::FuzzInput in(data + 1, size - 1);
  const int32_t width = in.Int(1, 64);
  const int32_t height = in.Int(1, 64);
  const int64_t frame = in.Int(0, 1000000);
  const size_t frameBytes = static_cast<size_t>(width) * height +
                            2 * static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
  const size_t used = size - 1 - in.remaining();
  FILE* f = OpenBytes(data + 1 + used, size - 1 - used);
  if (f == nullptr) return 0;
  std::vector<uint8_t> bytes;
  const bool ok =
      tzm_tool::ReadRawFrame(f, "fuzz", frameBytes, frame, "I420 picture", &ctx, &bytes, &error);
  fclose(f);
  if (ok) {
    TZM_FUZZ_CHECK(bytes.size() == frameBytes);
    TZM_FUZZ_CHECK(memcmp(bytes.data(), data + 1 + used + frame * frameBytes, frameBytes) == 0);
  } else {
    TZM_FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
  }
  return 0;
}
