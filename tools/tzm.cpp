// tzm: try the library on pictures, see which implementation is bound, and
// compare the processor classes with each other.
#include "tzm/tzm.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <exception>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "cli.h"
#include "frame/arch.h"
#include "frame/dispatch.h"
#include "frame/inspect.h"
#include "frame/schedule.h"
#include "image_io.h"
#include "kernels.h"
#include "operations.h"

#ifndef TZM_TOOL_ACCEPTED_VENDOR
#error "TZM_TOOL_ACCEPTED_VENDOR must give the vendor the library accepts"
#endif

namespace tzm_tool {

std::string Printable(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7f) {
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

int Fail(const std::string& message, int code) {
  fprintf(stderr, "tzm: %s\n", Printable(message).c_str());
  return code;
}

void Note(const std::string& message) {
  fprintf(stderr, "tzm: note: %s\n", Printable(message).c_str());
}

int FinishStreams(int code) {
  // A report that could not be written is a failed run, not a silent one.
  const bool outFailed = fflush(stdout) != 0 || ferror(stdout) != 0;
  const int outErr = errno;
  if (outFailed) {
    Fail(std::string("cannot write to standard output: ") + strerror(outErr));
    if (code == kExitOk) code = kExitFailed;
  }
  if (fflush(stderr) != 0 || ferror(stderr) != 0) {
    if (code == kExitOk) code = kExitFailed;
  }
  return code;
}

namespace {

const char kAcceptedVendor[] = TZM_TOOL_ACCEPTED_VENDOR;

// Exit codes, as every help text lists them.
const char kExitCodesHelp[] =
    "exit status: 0 done; 1 the operation failed (reading, writing, memory or a library\n"
    "status); 2 bad command line\n";

// Lines of the options several commands share.
const char kClassHelp[] =
    "  --class C         run class C (generic, mmx, sse or sse2) instead of the bound one\n";
const char kCompareHelp[] =
    "  --compare         also run every class and count the bytes each differs from generic\n";
const char kMaxPixelsHelp[] =
    "  --max-pixels N    allow pictures of up to N pixels (default 67108864 = 8192x8192,\n"
    "                    at most 268435456)\n";

// The command line after the subcommand: positional arguments and options.
struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  bool compare = false;
  int64_t maxPixels = kDefaultMaxPixels;

  bool Has(const char* name) const { return values.count(name) != 0; }
  const std::string& Get(const char* name) const { return values.at(name); }
};

// Splits argv into Args; valued options take "--name value" or "--name=value".
// A lone "-" is a positional argument (standard input or output).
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

bool ParseInt64(const std::string& text, int64_t lo, int64_t hi, int64_t* value) {
  if (text.empty() || text[0] == ' ') return false;
  char* end = nullptr;
  errno = 0;
  const long long v = strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *value = v;
  return true;
}

bool ParseInt(const std::string& text, long lo, long hi, int32_t* value) {
  int64_t v = 0;
  if (!ParseInt64(text, lo, hi, &v)) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// A finite number in decimal notation; strtod alone would also take
// hexadecimal ("0x10"), "inf", "nan" and values that overflow to infinity.
bool ParseDouble(const std::string& text, double* value) {
  if (text.empty() || text.find_first_of("xXpP") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  *value = strtod(text.c_str(), &end);
  return *end == '\0' && errno != ERANGE && isfinite(*value);
}

// A factor as a number or a percentage ("0.5", "50%").
bool ParseFactor(const std::string& text, double* value) {
  if (!text.empty() && text.back() == '%') {
    if (!ParseDouble(text.substr(0, text.size() - 1), value)) return false;
    *value /= 100.0;
    return true;
  }
  return ParseDouble(text, value);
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

// "WxH", "Wx" or "xH": a missing side is 0 (to follow the aspect ratio).
bool ParseSizeSpec(const std::string& text, int32_t* width, int32_t* height) {
  const std::vector<std::string> p = Split(text, 'x');
  if (p.size() != 2 || (p[0].empty() && p[1].empty())) return false;
  *width = *height = 0;
  return (p[0].empty() || ParseInt(p[0], 1, kMaxDimension, width)) &&
         (p[1].empty() || ParseInt(p[1], 1, kMaxDimension, height));
}

// Parses, applies --class and --max-pixels and checks the positional count;
// 0 or an exit code.
int Begin(int argc, char** argv, const std::vector<std::string>& valued, bool allowCompare,
          size_t minPositional, size_t maxPositional, Args* args) {
  std::string error;
  const std::string help = std::string(" (tzm ") + argv[1] + " --help shows the usage)";
  if (!ParseArgs(argc, argv, valued, allowCompare, args, &error)) {
    return Fail(error + help, kExitUsage);
  }
  if (args->positional.size() < minPositional || args->positional.size() > maxPositional) {
    return Fail(std::string("wrong number of arguments for ") + argv[1] + help, kExitUsage);
  }
  if (args->Has("--max-pixels") &&
      !ParseInt64(args->Get("--max-pixels"), 1, kMaxPixelsCeiling, &args->maxPixels)) {
    return Fail("bad --max-pixels '" + args->Get("--max-pixels") + "' (1.." +
                    std::to_string(kMaxPixelsCeiling) + ")",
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

// A failed resize, explained by what was asked for where the status alone
// would not say it.
int ResizeFailure(const ResizeRequest& req, Status s) {
  std::string meaning;
  if (s == StatusBadInterpolation && req.interpolation == InterpSuper) {
    meaning = "super-sampling (super, area, box) only reduces: both factors must be below 1";
  } else if (s == StatusBadInterpolation) {
    meaning = "interpolation code " + std::to_string(req.interpolation) +
              " is not one the resize knows (1 nearest, 2 linear, 4 cubic, 8 super)";
  } else if (s == StatusBadFactor && req.xFactor > 0.0 && req.yFactor > 0.0) {
    meaning =
        "a factor below 2^-24 is too small for super-sampling (one output pixel would cover "
        "more than 16777216 source columns or rows)";
  }
  if (meaning.empty()) return StatusFailure(kExportResize, s);
  const std::string text = StatusText(s);
  return Fail(std::string(ExportName(kExportResize)) + " returned " +
              text.substr(0, text.find(':')) + ": " + meaning);
}

int CheckOutputName(const std::string& path) {
  if (!IsImageOutputName(path)) {
    return Fail(path +
                    ": unknown output format (use .png, .ppm or - for a PPM on standard "
                    "output)",
                kExitUsage);
  }
  return kExitOk;
}

// The notes of a read, one line each on stderr.
void PrintNotes(const ReadContext& ctx) {
  for (const std::string& n : ctx.notes) Note(n);
}

// Where a command's report goes: stderr when the picture itself goes to stdout.
FILE* ReportStream(const std::string& out) { return out == "-" ? stderr : stdout; }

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
  PrintComparison(CompareClasses({kExportDctFwd, kExportDctInv},
                                 [&](const Kernels& k) { return DctRoundTripOutput(k, plane); }));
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
  if (const int rc = Begin(argc, argv, {"--class", "--frame", "--max-pixels"}, true, 3, 3, &args)) {
    return rc;
  }
  int32_t width = 0, height = 0;
  if (!ParseSize(args.positional[1], &width, &height)) {
    return Fail("bad picture size '" + args.positional[1] + "' (WIDTHxHEIGHT, 1.." +
                    std::to_string(kMaxDimension) + " each)",
                kExitUsage);
  }
  int64_t frame = 0;
  if (args.Has("--frame") && !ParseInt64(args.Get("--frame"), 0, INT32_MAX, &frame)) {
    return Fail("bad --frame '" + args.Get("--frame") + "' (a picture number from 0)", kExitUsage);
  }
  const std::string& out = args.positional[2];
  if (const int rc = CheckOutputName(out)) return rc;
  std::string error;
  if (!CheckPictureSize(width, height, args.maxPixels, "picture size", &error)) return Fail(error);
  const Kernels bound = BoundKernels();
  if (const int rc = RequireExports(bound, {kExportYuv})) return rc;

  I420 picture;
  ReadContext ctx;
  Input in;
  if (!in.Open(args.positional[0], &error) ||
      !ReadRawFrame(in.file(), in.name(), I420::ByteCount(width, height), frame,
                    args.positional[1] + " I420 picture", &ctx, &picture.bytes, &error)) {
    return Fail(error);
  }
  PrintNotes(ctx);
  picture.width = width;
  picture.height = height;
  RgbImage rgb;
  const Status s = ConvertI420(bound, picture, &rgb);
  if (s != StatusOk) return StatusFailure(kExportYuv, s);
  if (!WriteImage(out, rgb, &error)) return Fail(error);
  if (args.compare) {
    PrintComparison(CompareClasses({kExportYuv},
                                   [&](const Kernels& k) {
                                     Output o;
                                     RgbImage r;
                                     o.status = ConvertI420(k, picture, &r);
                                     o.bytes = std::move(r.rgb);
                                     return o;
                                   }),
                    ReportStream(out));
  }
  return kExitOk;
}

bool ParseMethod(const std::string& text, int32_t* code) {
  static const struct {
    const char* name;
    int32_t code;
  } kMethods[] = {{"nearest", InterpNearest}, {"linear", InterpLinear}, {"cubic", InterpCubic},
                  {"super", InterpSuper},     {"area", InterpSuper},    {"box", InterpSuper}};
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

// The ROI length the resize uses along one axis: cut at the picture's edge.
int64_t CroppedLength(int32_t origin, int32_t length, int32_t imageLength) {
  return static_cast<int64_t>(origin) + length > imageLength
             ? static_cast<int64_t>(imageLength) - origin
             : length;
}

// The side --size left out, following the cropped ROI's aspect ratio
// (rounded, at least 1).
int64_t FollowAspect(int32_t given, int64_t givenRoi, int64_t otherRoi) {
  if (givenRoi <= 0 || otherRoi <= 0) return 1;
  const int64_t v = (2 * static_cast<int64_t>(given) * otherRoi + givenRoi) / (2 * givenRoi);
  return v < 1 ? 1 : v;
}

int CmdResize(int argc, char** argv) {
  Args args;
  if (const int rc =
          Begin(argc, argv, {"--class", "--scale", "--size", "--method", "--roi", "--max-pixels"},
                true, 2, 2, &args)) {
    return rc;
  }
  if (args.Has("--scale") == args.Has("--size")) {
    return Fail("resize needs exactly one of --scale X[,Y] and --size WxH", kExitUsage);
  }
  ResizeRequest req;
  if (args.Has("--method") && !ParseMethod(args.Get("--method"), &req.interpolation)) {
    return Fail("unknown method '" + args.Get("--method") +
                    "' (nearest, linear, cubic, super, area, box or a number)",
                kExitUsage);
  }
  if (args.Has("--scale")) {
    const std::vector<std::string> f = Split(args.Get("--scale"), ',');
    if (f.size() > 2 || !ParseFactor(f[0], &req.xFactor) || !ParseFactor(f.back(), &req.yFactor)) {
      return Fail("bad --scale '" + args.Get("--scale") + "' (X or X,Y; a number or a percentage)",
                  kExitUsage);
    }
  }
  int32_t sizeW = 0, sizeH = 0;
  if (args.Has("--size") && !ParseSizeSpec(args.Get("--size"), &sizeW, &sizeH)) {
    return Fail("bad --size '" + args.Get("--size") + "' (WxH, Wx or xH; 1.." +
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
  ReadContext ctx;
  ctx.maxPixels = args.maxPixels;
  std::string error;
  if (!ReadImage(args.positional[0], &ctx, &src, &error)) return Fail(error);
  PrintNotes(ctx);
  const Kernels bound = BoundKernels();
  if (const int rc = RequireExports(bound, {kExportResize})) return rc;
  if (!haveRoi) req.roi = ImageRect{0, 0, src.width, src.height};
  if (args.Has("--size")) {
    // Factors from the cropped ROI to the size asked for.
    const int64_t w = CroppedLength(req.roi.x, req.roi.width, src.width);
    const int64_t h = CroppedLength(req.roi.y, req.roi.height, src.height);
    const int64_t fullW = sizeW > 0 ? sizeW : FollowAspect(sizeH, h, w);
    const int64_t fullH = sizeH > 0 ? sizeH : FollowAspect(sizeW, w, h);
    if (fullW > kMaxDimension || fullH > kMaxDimension) {
      return Fail("--size " + args.Get("--size") + " keeps the aspect ratio at " +
                  std::to_string(fullW) + "x" + std::to_string(fullH) + ", larger than " +
                  std::to_string(kMaxDimension) + " pixels per side");
    }
    req.dstWidth = static_cast<int32_t>(fullW);
    req.dstHeight = static_cast<int32_t>(fullH);
    req.xFactor = w > 0 ? static_cast<double>(req.dstWidth) / static_cast<double>(w) : 1.0;
    req.yFactor = h > 0 ? static_cast<double>(req.dstHeight) / static_cast<double>(h) : 1.0;
  } else if (!ScaledLength(req.roi.x, req.roi.width, src.width, req.xFactor, &req.dstWidth) ||
             !ScaledLength(req.roi.y, req.roi.height, src.height, req.yFactor, &req.dstHeight)) {
    return Fail("the scaled picture would be larger than " + std::to_string(kMaxDimension) +
                " pixels per side");
  }
  if (!CheckPictureSize(req.dstWidth, req.dstHeight, args.maxPixels, "the resized picture's size",
                        &error)) {
    return Fail(error);
  }
  RgbImage result;
  const Status s = ResizeImage(bound, src, req, &result);
  if (s != StatusOk) return ResizeFailure(req, s);
  if (!WriteImage(out, result, &error)) return Fail(error);
  FILE* report = ReportStream(out);
  fprintf(report, "%dx%d -> %dx%d\n", src.width, src.height, result.width, result.height);
  if (args.compare) {
    PrintComparison(CompareClasses({kExportResize},
                                   [&](const Kernels& k) {
                                     Output o;
                                     RgbImage r;
                                     o.status = ResizeImage(k, src, req, &r);
                                     o.bytes = std::move(r.rgb);
                                     return o;
                                   }),
                    report);
  }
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
  if (const int rc = Begin(argc, argv, {"--class", "--max-pixels"}, true, 1, 2, &args)) return rc;
  const bool writes = args.positional.size() == 2;
  const std::string out = writes ? args.positional[1] : "";
  if (writes) {
    if (const int rc = CheckOutputName(out)) return rc;
  }
  RgbImage src;
  ReadContext ctx;
  ctx.maxPixels = args.maxPixels;
  std::string error;
  if (!ReadImage(args.positional[0], &ctx, &src, &error)) return Fail(error);
  PrintNotes(ctx);
  const Kernels bound = BoundKernels();
  if (const int rc = RequireExports(bound, {kExportDctFwd, kExportDctInv})) return rc;
  const Plane luma = LumaOf(src);
  DctRoundTrip trip;
  const Status s = RunDct(bound, luma, &trip);
  if (s != StatusOk) return StatusFailure(kExportDctFwd, s);
  if (writes && !WriteImage(out, PlaneAsImage(trip.restored), &error)) return Fail(error);
  FILE* report = ReportStream(out);
  const size_t blocks = trip.coefficients.size() / 64;
  fprintf(report, "blocks:            %zu (%dx%d luma samples)\n", blocks, luma.width, luma.height);
  fprintf(report, "max abs error:     %d\n", trip.maxAbsError);
  fprintf(report, "changed samples:   %.4f %%\n", 100.0 * trip.changedShare);
  fprintf(report, "PSNR:              %s\n", PsnrText(trip.psnr).c_str());
  if (args.compare) {
    PrintComparison(CompareClasses({kExportDctFwd, kExportDctInv},
                                   [&](const Kernels& k) { return DctRoundTripOutput(k, luma); }),
                    report);
  }
  return kExitOk;
}

int CmdDemo(int argc, char** argv) {
  Args args;
  // The demo always compares the classes; --compare is accepted for symmetry.
  if (const int rc = Begin(argc, argv, {"--class"}, true, 0, 1, &args)) return rc;
  return RunDemo(args.positional.empty() ? "tzm-demo" : args.positional[0]);
}

// A subcommand: its synopsis (after "tzm "), its help and what runs it.
struct Command {
  const char* name;
  const char* synopsis;
  const char* about;    // what it does, a few lines
  const char* options;  // its own options, before the shared ones
  bool takesPictures;   // reads or writes pictures (--max-pixels applies)
  int (*run)(int argc, char** argv);
};

const Command kCommands[] = {
    {"info", "info [--class C] [--compare]",
     "Shows the processor, its class, the class the library bound and the classes in\n"
     "this build. With --compare, runs every export on small random inputs, class by\n"
     "class.\n",
     "", false, CmdInfo},
    {"yuv2rgb", "yuv2rgb IN.yuv WIDTHxHEIGHT OUT [--frame N] [options]",
     "Converts one planar I420 picture (Y, then U, then V, each packed; chroma\n"
     "halved both ways, rounded up) of the given size to RGB. IN may hold several\n"
     "pictures one after the other; --frame picks one (default 0). IN - reads\n"
     "standard input.\n",
     "  --frame N         convert picture N (from 0) of IN\n", true, CmdYuv2Rgb},
    {"resize", "resize IN OUT (--scale X[,Y] | --size WxH) [--method M] [--roi x,y,w,h] [options]",
     "Resizes a picture (or its region --roi) by factors or to a size.\n",
     "  --scale X[,Y]     factors, as numbers or percentages: 0.5, 50%, 2,1.5\n"
     "  --size WxH        output size; Wx or xH keeps the aspect ratio of the region\n"
     "  --method M        nearest, linear (default), cubic, or super (also area, box:\n"
     "                    area averaging, reductions only); or a raw code\n"
     "  --roi x,y,w,h     the source region (default the whole picture)\n",
     true, CmdResize},
    {"dct", "dct IN [OUT] [options]",
     "Runs the forward and the inverse 8x8 DCT on every block of the picture's luma\n"
     "and reports the round trip's error; OUT receives the luma after the round trip.\n",
     "", true, CmdDct},
    {"demo", "demo [OUTDIR] [--class C]",
     "Writes sample pictures of every operation into OUTDIR (default tzm-demo) and\n"
     "prints, per class, the time and how many bytes differ from the generic class.\n",
     "", false, CmdDemo},
};

const Command* FindCommand(const std::string& name) {
  for (const Command& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

void PrintUsage(FILE* to) {
  fputs("usage: tzm COMMAND [ARGUMENTS] [OPTIONS]\n", to);
  for (const Command& c : kCommands) fprintf(to, "       tzm %s\n", c.synopsis);
  fputs(
      "       tzm --version | tzm COMMAND --help\n"
      "IN: PNG or binary PPM (- for standard input); OUT: .png or .ppm (- for a PPM on\n"
      "standard output)\n",
      to);
  fputs(kExitCodesHelp, to);
}

void PrintCommandHelp(const Command& c) {
  printf("usage: tzm %s\n\n%s\noptions:\n%s", c.synopsis, c.about, c.options);
  if (c.takesPictures) {
    printf("%s", kMaxPixelsHelp);
  }
  printf("%s", kClassHelp);
  if (c.run != CmdDemo) printf("%s", kCompareHelp);
  if (c.takesPictures && c.run != CmdYuv2Rgb) {
    printf(
        "\nIN: PNG (any colour type; alpha dropped and 16-bit samples reduced, each with a\n"
        "note) or binary PPM with maxval 255; - reads standard input.");
  }
  if (c.takesPictures) {
    printf(
        "\nOUT: .png or .ppm, written through a temporary file and renamed into place;\n"
        "- writes a PPM to standard output (the report then goes to stderr).\n");
  }
  printf("\n%s", kExitCodesHelp);
}

void PrintVersion() {
  printf("tzm %s\n", TZM_VERSION_STRING);
  printf("class bound:       %s\n", ClassName(BoundClass()));
  printf("accepted vendor:   %s (vector classes bind on this vendor's processors only)\n",
         kAcceptedVendor);
}

}  // namespace

void PrintComparison(const Comparison& cmp, FILE* to) {
  fprintf(to, "class    status                  differs from generic\n");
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
    fprintf(to, "%-8s %-23s %s\n", ClassName(c), status.c_str(), detail.c_str());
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

// The export names of the schedule lines, in the order of tzm::Export.
const char* const kExportShortNames[tzm::kExportCount] = {"dct-inverse", "dct-forward", "resize",
                                                          "yuv420-to-rgb"};

// The instruction-set features the schedules look for, and per export the
// schedule each class runs now (marked *) beside the others it has; those
// this processor cannot run are in parentheses.
void PrintSchedules() {
  static const struct {
    uint32_t bit;
    const char* name;
  } kFeatures[] = {{tzm::kFeatureSse2, "sse2"},   {tzm::kFeatureSsse3, "ssse3"},
                   {tzm::kFeatureSse41, "sse4.1"}, {tzm::kFeatureAvx2, "avx2"},
                   {tzm::kFeatureAvx512bw, "avx512bw"}, {tzm::kFeatureNeon, "neon"}};
  const uint32_t features = tzm::ProcessorFeatures();
  std::string have;
  for (const auto& f : kFeatures) {
    if ((features & f.bit) != 0) have += std::string(" ") + f.name;
  }
  printf("schedule features:%s\n", have.empty() ? " none" : have.c_str());
  const int32_t bound = BoundClass();
  for (int32_t e = 0; e < tzm::kExportCount; ++e) {
    const tzm::Export ex = static_cast<tzm::Export>(e);
    if (bound >= 0) {
      printf("%-19s%s\n", (std::string(kExportShortNames[e]) + ":").c_str(),
             tzm::BoundScheduleName(ex, static_cast<tzm::CpuClass>(bound)));
    }
  }
  printf("schedules per class (* bound, ( ) not on this processor):\n");
  for (int32_t c = 0; c < tzm::kCpuClassCount; ++c) {
    const tzm::CpuClass cls = static_cast<tzm::CpuClass>(c);
    if (tzm::ClassImplementation(tzm::ExportResize, cls) == nullptr) continue;
    std::string line;
    for (int32_t e = 0; e < tzm::kExportCount; ++e) {
      const tzm::Export ex = static_cast<tzm::Export>(e);
      line += std::string(e == 0 ? "" : ",") + " " + kExportShortNames[e];
      for (int32_t i = 0; i < tzm::ScheduleCount(ex, cls); ++i) {
        const char* const name = tzm::ScheduleAt(ex, cls, i)->name;
        if (!tzm::ProcessorHasSchedule(ex, cls, i)) {
          line += std::string(" (") + name + ")";
        } else {
          line += std::string(" ") + name + (tzm::BoundSchedule(ex, cls) == i ? "*" : "");
        }
      }
    }
    printf("  %-8s%s\n", (std::string(ClassName(cls)) + ":").c_str(), line.c_str());
  }
}

void PrintInfo() {
  const tzm::CpuProbe& probe = tzm::NativeCpuProbe();
  const bool cpuid = tzm::HasCpuid() != 0;
  printf("architecture:      %s\n", TZM_ARCH_NAME);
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
  PrintSchedules();
}

}  // namespace tzm_tool

namespace {

int Run(int argc, char** argv) {
  using namespace tzm_tool;
  try {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "--version") {
      PrintVersion();
      return kExitOk;
    }
    if (cmd == "help" || cmd == "--help" || cmd == "-h") {
      if (argc > 2) {
        const Command* c = FindCommand(argv[2]);
        if (c == nullptr) {
          return Fail(std::string("unknown command '") + argv[2] + "' (tzm --help lists them)",
                      kExitUsage);
        }
        PrintCommandHelp(*c);
      } else {
        PrintUsage(stdout);
      }
      return kExitOk;
    }
    if (cmd.empty()) {
      PrintUsage(stderr);
      return kExitUsage;
    }
    const Command* c = FindCommand(cmd);
    if (c == nullptr) {
      return Fail("unknown command '" + cmd + "' (tzm --help lists them)", kExitUsage);
    }
    for (int i = 2; i < argc; ++i) {
      if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
        PrintCommandHelp(*c);
        return kExitOk;
      }
    }
    return c->run(argc, argv);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  } catch (const std::exception& e) {
    return Fail(std::string("internal error: ") + e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  tzm_tool::RemoveTempFilesOnSignals();
  return tzm_tool::FinishStreams(Run(argc, argv));
}
