// tzm resize: one picture, or every input of a folder batch.
#include "command_support.h"

#include <stdio.h>

#include "cli.h"

namespace tzm_tool {
namespace {

// A failed resize, explained by what was asked for where the status alone
// would not say it.
std::string ResizeFailure(const ResizeRequest& req, Status s) {
  // Stays empty for a status that needs no more than its standard text; that case goes to
  // StatusMessage below.
  std::string meaning;
  if (s == StatusBadInterpolation && req.interpolation == InterpSuper) {
    meaning = "super-sampling (super, area, box) only reduces: both factors must be below 1";
  } else if (s == StatusBadInterpolation) {
    meaning = "interpolation code " + std::to_string(req.interpolation) +
              " is not one the resize knows (1 nearest, 2 linear, 4 cubic, 8 super)";
  } else if (s == StatusBadFactor && req.xFactor > 0.0 && req.yFactor > 0.0) {
    // 1 / 2^-24 is 16777216, the number of source columns or rows one output pixel would span.
    // Factors of zero or less, and NaN, fail the test above and get the general text.
    meaning =
        "a factor below 2^-24 is too small for super-sampling (one output pixel would cover "
        "more than 16777216 source columns or rows)";
  }
  if (meaning.empty()) return StatusMessage(kExportResize, s);
  const std::string text = StatusText(s);
  // Keeps the status text up to its first colon and puts the specific meaning after it; without a
  // colon, find gives npos and the whole text stays.
  return std::string(ExportName(kExportResize)) + " returned " + text.substr(0, text.find(':')) +
         ": " + meaning;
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

// Names are matched in lower case, so Bicubic and bicubic give the same code; anything else must
// parse as a 32-bit integer. Returns false only when the text is neither.
bool ParseMethod(const std::string& text, ResizeOptions* asked) {
  static const struct {
    const char* name;
    int32_t code;
  } kMethods[] = {{"nearest", InterpNearest}, {"linear", InterpLinear}, {"bilinear", InterpLinear},
                  {"cubic", InterpCubic},     {"bicubic", InterpCubic}, {"super", InterpSuper},
                  {"area", InterpSuper},      {"box", InterpSuper}};
  const std::string name = Lower(text);
  if (name == "auto") {
    asked->autoMethod = true;
    return true;
  }
  for (const auto& m : kMethods) {
    if (name == m.name) {
      asked->autoMethod = false;
      asked->interpolation = m.code;
      return true;
    }
  }
  // A raw code, passed on unchecked so that the library's answer can be seen.
  asked->autoMethod = false;
  return ParseInt(text, -2147483647L - 1, 2147483647L, &asked->interpolation);
}

int ParseResizeOptions(const Args& args, ResizeOptions* asked) {
  // Equal answers mean that both options or neither were given, so one test covers both mistakes.
  if (args.Has("--scale") == args.Has("--size")) {
    return Fail("resize needs exactly one of --scale X[,Y] and --size WxH", kExitUsage);
  }
  // Without --method the parser is not called and asked keeps the method its type starts with.
  if (args.Has("--method") && !ParseMethod(args.Get("--method"), asked)) {
    return Fail("unknown method '" + args.Get("--method") +
                    "' (auto, nearest, linear, bilinear, cubic, bicubic, super, area, box or a "
                    "number)",
                kExitUsage);
  }
  asked->byScale = args.Has("--scale");
  if (asked->byScale) {
    const std::vector<std::string> f = Split(args.Get("--scale"), ',');
    // With one value, f[0] and f.back() are the same element: 0.5 scales both axes by 0.5, while
    // 0.5,0.25 gives X 0.5 and Y 0.25.
    if (f.size() > 2 || !ParseFactor(f[0], &asked->xFactor) ||
        !ParseFactor(f.back(), &asked->yFactor)) {
      return Fail("bad --scale '" + args.Get("--scale") + "' (X or X,Y; a number or a percentage)",
                  kExitUsage);
    }
  } else {
    asked->sizeText = args.Get("--size");
    if (!ParseSizeText(asked->sizeText, kMaxDimension, &asked->width, &asked->height)) {
      return Fail("bad --size '" + asked->sizeText + "' (WxH, Wx or xH; 1.." +
                      std::to_string(kMaxDimension) + " each)",
                  kExitUsage);
    }
  }
  if (args.Has("--roi")) {
    const std::vector<std::string> r = Split(args.Get("--roi"), ',');
    const long lim = 2147483647L;
    // Only the form is checked here: four integers, negative ones included. The picture's size is
    // not known yet, so the region can be held against it only once the input's header is read.
    if (r.size() != 4 || !ParseInt(r[0], -lim, lim, &asked->roi.x) ||
        !ParseInt(r[1], -lim, lim, &asked->roi.y) || !ParseInt(r[2], -lim, lim, &asked->roi.width) ||
        !ParseInt(r[3], -lim, lim, &asked->roi.height)) {
      return Fail("bad --roi '" + args.Get("--roi") + "' (x,y,w,h)", kExitUsage);
    }
    asked->haveRoi = true;
  }
  return kExitOk;
}

// One resize from file to file: the request is planned from the input's
// header and its output size checked before the samples are read.
struct ResizeRun {
  // Outlives ResizeFile so that the report and a class comparison can use the source and the
  // request again.
  RgbImage src;
  ResizeRequest req;
  RgbImage result;
};

bool ResizeFile(const Kernels& k, const ResizeOptions& asked, const Common& common,
                const std::string& in, const std::string& out, Progress* progress, ResizeRun* run,
                std::vector<std::string>* notes, std::string* error) {
  ReadContext ctx = ContextFor(common);
  ctx.checkSize = [&](int64_t w, int64_t h, std::string* e) {
    // The size check depends on the plan: && stops at a failed PlanResize, before dstWidth and
    // dstHeight of an unfinished request are looked at.
    return PlanResize(asked, static_cast<int32_t>(w), static_cast<int32_t>(h), &run->req, e) &&
           CheckPictureSize(run->req.dstWidth, run->req.dstHeight, common.maxPixels,
                            in + ": the resized picture's size", e);
  };
  if (progress != nullptr) progress->Step("reading " + in);
  const bool read = ReadImage(in, &ctx, &run->src, error);
  *notes = std::move(ctx.notes);
  if (!read) return false;
  // With a progress line the notes are printed above it at once and cleared, so the caller does
  // not print them again. Without one, as in a batch, they stay in *notes for RunBatch to show. A
  // failed read has already returned, leaving its notes to the caller.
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

}  // namespace

int CmdResize(const Command& c, int argc, char** argv) {
  Args args;
  Common common;
  if (const int rc = Begin(c, argc, argv, &args, &common)) return rc;
  ResizeOptions asked;
  if (const int rc = ParseResizeOptions(args, &asked)) return rc;
  const std::vector<std::string>& pos = args.positional;
  // A batch takes one or more inputs; a single run needs exactly IN and OUT, which the uses of
  // pos[0] and pos[1] below rely on.
  if (common.batch ? pos.empty() : pos.size() != 2) return WrongCount(c);
  if (!common.batch) {
    if (const int rc = CheckOutputName(pos[1])) return rc;
  }
  const Kernels bound = BoundKernels();
  if (const int rc = RequireExports(bound, {kExportResize})) return rc;

  if (!common.batch) {
    const std::string& out = pos[1];
    // A total of 0 and no unit select the form that names the step under way.
    Progress progress(0, nullptr);
    ResizeRun run;
    std::vector<std::string> notes;
    std::string error;
    const bool ok = ResizeFile(bound, asked, common, pos[0], out, &progress, &run, &notes, &error);
    // Stops the redrawing first, so that the notes, the error and the report are not mixed with
    // the progress line.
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
    // The return value is not needed: a failure leaves its reason in r->error, and a non-empty
    // error is what marks the item as failed.
    ResizeFile(bound, asked, common, files[i].input, files[i].output, nullptr, &run, &r->notes,
               &r->error);
  });
  PrintBatchSummary(c, files.size(), fileFailures, "files", common, progress.Seconds());
  return failed + fileFailures == 0 ? kExitOk : kExitFailed;
}

}  // namespace tzm_tool
