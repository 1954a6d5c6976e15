// tzm: try the library on pictures, see which implementation is bound, and
// compare the processor classes with each other.
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "cli.h"
#include "frame/dispatch.h"
#include "image_io.h"
#include "kernels.h"
#include "operations.h"

namespace tzm_tool {

int Fail(const std::string& message, int code) {
  fprintf(stderr, "tzm: %s\n", message.c_str());
  return code;
}

namespace {

const char kUsage[] =
    "usage: tzm info [--class C] [--compare]\n"
    "       tzm yuv2rgb IN.yuv WIDTHxHEIGHT OUT.png|OUT.ppm [--class C] [--compare]\n"
    "       tzm resize IN OUT (--scale X[,Y] | --size WxH) [--method M] [--roi x,y,w,h]\n"
    "                  [--class C] [--compare]\n"
    "       tzm dct IN [OUT] [--class C] [--compare]\n"
    "       tzm demo [OUTDIR] [--class C] [--compare]\n"
    "C: generic, mmx, sse or sse2 (default: the class the library bound)\n"
    "M: nearest, linear (default), cubic or super\n"
    "IN: PNG or binary PPM; OUT: .png or .ppm (dct: the luma after the round trip)\n";

// The command line after the subcommand: positional arguments and options.
struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  bool compare = false;

  bool Has(const char* name) const { return values.count(name) != 0; }
  const std::string& Get(const char* name) const { return values.at(name); }
};

// Splits argv into Args; valued options take "--name value" or "--name=value".
bool ParseArgs(int argc, char** argv, const std::vector<std::string>& valued, bool allowCompare,
               Args* args, std::string* error) {
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      args->positional.push_back(arg);
      continue;
    }
    std::string value;
    bool hasValue = false;
    const size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      hasValue = true;
    }
    if (arg == "--compare" && allowCompare && !hasValue) {
      args->compare = true;
      continue;
    }
    bool known = false;
    for (const std::string& v : valued) known = known || v == arg;
    if (!known) {
      *error = "unknown option " + arg + " for " + argv[1];
      return false;
    }
    if (!hasValue) {
      if (i + 1 >= argc) {
        *error = "option " + arg + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    if (args->values.count(arg) != 0) {
      *error = "option " + arg + " given twice";
      return false;
    }
    args->values[arg] = value;
  }
  return true;
}

bool ParseInt(const std::string& text, long lo, long hi, int32_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

bool ParseDouble(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = strtod(text.c_str(), &end);
  return *end == '\0';
}

// Splits "a<sep>b<sep>..." into its parts.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == sep) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

bool ParseSize(const std::string& text, int32_t* width, int32_t* height) {
  const std::vector<std::string> p = Split(text, 'x');
  return p.size() == 2 && ParseInt(p[0], 1, kMaxDimension, width) &&
         ParseInt(p[1], 1, kMaxDimension, height);
}

// Parses, applies --class and checks the positional count; 0 or an exit code.
int Begin(int argc, char** argv, const std::vector<std::string>& valued, bool allowCompare,
          size_t minPositional, size_t maxPositional, Args* args) {
  std::string error;
  if (!ParseArgs(argc, argv, valued, allowCompare, args, &error)) {
    return Fail(error + " (tzm without arguments shows the usage)", kExitUsage);
  }
  if (args->positional.size() < minPositional || args->positional.size() > maxPositional) {
    return Fail(std::string("wrong number of arguments for ") + argv[1] +
                    " (tzm without arguments shows the usage)",
                kExitUsage);
  }
  // --class binds the class for the rest of the run.
  if (args->Has("--class")) {
    tzm::CpuClass cls;
    if (!ParseClass(args->Get("--class"), &cls)) {
      return Fail("unknown class '" + args->Get("--class") + "' (generic, mmx, sse or sse2)",
                  kExitUsage);
    }
    if (!SelectClass(cls, &error)) return Fail(error);
  }
  return kExitOk;
}

// Fails unless the kernels implement every export in `needs`.
int RequireExports(const Kernels& k, std::initializer_list<Export> needs) {
  for (const Export e : needs) {
    if (!k.Has(e)) return Fail(std::string(ExportName(e)) + " is not bound in this build");
  }
  return kExitOk;
}

int StatusFailure(Export e, Status s) {
  return Fail(std::string(ExportName(e)) + " returned " + StatusText(s));
}

int CheckOutputName(const std::string& path) {
  if (!IsImageOutputName(path)) {
    return Fail(path + ": unknown output format (use .png or .ppm)", kExitUsage);
  }
  return kExitOk;
}

// info --compare: every export on small random inputs, class by class.
void CompareOnRandomInputs() {
  std::mt19937 rng(20240601);
  auto fill = [&rng](std::vector<uint8_t>* v) {
    for (uint8_t& b : *v) b = static_cast<uint8_t>(rng());
  };
  I420 yuv;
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
    Output o;
    RgbImage r;
    o.status = ConvertI420(k, yuv, &r);
    o.bytes = std::move(r.rgb);
    return o;
  }));
  printf("\nDCT round trip, random %dx%d plane:\n", plane.width, plane.height);
  PrintComparison(CompareClasses({kExportDctFwd, kExportDctInv}, [&](const Kernels& k) {
    Output o;
    DctRoundTrip t;
    o.status = RunDct(k, plane, &t);
    o.bytes = std::move(t.restored.samples);
    o.coefficients = std::move(t.coefficients);
    return o;
  }));
  static const struct {
    const char* name;
    int32_t code;
    double factor;
  } kResizes[] = {{"nearest", InterpNearest, 1.5},
                  {"linear", InterpLinear, 1.5},
                  {"cubic", InterpCubic, 1.5},
                  {"super", InterpSuper, 0.4}};
  for (const auto& m : kResizes) {
    ResizeRequest req;
    req.roi = ImageRect{0, 0, rgb.width, rgb.height};
    req.xFactor = req.yFactor = m.factor;
    req.dstWidth = static_cast<int32_t>(rgb.width * m.factor + 1e-7);
    req.dstHeight = static_cast<int32_t>(rgb.height * m.factor + 1e-7);
    req.interpolation = m.code;
    printf("\n%s %s x%g, random %dx%d picture:\n", ExportName(kExportResize), m.name, m.factor,
           rgb.width, rgb.height);
    PrintComparison(CompareClasses({kExportResize}, [&](const Kernels& k) {
      Output o;
      RgbImage r;
      o.status = ResizeImage(k, rgb, req, &r);
      o.bytes = std::move(r.rgb);
      return o;
    }));
  }
}

int CmdInfo(int argc, char** argv) {
  Args args;
  if (const int rc = Begin(argc, argv, {"--class"}, true, 0, 0, &args)) return rc;
  PrintInfo();
  if (args.compare) CompareOnRandomInputs();
  return kExitOk;
}

int CmdYuv2Rgb(int argc, char** argv) {
  Args args;
  if (const int rc = Begin(argc, argv, {"--class"}, true, 3, 3, &args)) return rc;
  int32_t width = 0, height = 0;
  if (!ParseSize(args.positional[1], &width, &height)) {
    return Fail("bad picture size '" + args.positional[1] + "' (WIDTHxHEIGHT, 1.." +
                    std::to_string(kMaxDimension) + " each)",
                kExitUsage);
  }
  const std::string& out = args.positional[2];
  if (const int rc = CheckOutputName(out)) return rc;
  const Kernels bound = BoundKernels();
  if (const int rc = RequireExports(bound, {kExportYuv})) return rc;

  I420 picture;
  std::string error;
  if (!ReadFile(args.positional[0], &picture.bytes, &error)) return Fail(error);
  const size_t need = I420::ByteCount(width, height);
  if (picture.bytes.size() < need) {
    return Fail(args.positional[0] + " holds " + std::to_string(picture.bytes.size()) +
                " bytes, a " + args.positional[1] + " I420 picture needs " + std::to_string(need));
  }
  picture.width = width;
  picture.height = height;
  RgbImage rgb;
  const Status s = ConvertI420(bound, picture, &rgb);
  if (s != StatusOk) return StatusFailure(kExportYuv, s);
  if (args.compare) {
    PrintComparison(CompareClasses({kExportYuv}, [&](const Kernels& k) {
      Output o;
      RgbImage r;
      o.status = ConvertI420(k, picture, &r);
      o.bytes = std::move(r.rgb);
      return o;
    }));
  }
  if (!WriteImage(out, rgb, &error)) return Fail(error);
  return kExitOk;
}

bool ParseMethod(const std::string& text, int32_t* code) {
  static const struct {
    const char* name;
    int32_t code;
  } kMethods[] = {{"nearest", InterpNearest},
                  {"linear", InterpLinear},
                  {"cubic", InterpCubic},
                  {"super", InterpSuper}};
  for (const auto& m : kMethods) {
    if (text == m.name) {
      *code = m.code;
      return true;
    }
  }
  // A raw code, passed on unchecked so that the library's answer can be seen.
  return ParseInt(text, -2147483647L - 1, 2147483647L, code);
}

// Output length for --scale along one axis; false when it is too large.
bool ScaledLength(int64_t origin, int64_t length, int64_t imageLength, double factor,
                  int32_t* result) {
  const int64_t cropped = origin + length > imageLength ? imageLength - origin : length;
  const double scaled = static_cast<double>(cropped) * factor + 1e-7;
  if (scaled >= kMaxDimension + 1.0) return false;
  *result = scaled >= 1.0 ? static_cast<int32_t>(scaled) : 1;  // NaN, zero, negative: 1
  return true;
}

int CmdResize(int argc, char** argv) {
  Args args;
  if (const int rc = Begin(argc, argv, {"--class", "--scale", "--size", "--method", "--roi"}, true,
                           2, 2, &args)) {
    return rc;
  }
  if (args.Has("--scale") == args.Has("--size")) {
    return Fail("resize needs exactly one of --scale X[,Y] and --size WxH", kExitUsage);
  }
  ResizeRequest req;
  if (args.Has("--method") && !ParseMethod(args.Get("--method"), &req.interpolation)) {
    return Fail(
        "unknown method '" + args.Get("--method") + "' (nearest, linear, cubic, super or a number)",
        kExitUsage);
  }
  if (args.Has("--scale")) {
    const std::vector<std::string> f = Split(args.Get("--scale"), ',');
    if (f.size() > 2 || !ParseDouble(f[0], &req.xFactor) || !ParseDouble(f.back(), &req.yFactor)) {
      return Fail("bad --scale '" + args.Get("--scale") + "' (X or X,Y)", kExitUsage);
    }
  }
  int32_t sizeW = 0, sizeH = 0;
  if (args.Has("--size") && !ParseSize(args.Get("--size"), &sizeW, &sizeH)) {
    return Fail("bad --size '" + args.Get("--size") + "' (WIDTHxHEIGHT, 1.." +
                    std::to_string(kMaxDimension) + " each)",
                kExitUsage);
  }
  bool haveRoi = false;
  if (args.Has("--roi")) {
    const std::vector<std::string> r = Split(args.Get("--roi"), ',');
    const long lim = 2147483647L;
    if (r.size() != 4 || !ParseInt(r[0], -lim, lim, &req.roi.x) ||
        !ParseInt(r[1], -lim, lim, &req.roi.y) || !ParseInt(r[2], -lim, lim, &req.roi.width) ||
        !ParseInt(r[3], -lim, lim, &req.roi.height)) {
      return Fail("bad --roi '" + args.Get("--roi") + "' (x,y,w,h)", kExitUsage);
    }
    haveRoi = true;
  }
  const std::string& out = args.positional[1];
  if (const int rc = CheckOutputName(out)) return rc;
  RgbImage src;
  std::string error;
  if (!ReadImage(args.positional[0], &src, &error)) return Fail(error);
  const Kernels bound = BoundKernels();
  if (const int rc = RequireExports(bound, {kExportResize})) return rc;
  if (!haveRoi) req.roi = ImageRect{0, 0, src.width, src.height};
  if (args.Has("--size")) {
    // Factors from the cropped ROI to the size asked for.
    const int64_t w = static_cast<int64_t>(req.roi.x) + req.roi.width > src.width
                          ? static_cast<int64_t>(src.width) - req.roi.x
                          : req.roi.width;
    const int64_t h = static_cast<int64_t>(req.roi.y) + req.roi.height > src.height
                          ? static_cast<int64_t>(src.height) - req.roi.y
                          : req.roi.height;
    req.xFactor = w > 0 ? static_cast<double>(sizeW) / static_cast<double>(w) : 1.0;
    req.yFactor = h > 0 ? static_cast<double>(sizeH) / static_cast<double>(h) : 1.0;
    req.dstWidth = sizeW;
    req.dstHeight = sizeH;
  } else if (!ScaledLength(req.roi.x, req.roi.width, src.width, req.xFactor, &req.dstWidth) ||
             !ScaledLength(req.roi.y, req.roi.height, src.height, req.yFactor, &req.dstHeight)) {
    return Fail("the scaled picture would be larger than " + std::to_string(kMaxDimension) +
                " pixels per side");
  }
  RgbImage result;
  const Status s = ResizeImage(bound, src, req, &result);
  if (s != StatusOk) return StatusFailure(kExportResize, s);
  printf("%dx%d -> %dx%d\n", src.width, src.height, result.width, result.height);
  if (args.compare) {
    PrintComparison(CompareClasses({kExportResize}, [&](const Kernels& k) {
      Output o;
      RgbImage r;
      o.status = ResizeImage(k, src, req, &r);
      o.bytes = std::move(r.rgb);
      return o;
    }));
  }
  if (!WriteImage(out, result, &error)) return Fail(error);
  return kExitOk;
}

std::string PsnrText(double psnr) {
  if (std::isinf(psnr)) return "inf (identical)";
  char text[32];
  snprintf(text, sizeof(text), "%.2f dB", psnr);
  return text;
}

int CmdDct(int argc, char** argv) {
  Args args;
  if (const int rc = Begin(argc, argv, {"--class"}, true, 1, 2, &args)) return rc;
  if (args.positional.size() == 2) {
    if (const int rc = CheckOutputName(args.positional[1])) return rc;
  }
  RgbImage src;
  std::string error;
  if (!ReadImage(args.positional[0], &src, &error)) return Fail(error);
  const Kernels bound = BoundKernels();
  if (const int rc = RequireExports(bound, {kExportDctFwd, kExportDctInv})) return rc;
  const Plane luma = LumaOf(src);
  DctRoundTrip trip;
  const Status s = RunDct(bound, luma, &trip);
  if (s != StatusOk) return StatusFailure(kExportDctFwd, s);
  const size_t blocks = trip.coefficients.size() / 64;
  printf("blocks:            %zu (%dx%d luma samples)\n", blocks, luma.width, luma.height);
  printf("max abs error:     %d\n", trip.maxAbsError);
  printf("changed samples:   %.4f %%\n", 100.0 * trip.changedShare);
  printf("PSNR:              %s\n", PsnrText(trip.psnr).c_str());
  if (args.compare) {
    PrintComparison(CompareClasses({kExportDctFwd, kExportDctInv}, [&](const Kernels& k) {
      Output o;
      DctRoundTrip t;
      o.status = RunDct(k, luma, &t);
      o.bytes = std::move(t.restored.samples);
      o.coefficients = std::move(t.coefficients);
      return o;
    }));
  }
  if (args.positional.size() == 2 &&
      !WriteImage(args.positional[1], PlaneAsImage(trip.restored), &error)) {
    return Fail(error);
  }
  return kExitOk;
}

int CmdDemo(int argc, char** argv) {
  Args args;
  // The demo always compares the classes; --compare is accepted for symmetry.
  if (const int rc = Begin(argc, argv, {"--class"}, true, 0, 1, &args)) return rc;
  return RunDemo(args.positional.empty() ? "tzm-demo" : args.positional[0]);
}

}  // namespace

void PrintComparison(const Comparison& cmp) {
  printf("class    status                  differs from generic\n");
  for (int32_t c = 0; c < tzm::kCpuClassCount; ++c) {
    const ClassOutcome& o = cmp.outcome[c];
    std::string status = "-", detail;
    switch (o.state) {
      case ClassOutcome::kNotBuilt:
        detail = "not run: not in this build";
        break;
      case ClassOutcome::kProcessorLacks:
        detail = "not run: this processor cannot run it";
        break;
      case ClassOutcome::kRan:
        status = StatusText(o.status).substr(0, StatusText(o.status).find(' '));
        if (c == tzm::CpuClassGeneric) {
          detail = "reference, " + std::to_string(cmp.totalBytes) + " bytes";
          if (cmp.totalCoefficients > 0) {
            detail += ", " + std::to_string(cmp.totalCoefficients) + " coefficients";
          }
        } else if (!o.compared) {
          detail = "not compared (a call failed)";
        } else {
          char text[96];
          snprintf(text, sizeof(text), "%zu bytes (%.2f %%)", o.bytesDiffer,
                   cmp.totalBytes ? 100.0 * o.bytesDiffer / cmp.totalBytes : 0.0);
          detail = text;
          if (cmp.totalCoefficients > 0) {
            snprintf(text, sizeof(text), ", %zu coefficients (%.2f %%)", o.coefficientsDiffer,
                     100.0 * o.coefficientsDiffer / cmp.totalCoefficients);
            detail += text;
          }
        }
        break;
    }
    printf("%-8s %-23s %s\n", ClassName(c), status.c_str(), detail.c_str());
  }
}

std::string DifferenceCell(const Comparison& cmp, int32_t cpuClass) {
  const ClassOutcome& o = cmp.outcome[cpuClass];
  if (o.state != ClassOutcome::kRan) return "-";
  if (cpuClass == tzm::CpuClassGeneric) return "ref";
  if (!o.compared) return "n/a";
  if (o.bytesDiffer == 0) return "0";
  char text[64];
  snprintf(text, sizeof(text), "%zu (%.2f %%)", o.bytesDiffer,
           cmp.totalBytes ? 100.0 * o.bytesDiffer / cmp.totalBytes : 0.0);
  return text;
}

void PrintInfo() {
  const tzm::CpuProbe& probe = tzm::NativeCpuProbe();
  const bool cpuid = tzm::HasCpuid() != 0;
  printf("cpuid:             %s\n", cpuid ? "yes" : "no");
  if (cpuid) {
    const tzm::CpuidRegs leaf0 = probe.cpuid(0);
    char vendor[13];
    memcpy(vendor, &leaf0.ebx, 4);
    memcpy(vendor + 4, &leaf0.edx, 4);
    memcpy(vendor + 8, &leaf0.ecx, 4);
    vendor[12] = '\0';
    printf("vendor:            %s (%s)\n", vendor,
           tzm::IsExpectedVendor() ? "accepted" : "not accepted: generic class only");
    const tzm::ProcessorInfo p = tzm::ReadProcessorInfo(probe.cpuid(1));
    printf("family:            %d\n", p.family);
    printf("features:          mmx %s, sse %s, sse2 %s, several logical processors %s\n",
           p.hasMmx ? "yes" : "no", p.hasSse ? "yes" : "no", p.hasSse2 ? "yes" : "no",
           p.multiLogical ? "yes" : "no");
  }
  const tzm::CpuType type = tzm::ClassifyProcessor();
  printf("processor type:    %d\n", static_cast<int>(type));
  printf("processor class:   %s\n", ClassName(tzm::CpuTypeToClass(type)));
  printf("class bound:       %s\n", ClassName(BoundClass()));
  std::string classes;
  for (const tzm::CpuClass c : CompleteClasses()) classes += std::string(" ") + ClassName(c);
  printf("classes in build: %s\n", classes.empty() ? " none" : classes.c_str());
}

}  // namespace tzm_tool

int main(int argc, char** argv) {
  using namespace tzm_tool;
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "info") return CmdInfo(argc, argv);
  if (cmd == "yuv2rgb") return CmdYuv2Rgb(argc, argv);
  if (cmd == "resize") return CmdResize(argc, argv);
  if (cmd == "dct") return CmdDct(argc, argv);
  if (cmd == "demo") return CmdDemo(argc, argv);
  if (cmd == "help" || cmd == "--help" || cmd == "-h") {
    fputs(kUsage, stdout);
    return kExitOk;
  }
  if (!cmd.empty()) {
    return Fail("unknown command '" + cmd + "' (tzm without arguments shows the usage)",
                kExitUsage);
  }
  fputs(kUsage, stderr);
  return kExitUsage;
}
