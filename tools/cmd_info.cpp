// tzm info and tzm demo.
#include "command_support.h"

#include <stdio.h>

#include <random>

#include "cli.h"

namespace tzm_tool {
namespace {

// info --compare: every export on small random inputs, class by class.
void CompareOnRandomInputs() {
  // The fixed seed gives the same bytes on every run, so differences can be reproduced. All three
  // inputs draw from this one generator in turn; changing the order of the fills or a size changes
  // the later pictures.
  std::mt19937 rng(20240601);
  auto fill = [&rng](std::vector<uint8_t>* v) {
    // Only the low 8 bits of each draw are kept: 0x12345678 becomes 0x78.
    for (uint8_t& b : *v) b = static_cast<uint8_t>(rng());
  };
  I420 yuv;
  // 67 and 35 are odd and not multiples of 8, so the inputs have an unpaired last column and row
  // and do not divide evenly into 8x8 blocks.
  yuv.width = 67;
  yuv.height = 35;
  yuv.bytes.resize(I420::ByteCount(yuv.width, yuv.height));
  fill(&yuv.bytes);
  RgbImage rgb;
  rgb.Resize(67, 35);
  fill(&rgb.rgb);
  Plane plane;
  plane.width = 67;
  plane.height = 35;
  plane.samples.resize(67 * 35);
  fill(&plane.samples);

  printf("\n%s, random %dx%d picture:\n", ExportName(kExportYuv), yuv.width, yuv.height);
  PrintComparison(CompareClasses({kExportYuv}, [&](const Kernels& k) {
    RgbImage r;
    const Status s = ConvertI420(k, yuv, &r);
    // The status goes along with the picture, so a class that fails is still handed to the
    // comparison rather than dropped.
    return RgbOutput(s, &r);
  }));
  printf("\nDCT round trip, random %dx%d plane:\n", plane.width, plane.height);
  PrintComparison(CompareClasses({kExportDctFwd, kExportDctInv},
                                 [&](const Kernels& k) { return DctRoundTripOutput(k, plane); }));
  static const struct {
    const char* name;
    int32_t code;
    // Super-sampling only takes factors below 1, hence 0.4 for it where the other methods enlarge
    // by 1.5.
    double factor;
  } kResizes[] = {{"nearest", InterpNearest, 1.5},
                  {"linear", InterpLinear, 1.5},
                  {"cubic", InterpCubic, 1.5},
                  {"super", InterpSuper, 0.4}};
  for (const auto& m : kResizes) {
    ResizeRequest req;
    req.roi = ImageRect{0, 0, rgb.width, rgb.height};
    req.xFactor = req.yFactor = m.factor;
    // Each axis is scaled from its whole extent, starting at 0, because the region is the full
    // picture.
    req.dstWidth = static_cast<int32_t>(ScaledExtent(0, rgb.width, rgb.width, m.factor));
    req.dstHeight = static_cast<int32_t>(ScaledExtent(0, rgb.height, rgb.height, m.factor));
    req.interpolation = m.code;
    printf("\n%s %s x%g, random %dx%d picture:\n", ExportName(kExportResize), m.name, m.factor,
           rgb.width, rgb.height);
    PrintComparison(CompareClasses({kExportResize}, [&](const Kernels& k) {
      RgbImage r;
      const Status s = ResizeImage(k, rgb, req, &r);
      return RgbOutput(s, &r);
    }));
  }
}

}  // namespace

int CmdInfo(const Command& c, int argc, char** argv) {
  Args args;
  Common common;
  if (const int rc = Begin(c, argc, argv, &args, &common)) return rc;
  if (!args.positional.empty()) return WrongCount(c);
  PrintInfo();
  if (common.compare) CompareOnRandomInputs();
  return kExitOk;
}

int CmdDemo(const Command& c, int argc, char** argv) {
  Args args;
  Common common;
  // The demo always compares the classes; --compare is accepted for symmetry.
  if (const int rc = Begin(c, argc, argv, &args, &common)) return rc;
  if (args.positional.size() > 1) return WrongCount(c);
  return RunDemo(args.positional.empty() ? "tzm-demo" : args.positional[0]);
}

}  // namespace tzm_tool
