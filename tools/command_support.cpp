#include "command_support.h"

#include <stdio.h>

#include "cli.h"

namespace tzm_tool {


namespace {

std::string HelpHint(const Command& c) {
  return std::string(" (tzm ") + c.name + " --help shows the usage)";
}

}  // namespace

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

namespace {

std::string Seconds(double s) {
  char text[32];
  snprintf(text, sizeof(text), "%.2f s", s);
  return text;
}

}  // namespace

// "class sse2, 1.25 s": what ran and for how long.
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
         Printable(common.outDir).c_str());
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


}  // namespace tzm_tool
