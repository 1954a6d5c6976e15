// tzm: try the library on pictures and see which implementation is bound.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "frame/dispatch.h"
#include "tzm/tzm.h"

namespace {

const char* ClassName(int32_t c) {
  switch (c) {
    case tzm::CpuClassGeneric:
      return "generic";
    case tzm::CpuClassMmx:
      return "mmx";
    case tzm::CpuClassSse:
      return "sse";
    case tzm::CpuClassSse2:
      return "sse2";
  }
  return "none";
}

const char* StatusName(Status s) {
  switch (s) {
    case StatusOk:
      return "StatusOk: the operation was carried out";
    case StatusRoiOutsideSource:
      return "StatusRoiOutsideSource: the ROI origin lies outside the source image";
    case StatusBadSize:
      return "StatusBadSize: a width or height is zero or negative";
    case StatusNullPointer:
      return "StatusNullPointer: a required pointer is null";
    case StatusNoMemory:
      return "StatusNoMemory: a scratch allocation failed";
    case StatusBadStep:
      return "StatusBadStep: a row stride is zero or negative";
    case StatusBadInterpolation:
      return "StatusBadInterpolation: the interpolation code is not supported for the call";
    case StatusBadFactor:
      return "StatusBadFactor: a scale factor is not greater than zero";
  }
  return "unknown status";
}

int Fail(const std::string& message) {
  fprintf(stderr, "tzm: %s\n", message.c_str());
  return 1;
}

bool ReadFile(const char* path, std::vector<uint8_t>* data) {
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) data->insert(data->end(), chunk, chunk + n);
  const bool ok = ferror(f) == 0;
  fclose(f);
  return ok;
}

// Writes a binary PPM through a temporary file, so that a failure leaves no
// half-written picture behind.
bool WritePpm(const std::string& path, const uint8_t* rgb, int width, int height) {
  const std::string tmp = path + ".tmp";
  FILE* f = fopen(tmp.c_str(), "wb");
  if (f == nullptr) return false;
  fprintf(f, "P6\n%d %d\n255\n", width, height);
  const size_t bytes = static_cast<size_t>(3) * width * height;
  bool ok = fwrite(rgb, 1, bytes, f) == bytes;
  ok = (fclose(f) == 0) && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    remove(tmp.c_str());
    return false;
  }
  return true;
}

bool ParseSize(const char* text, int* width, int* height) {
  char tail = 0;
  return sscanf(text, "%dx%d%c", width, height, &tail) == 2 && *width > 0 && *height > 0;
}

int BoundClass() {
  return tzm::WaterfallClass(tzm::kDispatchTable, tzm::kDispatchRecordCount,
                             tzm::CpuTypeToClass(tzm::ClassifyProcessor()));
}

int CmdInfo() {
  const tzm::CpuType type = tzm::ClassifyProcessor();
  printf("cpuid:            %s\n", tzm::HasCpuid() ? "yes" : "no");
  printf("vendor accepted:  %s\n", tzm::IsExpectedVendor() ? "yes" : "no");
  printf("processor type:   %d\n", static_cast<int>(type));
  printf("processor class:  %s\n", ClassName(tzm::CpuTypeToClass(type)));
  printf("class bound:      %s\n", ClassName(BoundClass()));
  return 0;
}

int Yuv2Rgb(const std::vector<uint8_t>& yuv, int width, int height, const std::string& out) {
  const size_t ySize = static_cast<size_t>(width) * height;
  const size_t cSize = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
  if (yuv.size() < ySize + 2 * cSize) {
    return Fail("input holds " + std::to_string(yuv.size()) + " bytes, a " +
                std::to_string(width) + "x" + std::to_string(height) + " I420 picture needs " +
                std::to_string(ySize + 2 * cSize));
  }
  const uint8_t* planes[3] = {yuv.data(), yuv.data() + ySize, yuv.data() + ySize + cSize};
  std::vector<uint8_t> rgb(3 * ySize);
  const Status s = tzmiYUV420ToRGB_8u_P3C3(planes, rgb.data(), ImageSize{width, height});
  if (s != StatusOk) return Fail(StatusName(s));
  if (!WritePpm(out, rgb.data(), width, height)) return Fail("cannot write " + out);
  return 0;
}

int CmdYuv2Rgb(int argc, char** argv) {
  if (argc != 5) return Fail("usage: tzm yuv2rgb IN.yuv WIDTHxHEIGHT OUT.ppm");
  int width = 0, height = 0;
  if (!ParseSize(argv[3], &width, &height)) return Fail(std::string("bad size '") + argv[3] + "'");
  std::vector<uint8_t> yuv;
  if (!ReadFile(argv[2], &yuv)) return Fail(std::string("cannot read ") + argv[2]);
  return Yuv2Rgb(yuv, width, height, argv[4]);
}

// Colour bars over the top two thirds, a luma ramp below, as I420.
std::vector<uint8_t> TestPicture(int width, int height) {
  static const uint8_t bars[8][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16},
                                     {145, 54, 34},   {106, 202, 222}, {81, 90, 240},
                                     {41, 240, 110},  {16, 128, 128}};
  const int cw = (width + 1) / 2, ch = (height + 1) / 2;
  std::vector<uint8_t> yuv(static_cast<size_t>(width) * height + 2 * static_cast<size_t>(cw) * ch);
  uint8_t* y = yuv.data();
  uint8_t* u = y + static_cast<size_t>(width) * height;
  uint8_t* v = u + static_cast<size_t>(cw) * ch;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      y[r * width + c] = r < 2 * height / 3 ? bars[c * 8 / width][0]
                                            : static_cast<uint8_t>(c * 255 / (width - 1));
  for (int r = 0; r < ch; ++r)
    for (int c = 0; c < cw; ++c) {
      const bool barRow = 2 * r < 2 * height / 3;
      u[r * cw + c] = barRow ? bars[2 * c * 8 / width][1] : 128;
      v[r * cw + c] = barRow ? bars[2 * c * 8 / width][2] : 128;
    }
  return yuv;
}

int CmdDemo(int argc, char** argv) {
  const std::string dir = argc > 2 ? argv[2] : "tzm-demo";
  std::string mk = "mkdir -p '" + dir + "'";
  if (dir.find('\'') != std::string::npos || system(mk.c_str()) != 0) {
    return Fail("cannot create " + dir);
  }
  CmdInfo();
  const int width = 640, height = 480;
  const std::string out = dir + "/bars.ppm";
  const int rc = Yuv2Rgb(TestPicture(width, height), width, height, out);
  if (rc == 0) printf("wrote %s\n", out.c_str());
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "info") return CmdInfo();
  if (cmd == "yuv2rgb") return CmdYuv2Rgb(argc, argv);
  if (cmd == "demo") return CmdDemo(argc, argv);
  fprintf(stderr,
          "usage: tzm info\n"
          "       tzm yuv2rgb IN.yuv WIDTHxHEIGHT OUT.ppm\n"
          "       tzm demo [OUTDIR]\n");
  return 2;
}
