// tzm dct: the DCT round trip of the luma of pictures.
#include "command_support.h"

#include <math.h>
#include <stdio.h>

#include "cli.h"

namespace tzm_tool {
namespace {

// A round trip that changes no sample has a squared error of zero and so an infinite PSNR, which
// gets its own wording instead of a dB figure.
std::string PsnrText(double psnr) {
  if (std::isinf(psnr)) return "inf (identical)";
  char text[32];
  snprintf(text, sizeof(text), "%.2f dB", psnr);
  return text;
}

// Filled by DctFile and read afterwards: the report needs trip, and a class comparison runs again
// on the same luma.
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
  // The result is kept rather than tested at once, so that the notes gathered up to a failed read
  // still reach the caller.
  const bool read = ReadImage(in, &ctx, &src, error);
  *notes = std::move(ctx.notes);
  if (!read) return false;
  run->luma = LumaOf(src);
  const Status s = RunDct(k, run->luma, &run->trip);
  if (s != StatusOk) {
    *error = StatusMessage(kExportDctFwd, s);
    return false;
  }
  // Without an output name the run counts as done once the transform has succeeded, and only the
  // report shows its outcome.
  return out.empty() || WritePicture(out, PlaneAsImage(run->trip.restored), common, error);
}

}  // namespace

int CmdDct(const Command& c, int argc, char** argv) {
  Args args;
  Common common;
  if (const int rc = Begin(c, argc, argv, &args, &common)) return rc;
  const std::vector<std::string>& pos = args.positional;
  if (common.batch ? pos.empty() : pos.empty() || pos.size() > 2) return WrongCount(c);
  // One positional argument asks for the report alone; out then stays empty, which skips the name
  // check here and the writing in DctFile.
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
    // A block has 64 coefficients, so 640 of them count as 10 blocks.
    const size_t blocks = trip.coefficients.size() / 64;
    fprintf(report, "blocks:            %zu (%dx%d luma samples)\n", blocks, run.luma.width,
            run.luma.height);
    fprintf(report, "max abs error:     %d\n", trip.maxAbsError);
    // changedShare is a fraction of 1: 0.0125 prints as 1.2500 %.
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
    // A run per item keeps the planes of items on different threads apart; bound and common are
    // shared and only read.
    DctRun run;
    if (!DctFile(bound, common, files[i].input, files[i].output, &run, &r->notes, &r->error)) {
      return;
    }
    char line[160];
    snprintf(line, sizeof(line), ": %zu blocks, max abs error %d, %.4f %% changed, PSNR %s\n",
             run.trip.coefficients.size() / 64, run.trip.maxAbsError,
             100.0 * run.trip.changedShare, PsnrText(run.trip.psnr).c_str());
    // The name is joined outside the fixed buffer, so its length cannot cut off the figures.
    r->report = Printable(files[i].input) + line;
  });
  PrintBatchSummary(c, files.size(), fileFailures, "files", common, progress.Seconds());
  return failed + fileFailures == 0 ? kExitOk : kExitFailed;
}

}  // namespace tzm_tool
