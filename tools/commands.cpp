// The tzm subcommands. Each parses its options through its table, reads its
// pictures, runs the library and writes through WritePicture; with -o DIR
// it runs every input through the same steps on a pool of threads.
#include "commands.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "batch.h"
#include "cli.h"
#include "image_io.h"
#include "kernels.h"
#include "operations.h"
#include "y4m.h"

namespace tzm_tool {
namespace {

// ---- options of a run ----------------------------------------------------

const OptionSpec kOptFrame = {"--frame", nullptr, "N",
                              "convert frame N (from 0) of IN (default 0, or every frame for a "
                              "numbered OUT or -o)"};
const OptionSpec kOptYuvSize = {"--size", nullptr, "WxH",
                                "the size of raw I420 inputs, in place of the WIDTHxHEIGHT "
                                "argument (with -o)"};
const OptionSpec kOptScale = {"--scale", nullptr, "X[,Y]",
                              "factors, as numbers or percentages: 0.5, 50%, 2,1.5"};
const OptionSpec kOptSize = {"--size", nullptr, "WxH",
                             "output size; Wx or xH keeps the aspect ratio of the region"};
const OptionSpec kOptMethod = {
    "--method", nullptr, "M",
    "auto (default: super when both factors reduce, linear otherwise), nearest, linear "
    "(bilinear), cubic (bicubic) or super (area, box: area averaging, reductions only), in any "
    "letter case; or a raw code"};
const OptionSpec kOptRoi = {"--roi", nullptr, "x,y,w,h",
                            "the source region (default the whole picture)"};

// The options every command with pictures shares, once parsed.
struct Common {
  int64_t maxPixels = kDefaultMaxPixels;
  bool compare = false;
  bool batch = false;  // -o DIR
  std::string outDir;
  int jobs = 1;
  std::string format;  // -o: "png", "ppm" or "jpg"; "" for the input's
  WriteOptions write;
  bool autoOrient = false;
};

std::string HelpHint(const Command& c) {
  return std::string(" (tzm ") + c.name + " --help shows the usage)";
}

int UsageError(const Command& c, const std::string& message) {
  return Fail(message + HelpHint(c), kExitUsage);
}

// Parses the command line through the command's table and applies the
// shared options; 0 or an exit code.
int Begin(const Command& c, int argc, char** argv, Args* args, Common* common) {
  std::string error;
  if (!ParseArgs(argc, argv, 2, c.options, c.name, args, &error)) return UsageError(c, error);
  if (args->Has("--max-pixels") &&
      !ParseInt64(args->Get("--max-pixels"), 1, kMaxPixelsCeiling, &common->maxPixels)) {
    return Fail("bad --max-pixels '" + args->Get("--max-pixels") + "' (1.." +
                    std::to_string(kMaxPixelsCeiling) + ")",
                kExitUsage);
  }
  common->compare = args->Has("--compare");
  common->autoOrient = args->Has("--auto-orient");
  common->batch = args->Has("--output-dir");
  if (common->batch) common->outDir = args->Get("--output-dir");
  if (common->batch && common->outDir.empty()) return UsageError(c, "-o needs a folder name");
  if (common->batch && common->compare) {
    return UsageError(c, "--compare works on one picture, not with -o");
  }
  common->jobs = DefaultJobs();
  if (args->Has("--jobs")) {
    int32_t jobs = 0;
    if (!ParseInt(args->Get("--jobs"), 1, kMaxJobs, &jobs)) {
      return Fail("bad --jobs '" + args->Get("--jobs") + "' (1.." + std::to_string(kMaxJobs) + ")",
                  kExitUsage);
    }
    common->jobs = jobs;
  }
  if (args->Has("--format")) {
    const std::string f = Lower(args->Get("--format"));
    if (f != "png" && f != "ppm" && f != "jpg" && f != "jpeg") {
      return Fail("unknown --format '" + args->Get("--format") + "' (png, ppm or jpg)", kExitUsage);
    }
    if (!common->batch) {
      return UsageError(c, "--format goes with -o (a single OUT names its format)");
    }
    common->format = f == "jpeg" ? "jpg" : f;
  }
  if (args->Has("--quality")) {
    int32_t q = 0;
    if (!ParseInt(args->Get("--quality"), 1, 100, &q)) {
      return Fail("bad --quality '" + args->Get("--quality") + "' (1..100)", kExitUsage);
    }
    common->write.quality = q;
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

int WrongCount(const Command& c) {
  return UsageError(c, std::string("wrong number of arguments for ") + c.name);
}

// Fails unless the kernels implement every export in `needs`.
int RequireExports(const Kernels& k, std::initializer_list<Export> needs) {
  for (const Export e : needs) {
    if (!k.Has(e)) return Fail(std::string(ExportName(e)) + " is not bound in this build");
  }
  return kExitOk;
}

std::string StatusMessage(Export e, Status s) {
  return std::string(ExportName(e)) + " returned " + StatusText(s);
}

// A failed resize, explained by what was asked for where the status alone
// would not say it.
std::string ResizeFailure(const ResizeRequest& req, Status s) {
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
  if (meaning.empty()) return StatusMessage(kExportResize, s);
  const std::string text = StatusText(s);
  return std::string(ExportName(kExportResize)) + " returned " + text.substr(0, text.find(':')) +
         ": " + meaning;
}

int CheckOutputName(const std::string& path) {
  if (!IsImageOutputName(path)) {
    return Fail(path +
                    ": unknown output format (use .png, .jpg, .ppm or - for a PPM on standard "
                    "output)",
                kExitUsage);
  }
  return kExitOk;
}

// Where a command's report goes: stderr when the picture itself goes to stdout.
FILE* ReportStream(const std::string& out) { return out == "-" ? stderr : stdout; }

// The one step from an RGB picture to an output file.
bool WritePicture(const std::string& out, const RgbImage& image, const Common& common,
                  std::string* error) {
  return WriteImage(out, image, common.write, error);
}

ReadContext ContextFor(const Common& common) {
  ReadContext ctx;
  ctx.maxPixels = common.maxPixels;
  ctx.autoOrient = common.autoOrient;
  return ctx;
}

const char* MethodName(int32_t code) {
  switch (code) {
    case InterpNearest:
      return "nearest";
    case InterpLinear:
      return "linear";
    case InterpCubic:
      return "cubic";
    case InterpSuper:
      return "super-sampling";
    default:
      return "a raw code";
  }
}

std::string Seconds(double s) {
  char text[32];
  snprintf(text, sizeof(text), "%.2f s", s);
  return text;
}

// " (class sse2, 1.25 s)": what ran and for how long.
std::string RanFor(double seconds) {
  return std::string("class ") + ClassName(BoundClass()) + ", " + Seconds(seconds);
}

// Runs a one-class operation on every class for --compare.
Output RgbOutput(Status status, RgbImage* image) {
  Output o;
  o.status = status;
  o.bytes = std::move(image->rgb);
  return o;
}

// ---- batches -------------------------------------------------------------

const std::vector<const char*> kPictureExtensions = {".png", ".ppm", ".jpg", ".jpeg"};

// The output of an input in the -o folder: its stem with the --format's
// extension, or with its own when it has a picture extension (else .png).
std::string OutputIn(const Common& common, const std::string& input, const std::string& suffix,
                     const char* fallback) {
  std::string ext = common.format.empty() ? "" : "." + common.format;
  if (ext.empty()) {
    const std::string own = Extension(input);
    for (const char* x : kPictureExtensions) {
      if (own == x) ext = own;
    }
    if (ext.empty()) ext = fallback;
  }
  const std::string dir = common.outDir.back() == '/' ? common.outDir : common.outDir + "/";
  return dir + Stem(input) + suffix + ext;
}

// The summary line of a batch on standard output.
void PrintBatchSummary(const Command& c, size_t total, size_t failed, const char* unit,
                       const Common& common, double seconds) {
  // A batch that wrote nothing has only its errors to show.
  if (failed >= total) return;
  printf("%s: %zu of %zu %s written into %s", c.name, total - failed, total, unit,
         common.outDir.c_str());
  if (failed > 0) printf(" (%zu failed)", failed);
  printf("; %s, %.1f per second\n", RanFor(seconds).c_str(),
         seconds > 0.0 ? (total - failed) / seconds : 0.0);
}

// Prepares the files of a batch: inputs expanded, outputs named, clashes
// refused, the folder made. Errors of the arguments are printed and counted.
bool PrepareBatch(const Common& common, const std::vector<std::string>& args,
                  const std::vector<const char*>& extensions, const char* fallback,
                  std::vector<BatchFile>* files, size_t* failed) {
  std::vector<std::string> errors;
  const std::vector<std::string> inputs = ExpandInputs(args, extensions, &errors);
  for (const std::string& e : errors) Fail(e);
  *failed += errors.size();
  for (const std::string& in : inputs) {
    BatchFile f;
    f.input = in;
    if (in == "-") f.refused = "- (standard input) cannot be read with -o";
    f.output = OutputIn(common, in, "", fallback);
    files->push_back(f);
  }
  std::string error;
  if (!MakeDirectories(common.outDir, &error)) {
    Fail(error);
    return false;
  }
  RefuseClashes(files);
  return true;
}

// ---- info ----------------------------------------------------------------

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
    RgbImage r;
    const Status s = ConvertI420(k, yuv, &r);
    return RgbOutput(s, &r);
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
      RgbImage r;
      const Status s = ResizeImage(k, rgb, req, &r);
      return RgbOutput(s, &r);
    }));
  }
}

int CmdInfo(const Command& c, int argc, char** argv) {
  Args args;
  Common common;
  if (const int rc = Begin(c, argc, argv, &args, &common)) return rc;
  if (!args.positional.empty()) return WrongCount(c);
  PrintInfo();
  if (common.compare) CompareOnRandomInputs();
  return kExitOk;
}

// ---- yuv2rgb -------------------------------------------------------------

// A YUV input: a YUV4MPEG2 stream, or raw I420 pictures of a given size.
struct YuvSource {
  std::string path;
  bool y4m = false;
  Y4mHeader header;  // y4m
  int32_t width = 0, height = 0;
  size_t frameBytes = 0;
  std::vector<int64_t> offsets;  // where each frame's planes start
};

// Opens a YUV input and reads a YUV4MPEG2 header when there is one.
bool OpenYuv(const std::string& path, const Common& common, int32_t rawWidth, int32_t rawHeight,
             Input* in, YuvSource* src, std::string* error) {
  src->path = path;
  if (!in->Open(path, error)) return false;
  uint8_t start[10];
  size_t n = 0;
  int ch = 0;
  while (n < sizeof(start) && (ch = getc(in->file())) != EOF) {
    start[n++] = static_cast<uint8_t>(ch);
    if (!IsY4mStart(start, n) && n >= 2) break;
  }
  if (ferror(in->file()) != 0) {
    *error = "cannot read " + in->name() + ": " + strerror(errno);
    return false;
  }
  if (IsY4mStart(start, n) && n == sizeof(start)) {
    src->y4m = true;
    if (!ReadY4mHeader(in->file(), std::string(start, start + n), in->name(), common.maxPixels,
                       &src->header, error)) {
      return false;
    }
    src->width = src->header.width;
    src->height = src->header.height;
    src->frameBytes = src->header.frameBytes;
    return true;
  }
  // Raw: the bytes taken go back (a seekable file rewinds; a pipe keeps
  // them in front of the rest).
  if (rawWidth == 0) {
    *error = in->name() +
             ": not a YUV4MPEG2 stream; raw I420 needs its size (IN WIDTHxHEIGHT OUT, or --size "
             "WxH with -o)";
    return false;
  }
  if (fseeko(in->file(), 0, SEEK_SET) != 0) {
    // A pipe: the bytes read are pushed back one by one, last first.
    for (size_t i = n; i > 0; --i) {
      if (ungetc(start[i - 1], in->file()) == EOF) {
        *error = "cannot read " + in->name() + ": the input cannot be rewound";
        return false;
      }
    }
  }
  src->width = rawWidth;
  src->height = rawHeight;
  src->frameBytes = I420::ByteCount(rawWidth, rawHeight);
  return CheckPictureSize(rawWidth, rawHeight, common.maxPixels, "picture size", error);
}

// The frames of a seekable input, by where their planes start. A truncated
// last frame is reported in *error; the frames before it stay listed.
bool IndexFrames(Input* in, YuvSource* src, std::string* error) {
  if (src->y4m) {
    for (int64_t i = 0;; ++i) {
      int64_t at = 0;
      const Y4mRead r = SkipY4mFrame(in->file(), in->name(), src->header, i, &at, error);
      if (r == Y4mRead::kEnd) return true;
      if (r == Y4mRead::kError) return false;
      if (at < 0) {
        *error = in->name() + ": frames can be numbered only in a file (not a pipe)";
        return false;
      }
      src->offsets.push_back(at);
    }
  }
  struct stat st;
  if (fstat(fileno(in->file()), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = in->name() + ": frames can be numbered only in a file (not a pipe)";
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  for (uint64_t at = 0; at + src->frameBytes <= size; at += src->frameBytes) {
    src->offsets.push_back(static_cast<int64_t>(at));
  }
  const uint64_t extra = size % src->frameBytes;
  if (extra != 0) {
    *error = in->name() + ": frame " + std::to_string(src->offsets.size()) + " is truncated (" +
             std::to_string(extra) + " of its " + std::to_string(src->frameBytes) + " bytes)";
    return false;
  }
  return true;
}

// Reads the frame whose planes start at `offset`, from a file of its own.
bool ReadFrameAt(const YuvSource& src, int64_t offset, I420* picture, std::string* error) {
  Input in;
  if (!in.Open(src.path, error)) return false;
  std::vector<uint8_t> bytes;
  bool ok = fseeko(in.file(), static_cast<off_t>(offset), SEEK_SET) == 0;
  const size_t got = ok ? ReadUpTo(in.file(), src.frameBytes, &bytes, &ok) : 0;
  if (!ok || got < src.frameBytes) {
    *error = "cannot read " + in.name() + ": " + (ok ? "it became shorter" : strerror(errno));
    return false;
  }
  picture->width = src.width;
  picture->height = src.height;
  picture->bytes = std::move(bytes);
  return true;
}

// Converts one picture and writes it.
bool ConvertAndWrite(const Kernels& k, const I420& picture, const std::string& out,
                     const Common& common, std::string* error) {
  RgbImage rgb;
  const Status s = ConvertI420(k, picture, &rgb);
  if (s != StatusOk) {
    *error = StatusMessage(kExportYuv, s);
    return false;
  }
  return WritePicture(out, rgb, common, error);
}

// Frame `frame` of a sequential YUV4MPEG2 input.
bool ReadY4mFrameNumber(Input* in, const YuvSource& src, int64_t frame, ReadContext* ctx,
                        I420* picture, std::string* error) {
  for (int64_t i = 0; i < frame; ++i) {
    int64_t at = 0;
    const Y4mRead r = SkipY4mFrame(in->file(), in->name(), src.header, i, &at, error);
    if (r == Y4mRead::kEnd) {
      *error = in->name() + " holds " + std::to_string(i) + " frame" + (i == 1 ? "" : "s") +
               ", not frame " + std::to_string(frame);
    }
    if (r != Y4mRead::kFrame) return false;
  }
  const Y4mRead r = ReadY4mFrame(in->file(), in->name(), src.header, frame, &picture->bytes, error);
  if (r == Y4mRead::kEnd) {
    *error = in->name() + " holds " + std::to_string(frame) + " frame" + (frame == 1 ? "" : "s") +
             ", not frame " + std::to_string(frame);
  }
  if (r != Y4mRead::kFrame) return false;
  if (getc(in->file()) != EOF) {
    ctx->notes.push_back(in->name() + " holds more than " + std::to_string(frame + 1) + " frame" +
                         (frame == 0 ? "" : "s") + "; converted frame " + std::to_string(frame) +
                         " (--frame N picks another, from 0; a numbered OUT such as out-%04d.png "
                         "takes them all)");
  }
  picture->width = src.width;
  picture->height = src.height;
  return true;
}

// One frame to one output, with --compare.
int Yuv2RgbOne(const Command& c, const Kernels& bound, const Common& common, Input* in,
               const YuvSource& src, int64_t frame, const std::string& out) {
  (void)c;
  I420 picture;
  ReadContext ctx = ContextFor(common);
  std::string error;
  if (src.y4m) {
    if (!ReadY4mFrameNumber(in, src, frame, &ctx, &picture, &error)) return Fail(error);
    fprintf(ReportStream(out), "%s: %s\n", Printable(in->name()).c_str(),
            src.header.Describe().c_str());
  } else {
    if (!ReadRawFrame(in->file(), in->name(), src.frameBytes, frame,
                      std::to_string(src.width) + "x" + std::to_string(src.height) +
                          " I420 picture",
                      &ctx, &picture.bytes, &error)) {
      return Fail(error);
    }
    picture.width = src.width;
    picture.height = src.height;
  }
  for (const std::string& n : ctx.notes) Note(n);
  if (!ConvertAndWrite(bound, picture, out, common, &error)) return Fail(error);
  if (common.compare) {
    PrintComparison(CompareClasses({kExportYuv},
                                   [&](const Kernels& k) {
                                     RgbImage r;
                                     const Status s = ConvertI420(k, picture, &r);
                                     return RgbOutput(s, &r);
                                   }),
                    ReportStream(out));
  }
  return kExitOk;
}

// Every frame of a pipe, one after the other, to numbered outputs.
int Yuv2RgbSequential(const Kernels& bound, const Common& common, Input* in, const YuvSource& src,
                      const std::string& pattern) {
  Progress progress(0, nullptr);
  int64_t frame = 0;
  std::string error;
  for (;; ++frame) {
    progress.Step("frame " + std::to_string(frame) + " of " + in->name());
    I420 picture;
    picture.width = src.width;
    picture.height = src.height;
    if (src.y4m) {
      const Y4mRead r =
          ReadY4mFrame(in->file(), in->name(), src.header, frame, &picture.bytes, &error);
      if (r == Y4mRead::kEnd) break;
      if (r == Y4mRead::kError) break;
    } else {
      bool ok = true;
      const size_t got = ReadUpTo(in->file(), src.frameBytes, &picture.bytes, &ok);
      if (!ok) {
        error = "cannot read " + in->name() + ": " + strerror(errno);
        break;
      }
      if (got == 0) break;
      if (got < src.frameBytes) {
        error = in->name() + ": frame " + std::to_string(frame) + " is truncated (" +
                std::to_string(got) + " of its " + std::to_string(src.frameBytes) + " bytes)";
        break;
      }
    }
    if (!ConvertAndWrite(bound, picture, NumberedName(pattern, frame), common, &error)) break;
  }
  progress.Finish();
  printf("yuv2rgb: %lld frame%s written (%s)\n", static_cast<long long>(frame),
         frame == 1 ? "" : "s", RanFor(progress.Seconds()).c_str());
  return error.empty() ? kExitOk : Fail(error);
}

int CmdYuv2Rgb(const Command& c, int argc, char** argv) {
  Args args;
  Common common;
  if (const int rc = Begin(c, argc, argv, &args, &common)) return rc;
  const std::vector<std::string>& pos = args.positional;
  int32_t width = 0, height = 0;
  std::string sizeText;
  if (!common.batch && pos.size() == 3) sizeText = pos[1];
  if (args.Has("--size")) {
    if (!common.batch) return UsageError(c, "--size goes with -o (else IN WIDTHxHEIGHT OUT)");
    sizeText = args.Get("--size");
  }
  if (!sizeText.empty() && !ParseSize(sizeText, kMaxDimension, &width, &height)) {
    return Fail("bad picture size '" + sizeText + "' (WIDTHxHEIGHT, 1.." +
                    std::to_string(kMaxDimension) + " each)",
                kExitUsage);
  }
  int64_t frame = 0;
  if (args.Has("--frame") && !ParseInt64(args.Get("--frame"), 0, INT32_MAX, &frame)) {
    return Fail("bad --frame '" + args.Get("--frame") + "' (a picture number from 0)", kExitUsage);
  }
  if (common.batch ? pos.empty() : pos.size() != 2 && pos.size() != 3) return WrongCount(c);
  std::string error;
  const std::string out = common.batch ? "" : pos.back();
  const bool numbered = !common.batch && IsNumberedName(out);
  if (!common.batch) {
    if (const int rc = CheckOutputName(out)) return rc;
    if (numbered && !CheckNumberedName(out, &error)) return Fail(error, kExitUsage);
    if (numbered && common.compare) {
      return UsageError(c, "--compare works on one frame, not a numbered OUT");
    }
    if (!sizeText.empty() &&
        !CheckPictureSize(width, height, common.maxPixels, "picture size", &error)) {
      return Fail(error);
    }
  }
  const Kernels bound = BoundKernels();
  if (const int rc = RequireExports(bound, {kExportYuv})) return rc;

  if (!common.batch) {
    Input in;
    YuvSource src;
    if (!OpenYuv(pos[0], common, width, height, &in, &src, &error)) return Fail(error);
    if (src.y4m && pos.size() == 3) {
      return Fail(in.name() + ": a YUV4MPEG2 stream gives its own size (IN OUT, without " +
                      pos[1] + ")",
                  kExitUsage);
    }
    if (!numbered) return Yuv2RgbOne(c, bound, common, &in, src, frame, out);
    struct stat st;
    if (fstat(fileno(in.file()), &st) != 0 || !S_ISREG(st.st_mode)) {
      return Yuv2RgbSequential(bound, common, &in, src, out);
    }
  }

  // Numbered outputs of one file, or -o: every frame of every input as an
  // item of one batch.
  struct FrameItem {
    size_t source;
    int64_t frame;
    std::string output;
  };
  std::vector<YuvSource> sources;
  std::vector<FrameItem> items;
  size_t failed = 0;
  std::vector<std::string> inputs = pos;
  if (common.batch) {
    std::vector<std::string> errors;
    inputs = ExpandInputs(pos, {".y4m", ".yuv"}, &errors);
    for (const std::string& e : errors) Fail(e);
    failed += errors.size();
    if (!MakeDirectories(common.outDir, &error)) return Fail(error);
  } else {
    inputs.resize(1);
  }
  for (const std::string& path : inputs) {
    Input in;
    YuvSource src;
    std::string e;
    const bool opened = path != "-" ? OpenYuv(path, common, width, height, &in, &src, &e)
                                    : (e = "- (standard input) cannot be read with -o", false);
    if (opened) {
      IndexFrames(&in, &src, &e);
      if (src.y4m) printf("%s: %s\n", Printable(in.name()).c_str(), src.header.Describe().c_str());
    }
    if (!e.empty()) {
      Fail(e);
      ++failed;
    }
    if (!opened) continue;
    const std::string pattern =
        common.batch ? OutputIn(common, path, args.Has("--frame") ? "" : "-%04d", ".png") : out;
    const size_t count = src.offsets.size();
    if (args.Has("--frame")) {
      if (frame >= static_cast<int64_t>(count)) {
        Fail(in.name() + " holds " + std::to_string(count) + " frames, not frame " +
             std::to_string(frame));
        ++failed;
      } else {
        items.push_back({sources.size(), frame, NumberedName(pattern, frame)});
      }
    } else {
      for (size_t i = 0; i < count; ++i) {
        items.push_back({sources.size(), static_cast<int64_t>(i),
                         NumberedName(pattern, static_cast<int64_t>(i))});
      }
    }
    sources.push_back(std::move(src));
  }
  // Outputs that would replace an input or each other.
  std::vector<BatchFile> files;
  for (const FrameItem& item : items) {
    files.push_back({sources[item.source].path, item.output, ""});
  }
  RefuseClashes(&files);
  Progress progress(items.size(), "frames");
  const size_t frameFailures = RunBatch(items.size(), common.jobs, &progress, [&](size_t i, ItemResult* r) {
    if (!files[i].refused.empty()) {
      r->error = files[i].refused;
      return;
    }
    const FrameItem& item = items[i];
    const YuvSource& src = sources[item.source];
    I420 picture;
    if (ReadFrameAt(src, src.offsets[item.frame], &picture, &r->error)) {
      ConvertAndWrite(bound, picture, item.output, common, &r->error);
    }
  });
  if (common.batch) {
    PrintBatchSummary(c, items.size(), frameFailures, "frames", common, progress.Seconds());
  } else {
    const size_t written = items.size() - frameFailures;
    if (written > 0) printf("yuv2rgb: %zu frame%s written (%s)\n", written, written == 1 ? "" : "s",
           RanFor(progress.Seconds()).c_str());
  }
  return failed + frameFailures == 0 ? kExitOk : kExitFailed;
}

// ---- resize --------------------------------------------------------------

bool ParseMethod(const std::string& text, ResizeSpec* spec) {
  static const struct {
    const char* name;
    int32_t code;
  } kMethods[] = {{"nearest", InterpNearest}, {"linear", InterpLinear}, {"bilinear", InterpLinear},
                  {"cubic", InterpCubic},     {"bicubic", InterpCubic}, {"super", InterpSuper},
                  {"area", InterpSuper},      {"box", InterpSuper}};
  const std::string name = Lower(text);
  if (name == "auto") {
    spec->autoMethod = true;
    return true;
  }
  for (const auto& m : kMethods) {
    if (name == m.name) {
      spec->autoMethod = false;
      spec->interpolation = m.code;
      return true;
    }
  }
  // A raw code, passed on unchecked so that the library's answer can be seen.
  spec->autoMethod = false;
  return ParseInt(text, -2147483647L - 1, 2147483647L, &spec->interpolation);
}

int ParseResizeSpec(const Command& c, const Args& args, ResizeSpec* spec) {
  if (args.Has("--scale") == args.Has("--size")) {
    return Fail("resize needs exactly one of --scale X[,Y] and --size WxH", kExitUsage);
  }
  (void)c;
  if (args.Has("--method") && !ParseMethod(args.Get("--method"), spec)) {
    return Fail("unknown method '" + args.Get("--method") +
                    "' (auto, nearest, linear, bilinear, cubic, bicubic, super, area, box or a "
                    "number)",
                kExitUsage);
  }
  spec->byScale = args.Has("--scale");
  if (spec->byScale) {
    const std::vector<std::string> f = Split(args.Get("--scale"), ',');
    if (f.size() > 2 || !ParseFactor(f[0], &spec->xFactor) ||
        !ParseFactor(f.back(), &spec->yFactor)) {
      return Fail("bad --scale '" + args.Get("--scale") + "' (X or X,Y; a number or a percentage)",
                  kExitUsage);
    }
  } else {
    spec->sizeText = args.Get("--size");
    if (!ParseSizeSpec(spec->sizeText, kMaxDimension, &spec->width, &spec->height)) {
      return Fail("bad --size '" + spec->sizeText + "' (WxH, Wx or xH; 1.." +
                      std::to_string(kMaxDimension) + " each)",
                  kExitUsage);
    }
  }
  if (args.Has("--roi")) {
    const std::vector<std::string> r = Split(args.Get("--roi"), ',');
    const long lim = 2147483647L;
    if (r.size() != 4 || !ParseInt(r[0], -lim, lim, &spec->roi.x) ||
        !ParseInt(r[1], -lim, lim, &spec->roi.y) || !ParseInt(r[2], -lim, lim, &spec->roi.width) ||
        !ParseInt(r[3], -lim, lim, &spec->roi.height)) {
      return Fail("bad --roi '" + args.Get("--roi") + "' (x,y,w,h)", kExitUsage);
    }
    spec->haveRoi = true;
  }
  return kExitOk;
}

// One resize from file to file: the request is planned from the input's
// header and its output size checked before the samples are read.
struct ResizeRun {
  RgbImage src;
  ResizeRequest req;
  RgbImage result;
};

bool ResizeFile(const Kernels& k, const ResizeSpec& spec, const Common& common,
                const std::string& in, const std::string& out, Progress* progress, ResizeRun* run,
                std::vector<std::string>* notes, std::string* error) {
  ReadContext ctx = ContextFor(common);
  ctx.checkSize = [&](int64_t w, int64_t h, std::string* e) {
    return PlanResize(spec, static_cast<int32_t>(w), static_cast<int32_t>(h), &run->req, e) &&
           CheckPictureSize(run->req.dstWidth, run->req.dstHeight, common.maxPixels,
                            in + ": the resized picture's size", e);
  };
  if (progress != nullptr) progress->Step("reading " + in);
  const bool read = ReadImage(in, &ctx, &run->src, error);
  *notes = std::move(ctx.notes);
  if (!read) return false;
  if (progress != nullptr) {
    for (const std::string& n : *notes) progress->Line("tzm: note: " + Printable(n));
    notes->clear();
    progress->Step("resizing " + in + " to " + std::to_string(run->req.dstWidth) + "x" +
                   std::to_string(run->req.dstHeight));
  }
  const Status s = ResizeImage(k, run->src, run->req, &run->result);
  if (s != StatusOk) {
    *error = ResizeFailure(run->req, s);
    return false;
  }
  if (progress != nullptr) progress->Step("writing " + out);
  return WritePicture(out, run->result, common, error);
}

int CmdResize(const Command& c, int argc, char** argv) {
  Args args;
  Common common;
  if (const int rc = Begin(c, argc, argv, &args, &common)) return rc;
  ResizeSpec spec;
  if (const int rc = ParseResizeSpec(c, args, &spec)) return rc;
  const std::vector<std::string>& pos = args.positional;
  if (common.batch ? pos.empty() : pos.size() != 2) return WrongCount(c);
  if (!common.batch) {
    if (const int rc = CheckOutputName(pos[1])) return rc;
  }
  const Kernels bound = BoundKernels();
  if (const int rc = RequireExports(bound, {kExportResize})) return rc;

  if (!common.batch) {
    const std::string& out = pos[1];
    Progress progress(0, nullptr);
    ResizeRun run;
    std::vector<std::string> notes;
    std::string error;
    const bool ok = ResizeFile(bound, spec, common, pos[0], out, &progress, &run, &notes, &error);
    progress.Finish();
    for (const std::string& n : notes) Note(n);
    if (!ok) return Fail(error);
    FILE* report = ReportStream(out);
    fprintf(report, "%dx%d -> %dx%d, %s, %s\n", run.src.width, run.src.height, run.result.width,
            run.result.height, MethodName(run.req.interpolation),
            RanFor(progress.Seconds()).c_str());
    if (common.compare) {
      PrintComparison(CompareClasses({kExportResize},
                                     [&](const Kernels& k) {
                                       RgbImage r;
                                       const Status s = ResizeImage(k, run.src, run.req, &r);
                                       return RgbOutput(s, &r);
                                     }),
                      report);
    }
    return kExitOk;
  }

  std::vector<BatchFile> files;
  size_t failed = 0;
  if (!PrepareBatch(common, pos, kPictureExtensions, ".png", &files, &failed)) return kExitFailed;
  Progress progress(files.size(), "files");
  const size_t fileFailures = RunBatch(files.size(), common.jobs, &progress, [&](size_t i, ItemResult* r) {
    if (!files[i].refused.empty()) {
      r->error = files[i].refused;
      return;
    }
    ResizeRun run;
    ResizeFile(bound, spec, common, files[i].input, files[i].output, nullptr, &run, &r->notes,
               &r->error);
  });
  PrintBatchSummary(c, files.size(), fileFailures, "files", common, progress.Seconds());
  return failed + fileFailures == 0 ? kExitOk : kExitFailed;
}

// ---- dct -----------------------------------------------------------------

std::string PsnrText(double psnr) {
  if (std::isinf(psnr)) return "inf (identical)";
  char text[32];
  snprintf(text, sizeof(text), "%.2f dB", psnr);
  return text;
}

struct DctRun {
  Plane luma;
  DctRoundTrip trip;
};

// Reads a picture, runs the round trip on its luma and writes the luma
// after it when `out` is given.
bool DctFile(const Kernels& k, const Common& common, const std::string& in, const std::string& out,
             DctRun* run, std::vector<std::string>* notes, std::string* error) {
  ReadContext ctx = ContextFor(common);
  RgbImage src;
  const bool read = ReadImage(in, &ctx, &src, error);
  *notes = std::move(ctx.notes);
  if (!read) return false;
  run->luma = LumaOf(src);
  const Status s = RunDct(k, run->luma, &run->trip);
  if (s != StatusOk) {
    *error = StatusMessage(kExportDctFwd, s);
    return false;
  }
  return out.empty() || WritePicture(out, PlaneAsImage(run->trip.restored), common, error);
}

int CmdDct(const Command& c, int argc, char** argv) {
  Args args;
  Common common;
  if (const int rc = Begin(c, argc, argv, &args, &common)) return rc;
  const std::vector<std::string>& pos = args.positional;
  if (common.batch ? pos.empty() : pos.empty() || pos.size() > 2) return WrongCount(c);
  const std::string out = !common.batch && pos.size() == 2 ? pos[1] : "";
  if (!out.empty()) {
    if (const int rc = CheckOutputName(out)) return rc;
  }
  const Kernels bound = BoundKernels();
  if (const int rc = RequireExports(bound, {kExportDctFwd, kExportDctInv})) return rc;

  if (!common.batch) {
    DctRun run;
    std::vector<std::string> notes;
    std::string error;
    const bool ok = DctFile(bound, common, pos[0], out, &run, &notes, &error);
    for (const std::string& n : notes) Note(n);
    if (!ok) return Fail(error);
    FILE* report = ReportStream(out);
    const DctRoundTrip& trip = run.trip;
    const size_t blocks = trip.coefficients.size() / 64;
    fprintf(report, "blocks:            %zu (%dx%d luma samples)\n", blocks, run.luma.width,
            run.luma.height);
    fprintf(report, "max abs error:     %d\n", trip.maxAbsError);
    fprintf(report, "changed samples:   %.4f %%\n", 100.0 * trip.changedShare);
    fprintf(report, "PSNR:              %s\n", PsnrText(trip.psnr).c_str());
    if (common.compare) {
      PrintComparison(
          CompareClasses({kExportDctFwd, kExportDctInv},
                         [&](const Kernels& k) { return DctRoundTripOutput(k, run.luma); }),
          report);
    }
    return kExitOk;
  }

  std::vector<BatchFile> files;
  size_t failed = 0;
  if (!PrepareBatch(common, pos, kPictureExtensions, ".png", &files, &failed)) return kExitFailed;
  Progress progress(files.size(), "files");
  const size_t fileFailures = RunBatch(files.size(), common.jobs, &progress, [&](size_t i, ItemResult* r) {
    if (!files[i].refused.empty()) {
      r->error = files[i].refused;
      return;
    }
    DctRun run;
    if (!DctFile(bound, common, files[i].input, files[i].output, &run, &r->notes, &r->error)) {
      return;
    }
    char line[160];
    snprintf(line, sizeof(line), ": %zu blocks, max abs error %d, %.4f %% changed, PSNR %s\n",
             run.trip.coefficients.size() / 64, run.trip.maxAbsError,
             100.0 * run.trip.changedShare, PsnrText(run.trip.psnr).c_str());
    r->report = Printable(files[i].input) + line;
  });
  PrintBatchSummary(c, files.size(), fileFailures, "files", common, progress.Seconds());
  return failed + fileFailures == 0 ? kExitOk : kExitFailed;
}

// ---- demo ----------------------------------------------------------------

int CmdDemo(const Command& c, int argc, char** argv) {
  Args args;
  Common common;
  // The demo always compares the classes; --compare is accepted for symmetry.
  if (const int rc = Begin(c, argc, argv, &args, &common)) return rc;
  if (args.positional.size() > 1) return WrongCount(c);
  return RunDemo(args.positional.empty() ? "tzm-demo" : args.positional[0]);
}

// ---- the table -----------------------------------------------------------

const char kPictureInputs[] =
    "IN: PNG (any colour type; alpha dropped and 16-bit samples reduced, each with a\n"
    "note), JPEG (baseline or progressive, 8-bit; grey expanded to RGB with a note;\n"
    "CMYK and 12-bit refused) or binary PPM with maxval 255; - reads standard input.\n"
    "OUT: .png, .jpg or .ppm, written through a temporary file and renamed into\n"
    "place; - writes a PPM to standard output (the report then goes to stderr).\n"
    "-o DIR: IN... are files or folders; each output is DIR/NAME.EXT, EXT the input's\n"
    "or --format's; a progress line shows on a terminal; failed files are reported\n"
    "and counted, the others written.\n";

const char kYuvInputs[] =
    "IN: a YUV4MPEG2 stream (.y4m: 4:2:0 chroma C420jpeg, C420mpeg2, C420paldv or\n"
    "C420, progressive), or raw planar I420 of the size given; - reads standard\n"
    "input.\n"
    "OUT: .png, .jpg or .ppm; a name with %d, %Nd or %0Nd (out-%04d.png) takes every\n"
    "frame, numbered from 0; - writes a PPM to standard output.\n"
    "-o DIR: each input's frames go to DIR/NAME-0000.png and on (DIR/NAME.png with\n"
    "--frame).\n";

}  // namespace

const std::vector<Command>& Commands() {
  static const std::vector<Command> kCommands = {
      {"info",
       {"info [--class C] [--compare]"},
       "Shows the processor (vendor, family, features, the type they make and its\n"
       "class), the class the library bound and the classes in this build. With\n"
       "--compare, runs every export on small random inputs, class by class.\n",
       nullptr,
       {&kOptClass, &kOptCompare},
       CmdInfo},
      {"yuv2rgb",
       {"yuv2rgb IN.y4m OUT [--frame N] [options]",
        "yuv2rgb IN.yuv WIDTHxHEIGHT OUT [--frame N] [options]",
        "yuv2rgb IN... -o DIR [--size WxH] [options]"},
       "Converts YUV 4:2:0 pictures (full range) to RGB: frames of a YUV4MPEG2 stream,\n"
       "whose header gives the size, or raw planar I420 pictures (Y, then U, then V,\n"
       "each packed; chroma halved both ways, rounded up) of the given size, one after\n"
       "the other in IN. One frame (--frame N, default 0) goes to OUT; a numbered OUT\n"
       "or -o takes every frame.\n",
       kYuvInputs,
       {&kOptFrame, &kOptOutputDir, &kOptYuvSize, &kOptJobs, &kOptFormat, &kOptQuality,
        &kOptMaxPixels, &kOptClass, &kOptCompare},
       CmdYuv2Rgb},
      {"resize",
       {"resize IN OUT (--scale X[,Y] | --size WxH) [--method M] [--roi x,y,w,h]",
        "resize IN... -o DIR (--scale X[,Y] | --size WxH) [options]"},
       "Resizes a picture (or its region --roi) by factors or to a size. The default\n"
       "method, auto, averages the area of each output pixel when the picture shrinks\n"
       "both ways (thin lines stay lines) and interpolates linearly otherwise.\n",
       kPictureInputs,
       {&kOptScale, &kOptSize, &kOptMethod, &kOptRoi, &kOptOutputDir, &kOptJobs, &kOptFormat,
        &kOptQuality, &kOptAutoOrient, &kOptMaxPixels, &kOptClass, &kOptCompare},
       CmdResize},
      {"dct",
       {"dct IN [OUT] [options]", "dct IN... -o DIR [options]"},
       "Runs the forward and the inverse 8x8 DCT on every block of the picture's luma\n"
       "and reports the round trip's error; OUT receives the luma after the round trip.\n",
       kPictureInputs,
       {&kOptOutputDir, &kOptJobs, &kOptFormat, &kOptQuality, &kOptAutoOrient, &kOptMaxPixels,
        &kOptClass, &kOptCompare},
       CmdDct},
      {"demo",
       {"demo [OUTDIR] [--class C]"},
       "Writes sample pictures of every operation into OUTDIR (default tzm-demo) and\n"
       "prints, per class, the time and how many bytes differ from the generic class.\n",
       nullptr,
       {&kOptClass, &kOptCompare},
       CmdDemo},
  };
  return kCommands;
}

const Command* FindCommand(const std::string& name) {
  for (const Command& c : Commands()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

}  // namespace tzm_tool
