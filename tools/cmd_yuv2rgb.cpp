// tzm yuv2rgb: YUV4MPEG2 frames and raw I420 pictures to RGB.
#include "command_support.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include "cli.h"
#include "y4m.h"

namespace tzm_tool {
namespace {

// A YUV input: a YUV4MPEG2 stream, or raw I420 pictures of a given size.
struct YuvSource {
  // Kept so that ReadFrameAt can open the input again by name for each frame.
  std::string path;
  bool y4m = false;
  Y4mHeader header;  // y4m
  int32_t width = 0, height = 0;
  // The bytes of one picture's planes. In raw input it is also the distance between frames; a
  // YUV4MPEG2 stream has a header before each frame, so there the offsets must be found by walking
  // the stream.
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
  // Takes at most 10 bytes and stops early, from the second byte on, once they cannot be the start
  // of a YUV4MPEG2 stream, so little has to be given back for raw input.
  while (n < sizeof(start) && (ch = getc(in->file())) != EOF) {
    start[n++] = static_cast<uint8_t>(ch);
    if (!IsY4mStart(start, n) && n >= 2) break;
  }
  // getc returns EOF for both the end of the input and an error; a short input is fine here, a
  // read error is not.
  if (ferror(in->file()) != 0) {
    *error = "cannot read " + in->name() + ": " + strerror(errno);
    return false;
  }
  // All 10 bytes must be there: an input that ends inside the signature passes the prefix test but
  // is handled as raw.
  if (IsY4mStart(start, n) && n == sizeof(start)) {
    src->y4m = true;
    // The bytes already taken are handed over, so the header is parsed without rewinding and a
    // pipe works too.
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
      // The end of the stream between frames is the normal way out; offsets then holds one entry
      // per frame.
      if (r == Y4mRead::kEnd) return true;
      if (r == Y4mRead::kError) return false;
      if (at < 0) {
        *error = in->name() + ": frames can be numbered only in a file (not a pipe)";
        return false;
      }
      src->offsets.push_back(at);
    }
  }
  // Raw frames have no marks, so their number comes from the file size, which is taken from a
  // regular file only.
  struct stat st;
  if (fstat(fileno(in->file()), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = in->name() + ": frames can be numbered only in a file (not a pipe)";
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // With 6-byte frames and a 20-byte file the starts are 0, 6 and 12; at 18 a whole frame no
  // longer fits. The remainder of 2 bytes is then reported as truncated frame 3.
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
  // A handle of its own gives each call its own file position, so batch threads can read different
  // frames of one input at the same time.
  Input in;
  if (!in.Open(src.path, error)) return false;
  std::vector<uint8_t> bytes;
  bool ok = fseeko(in.file(), static_cast<off_t>(offset), SEEK_SET) == 0;
  // A failed seek skips the read and leaves ok false. A read without error that still comes up
  // short means the file shrank after it was indexed, which the message tells apart from a system
  // error.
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
  // The frames before the wanted one are passed over in order, as the input may be a pipe. If the
  // stream ends at i, it holds i frames: asking for frame 5 of 3 stops at i = 3.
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
  // Reading one byte past the frame shows whether more follows. The byte is not put back, so the
  // stream cannot be read on after this call.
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
int Yuv2RgbOne(const Kernels& bound, const Common& common, Input* in, const YuvSource& src,
               int64_t frame, const std::string& out) {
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
  // Notes are shown only once the frame has been read; a failed read returns above with its error
  // alone.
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
  // The counter moves on only after a frame has been written, because each break skips ++frame. A
  // failure at frame 2 therefore reports 2 frames written, frames 0 and 1.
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
      // No bytes at a frame boundary is the regular end of raw input; anything between 0 and
      // frameBytes is a cut-off frame.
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
  // The count is printed even after a failure, since the outputs already written stay in place.
  printf("yuv2rgb: %lld frame%s written (%s)\n", static_cast<long long>(frame),
         frame == 1 ? "" : "s", RanFor(progress.Seconds()).c_str());
  return error.empty() ? kExitOk : Fail(error);
}

}  // namespace

int CmdYuv2Rgb(const Command& c, int argc, char** argv) {
  Args args;
  Common common;
  if (const int rc = Begin(c, argc, argv, &args, &common)) return rc;
  const std::vector<std::string>& pos = args.positional;
  // Both stay 0 when no size was given, which OpenYuv takes to mean that raw input cannot be read.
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
  // Must come before pos.back() below, which needs a non-empty list. In a single run, three
  // arguments mean IN SIZE OUT and two mean IN OUT.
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
    if (!numbered) return Yuv2RgbOne(bound, common, &in, src, frame, out);
    struct stat st;
    // Indexing needs a regular file; other inputs are converted in one pass through the handle
    // already open. For a regular file, the loop below opens the path anew instead of using this
    // handle.
    if (fstat(fileno(in.file()), &st) != 0 || !S_ISREG(st.st_mode)) {
      return Yuv2RgbSequential(bound, common, &in, src, out);
    }
  }

  // Numbered outputs of one file, or -o: every frame of every input as an
  // item of one batch.
  struct FrameItem {
    // An index rather than a pointer, since sources still grows while items are added and may move
    // its elements.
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
    // Drops OUT, and the size if given, so that only IN is left as an input.
    inputs.resize(1);
  }
  for (const std::string& path : inputs) {
    Input in;
    YuvSource src;
    std::string e;
    const bool opened = path != "-" ? OpenYuv(path, common, width, height, &in, &src, &e)
                                    : (e = "- (standard input) cannot be read with -o", false);
    if (opened) {
      // The result is not tested because e carries the failure. An input with a truncated last
      // frame counts as failed, yet the whole frames before it are still converted.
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
        // sources.size() is the index this source gets when it is pushed after the loop, so the
        // push must stay behind the items.
        items.push_back({sources.size(), static_cast<int64_t>(i),
                         NumberedName(pattern, static_cast<int64_t>(i))});
      }
    }
    sources.push_back(std::move(src));
  }
  // Outputs that would replace an input or each other.
  std::vector<BatchFile> files;
  // files runs parallel to items, with the same index in both, so the batch can look up the
  // refusal of item i.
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
    // Either call leaves its reason in r->error, which is what marks the frame as failed.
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
  // failed counts the trouble met while listing inputs and frames, frameFailures the frames that
  // were refused or went wrong in the batch. Either makes the run fail, even when other pictures
  // were written.
  return failed + frameFailures == 0 ? kExitOk : kExitFailed;
}

}  // namespace tzm_tool
