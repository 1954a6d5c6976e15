// tzm demo: a built-in test picture through every operation, the results as
// PNGs with a contact sheet, and a table of timings and class differences.
#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cli.h"
#include "font.h"
#include "image_io.h"
#include "kernels.h"
#include "operations.h"

namespace tzm_tool {
namespace {

// The demo's row title "yuv2rgb 640x480" spells these sizes out, so it has to change with them.
// Both are even, and the bars start on even columns, which keeps the chroma edges on the luma
// edges.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Left half: a zone plate (a luma cosine whose frequency grows with the
// distance from its centre, up to the sampling limit at its rim) on grey.
// Right half: eight colour bars over the top two thirds, a luma ramp below.
I420 TestPicture() {
  // One bar per entry, as Y, U, V: the first value goes to the luma plane, the other two to the
  // chroma planes.
  static const uint8_t kBars[8][3] = {{235, 128, 128}, {210, 16, 146},  {170, 166, 16},
                                      {145, 54, 34},   {106, 202, 222}, {81, 90, 240},
                                      {41, 240, 110},  {16, 128, 128}};
  const int half = kWidth / 2;
  // With a half of 320 the radius is 160 and the centre (160, 240), so the disc just touches the
  // left edge and the middle of the picture.
  const double radius = half / 2.0, cx = radius, cy = kHeight / 2.0;
  const double pi = 3.14159265358979323846;
  I420 p;
  p.width = kWidth;
  p.height = kHeight;
  // 128 is neutral chroma. The zone plate and the ramp rely on this fill to be grey, since only
  // the bars write U and V below.
  p.bytes.assign(I420::ByteCount(kWidth, kHeight), 128);
  uint8_t* y = p.bytes.data();
  for (int r = 0; r < kHeight; ++r) {
    for (int c = 0; c < kWidth; ++c) {
      uint8_t v;
      if (c < half) {
        // The half pixel measures from pixel centres, which keeps the pattern symmetric about its
        // centre.
        const double dx = c + 0.5 - cx, dy = r + 0.5 - cy;
        const double d2 = dx * dx + dy * dy;
        // The phase pi * d2 / (2 * radius) grows by pi * d / radius per pixel, so at the rim it
        // reaches pi, half a cycle per pixel, the finest pattern that sampling can hold. The luma
        // stays within 126 +- 109, that is 17..235.
        v = d2 <= radius * radius
                ? static_cast<uint8_t>(lround(126.0 + 109.0 * cos(pi * d2 / (2.0 * radius))))
                : 126;
      } else if (r < 2 * kHeight / 3) {
        // Maps 320 columns to eight bars of 40: column 359 gives 39 * 8 / 320 = 0, column 360
        // gives 1 and column 639 gives 7.
        v = kBars[(c - half) * 8 / half][0];
      } else {
        // Runs from 16 at column 320 to 235 at column 639; dividing by half - 1 is what makes the
        // last column reach the end value.
        v = static_cast<uint8_t>(16 + (c - half) * 219 / (half - 1));
      }
      y[static_cast<size_t>(r) * kWidth + c] = v;
    }
  }
  // The chroma planes follow the luma without padding, U before V, each halved both ways and
  // rounded up.
  const int cw = (kWidth + 1) / 2, ch = (kHeight + 1) / 2;
  uint8_t* u = y + static_cast<size_t>(kWidth) * kHeight;
  uint8_t* v = u + static_cast<size_t>(cw) * ch;
  for (int r = 0; r < ch; ++r) {
    for (int c = 0; c < cw; ++c) {
      // A chroma sample covers a 2x2 block of luma; the block's top left pixel decides which bar
      // it belongs to.
      const int lc = 2 * c, lr = 2 * r;
      if (lc >= half && lr < 2 * kHeight / 3) {
        u[r * cw + c] = kBars[(lc - half) * 8 / half][1];
        v[r * cw + c] = kBars[(lc - half) * 8 / half][2];
      }
    }
  }
  return p;
}

const uint8_t kInk[3] = {225, 225, 225};
const uint8_t kDimInk[3] = {150, 150, 150};

// A cell of the contact sheet: a picture, cropped around its centre to the
// cell, with a caption below; or, without a picture, its lines of `empty`
// text in a framed cell.
struct SheetCell {
  // Borrowed, not owned: the picture must stay alive and in place until ContactSheet has drawn the
  // cell.
  const RgbImage* image = nullptr;
  std::string caption;
  std::vector<std::string> empty;
};

// A row of cells with a label on its left and, when `header` is not empty,
// a line of column titles above it (`corner` above the label).
struct SheetRow {
  std::string label;
  std::string corner;
  std::vector<std::string> header;
  std::vector<SheetCell> cells;
};

// Clips the rectangle to the image, so one that lies partly or wholly outside, or has no area, is
// harmless.
void FillRect(RgbImage* image, int x, int y, int w, int h, const uint8_t colour[3]) {
  for (int r = std::max(y, 0); r < std::min(y + h, image->height); ++r) {
    for (int c = std::max(x, 0); c < std::min(x + w, image->width); ++c) {
      std::copy(colour, colour + 3, image->Row(r) + 3 * c);
    }
  }
}

// Text wider than w gets a negative offset and starts to the left of x, so it overhangs both sides
// equally.
void DrawCentred(RgbImage* image, int x, int w, int y, const std::string& text, int scale,
                 const uint8_t colour[3]) {
  DrawText(image, x + (w - TextWidth(text, scale)) / 2, y, text, scale, colour);
}

// Lays out the rows on a dark background: labels in a column on the left,
// column titles at scale 2, captions at scale 1.
RgbImage ContactSheet(const std::vector<SheetRow>& rows) {
  constexpr int kCell = 200, kGap = 8, kTitle = 2;
  const int headerHeight = TextHeight(kTitle) + 2 * kGap;
  const int captionHeight = TextHeight(1) + kGap;
  // Starting at one leaves room for a column even when no row has a cell.
  size_t columns = 1;
  int labelWidth = 0;
  int height = kGap;
  for (const SheetRow& r : rows) {
    columns = std::max(columns, r.cells.size());
    labelWidth = std::max({labelWidth, TextWidth(r.label, kTitle), TextWidth(r.corner, kTitle)});
    // This sum has to match the way oy advances in the drawing loop below. If a spacing changes in
    // one place only, rows run past the sheet or leave a blank strip.
    height += (r.header.empty() ? 0 : headerHeight) + kCell + captionHeight + kGap;
  }
  // Without any label or corner text the label column disappears and only the outer gap remains.
  const int left = kGap + (labelWidth ? labelWidth + 2 * kGap : 0);
  RgbImage sheet;
  sheet.Resize(left + static_cast<int>(columns) * (kCell + kGap), height);
  std::fill(sheet.rgb.begin(), sheet.rgb.end(), 40);
  const uint8_t frame[3] = {90, 90, 90}, blank[3] = {52, 52, 52};
  int oy = kGap;
  for (const SheetRow& row : rows) {
    if (!row.header.empty()) {
      DrawText(&sheet, kGap, oy + kGap, row.corner, kTitle, kDimInk);
      for (size_t col = 0; col < row.header.size(); ++col) {
        DrawCentred(&sheet, left + static_cast<int>(col) * (kCell + kGap), kCell, oy + kGap,
                    row.header[col], kTitle, kInk);
      }
      oy += headerHeight;
    }
    DrawText(&sheet, kGap, oy + (kCell - TextHeight(kTitle)) / 2, row.label, kTitle, kInk);
    for (size_t col = 0; col < row.cells.size(); ++col) {
      const SheetCell& cell = row.cells[col];
      const int ox = left + static_cast<int>(col) * (kCell + kGap);
      if (cell.image == nullptr) {
        FillRect(&sheet, ox, oy, kCell, kCell, frame);
        FillRect(&sheet, ox + 2, oy + 2, kCell - 4, kCell - 4, blank);
        const int lineHeight = TextHeight(kTitle) + kGap;
        // Centres the block of lines. The last line needs no gap after it, so one kGap is added
        // back before halving.
        int ty = oy + (kCell - static_cast<int>(cell.empty.size()) * lineHeight + kGap) / 2;
        for (const std::string& line : cell.empty) {
          DrawCentred(&sheet, ox, kCell, ty, line, kTitle, kDimInk);
          ty += lineHeight;
        }
      } else {
        const RgbImage& p = *cell.image;
        // Crops what is larger than the cell and centres what is smaller, per axis. A 640x480
        // picture is copied from (220, 140) as 200x200; one that is 178 high keeps its full height
        // and starts 11 pixels down in the cell.
        const int w = std::min(p.width, kCell), h = std::min(p.height, kCell);
        const int sx = (p.width - w) / 2, sy = (p.height - h) / 2;
        const int dx = ox + (kCell - w) / 2, dy = oy + (kCell - h) / 2;
        for (int y = 0; y < h; ++y) {
          const uint8_t* from = p.Row(sy + y) + 3 * sx;
          std::copy(from, from + 3 * w, sheet.Row(dy + y) + 3 * dx);
        }
      }
      DrawCentred(&sheet, ox, kCell, oy + kCell + kGap / 2, cell.caption, 1, kDimInk);
    }
    oy += kCell + captionHeight + kGap;
  }
  return sheet;
}

std::string SizeText(int width, int height) {
  char text[32];
  snprintf(text, sizeof(text), "%dx%d", width, height);
  return text;
}

// Heat-map colours of the largest channel difference: 1, 2, 3 or more.
const uint8_t kHeat[3][3] = {{255, 214, 0}, {255, 120, 0}, {235, 0, 70}};

// Where `other` differs from `reference` (same layout: width x height pixels
// of `channels` bytes each): every pixel coloured by its largest channel
// difference over the reference's luma at a third of its brightness,
// enlarged by whole pixels to about 640 wide, under a caption of `title`,
// the count of differing bytes and the colour key.
RgbImage DifferencePicture(const std::vector<uint8_t>& reference,
                           const std::vector<uint8_t>& other, int width, int height,
                           int channels, const std::string& title, size_t differing) {
  // Whole-number zoom from 1 to 4: width 640 gives 1, width 237 gives 640 / 237 = 2, and widths
  // above 640 are raised from 0 to 1. The inner max avoids a division by zero for an empty
  // picture.
  const int zoom = std::max(1, std::min(4, 640 / std::max(width, 1)));
  // The larger lettering is used only where the enlarged picture is at least 600 wide: 640 gets
  // scale 2, 237 * 2 = 474 gets scale 1.
  const int scale = width * zoom >= 600 ? 2 : 1;
  constexpr int kGap = 6;
  const int line = TextHeight(scale) + kGap;
  // Room for three lines: the title, the count and the colour key.
  const int captionHeight = kGap + 3 * line;
  RgbImage image;
  image.Resize(width * zoom, captionHeight + height * zoom);
  std::fill(image.rgb.begin(), image.rgb.end(), 24);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t at = (static_cast<size_t>(y) * width + x) * channels;
      int diff = 0, luma;
      for (int c = 0; c < channels; ++c) {
        // The bytes are promoted to int before the subtraction, so a negative difference does not
        // wrap around.
        diff = std::max(diff, std::abs(reference[at + c] - other[at + c]));
      }
      if (channels == 3) {
        // The weights add up to 256, and 128 rounds the shift, so white stays at 255.
        luma = (77 * reference[at] + 150 * reference[at + 1] + 29 * reference[at + 2] + 128) >> 8;
      } else {
        luma = reference[at];
      }
      // A third of the brightness is at most 85, which leaves the heat colours clearly visible on
      // top.
      const uint8_t grey = static_cast<uint8_t>(luma / 3);
      const uint8_t dim[3] = {grey, grey, grey};
      // A difference of 1 picks kHeat[0], 2 picks kHeat[1], and 3 or more picks kHeat[2].
      FillRect(&image, x * zoom, captionHeight + y * zoom, zoom, zoom,
               diff == 0 ? dim : kHeat[std::min(diff, 3) - 1]);
    }
  }
  char count[96];
  // Counts bytes, not pixels, so an RGB pixel can contribute up to three. An empty reference shows
  // 0 % instead of dividing by zero.
  snprintf(count, sizeof(count), "%zu of %zu bytes differ (%.2f %%)", differing,
           reference.size(), reference.empty() ? 0.0 : 100.0 * differing / reference.size());
  DrawText(&image, kGap, kGap, title, scale, kInk);
  DrawText(&image, kGap, kGap + line, count, scale, kInk);
  std::string key = zoom > 1 ? "shown " + std::to_string(zoom) + "x; " : "";
  key += "largest channel difference:";
  int x = kGap;
  DrawText(&image, x, kGap + 2 * line, key, scale, kDimInk);
  x += TextWidth(key, scale) + 3 * scale;
  static const char* const kSteps[] = {"1", "2", "3+"};
  for (int i = 0; i < 3; ++i) {
    const int chip = TextHeight(scale);
    FillRect(&image, x, kGap + 2 * line, chip, chip, kHeat[i]);
    x += chip + 2 * scale;
    DrawText(&image, x, kGap + 2 * line, kSteps[i], scale, kDimInk);
    x += TextWidth(kSteps[i], scale) + 5 * scale;
  }
  return image;
}

// CompareClasses, keeping what each class produced: (*outputs)[c] is empty
// for a class that did not run.
Comparison CompareKeeping(std::initializer_list<Export> needs,
                          const std::function<Output(const Kernels&)>& run,
                          std::vector<Output>* outputs) {
  std::vector<Output> inOrder;
  // The wrapper keeps one copy of each result and returns another for CompareClasses to judge.
  const Comparison cmp = CompareClasses(needs, [&](const Kernels& k) {
    inOrder.push_back(run(k));
    return inOrder.back();
  });
  outputs->assign(tzm::kCpuClassCount, Output());
  size_t next = 0;
  for (int32_t c = 0; c < tzm::kCpuClassCount && next < inOrder.size(); ++c) {
    // The kept results carry no class, so they are dealt out to the classes marked kRan in
    // ascending order. This needs CompareClasses to call the function once for each of those
    // classes, in that same order; otherwise pictures end up under the wrong class.
    if (cmp.outcome[c].state == ClassOutcome::kRan) (*outputs)[c] = std::move(inOrder[next++]);
  }
  return cmp;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// One line of the demo table.
struct Row {
  std::string operation;
  std::string time;
  Comparison cmp;
  // When set, it replaces the time and the comparison in the printed row; it holds the reason the
  // operation has no result.
  std::string note;
  std::vector<std::string> diffs;  // difference pictures written for it
};

void PrintTable(const std::vector<Row>& rows) {
  printf("\n%-26s %10s   %-16s %-16s %-16s\n", "operation", "time", "mmx", "sse", "sse2");
  printf("%-26s %10s   %s\n", "", "(bound)", "bytes differing from generic");
  for (const Row& r : rows) {
    if (!r.note.empty()) {
      printf("%-26s %10s   %s\n", r.operation.c_str(), "-", r.note.c_str());
      continue;
    }
    printf("%-26s %10s   %-16s %-16s %-16s\n", r.operation.c_str(), r.time.c_str(),
           DifferenceCell(r.cmp, tzm::CpuClassMmx).c_str(),
           DifferenceCell(r.cmp, tzm::CpuClassSse).c_str(),
           DifferenceCell(r.cmp, tzm::CpuClassSse2).c_str());
  }
  printf("('-': the class was not run, on this processor or in this build)\n");
  bool any = false;
  for (const Row& r : rows) any = any || !r.diffs.empty();
  // The colour legend is printed only when at least one difference picture was written.
  if (!any) return;
  printf("\ndifference pictures (where a class's bytes differ from generic's: yellow 1, orange 2,\n"
         "red 3 or more in the pixel's largest channel difference, over the dimmed picture):\n");
  for (const Row& r : rows) {
    if (r.diffs.empty()) continue;
    printf("%-26s", r.operation.c_str());
    for (size_t i = 0; i < r.diffs.size(); ++i) printf("%s%s", i ? ", " : " ", r.diffs[i].c_str());
    printf("\n");
  }
}

std::string TimeText(double ms) {
  char text[32];
  snprintf(text, sizeof(text), "%.2f ms", ms);
  return text;
}

// %g drops trailing zeros, giving "0.5" or "1.6". The text goes into file names as well as labels,
// as in resize-linear-0.5.png.
std::string FactorText(double f) {
  char text[32];
  snprintf(text, sizeof(text), "%g", f);
  return text;
}

}  // namespace

// Only a folder that cannot be made ends the run early. Later failures are counted and reported
// while the other operations go on, so a single failing kernel still leaves a table and the
// remaining pictures.
int RunDemo(const std::string& dir) {
  std::string error;
  if (!MakeDirectories(dir, &error)) return Fail(error);
  PrintInfo();
  // The bound class makes the saved pictures and the times; the comparisons run the same operation
  // again on each class.
  const Kernels bound = BoundKernels();
  std::vector<Row> rows;
  int failures = 0;
  std::vector<std::string> written;
  // Records the path only after a successful write, so the final count matches the files written.
  // The result tells saveDiffs whether to list the file.
  auto save = [&](const std::string& name, const RgbImage& image) {
    const std::string path = dir + "/" + name;
    if (WriteImage(path, image, WriteOptions(), &error)) {
      written.push_back(path);
      return true;
    }
    ++failures;
    Fail(error);
    return false;
  };
  // A difference picture for every class whose bytes differ from generic's.
  auto saveDiffs = [&](Row* row, const std::string& name, const std::vector<Output>& outputs,
                       int width, int height, int channels) {
    // Starts after generic, which is the reference and has nothing to differ from.
    for (int32_t c = tzm::CpuClassGeneric + 1; c < tzm::kCpuClassCount; ++c) {
      const ClassOutcome& o = row->cmp.outcome[c];
      if (!o.compared || o.bytesDiffer == 0) continue;
      const std::vector<uint8_t>& ref = outputs[tzm::CpuClassGeneric].bytes;
      // DifferencePicture reads both buffers by position without checking their sizes, so both
      // must hold exactly width * height * channels bytes.
      if (ref.size() != static_cast<size_t>(width) * height * channels ||
          outputs[c].bytes.size() != ref.size()) {
        continue;
      }
      const std::string file = std::string("diff-") + ClassName(c) + "-" + name + ".png";
      // The font's x is small (for sizes and factors): class names in capitals.
      std::string title = ClassName(c);
      // The cast to unsigned char is needed because toupper is undefined for negative char values.
      for (char& ch : title) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
      title += " vs generic: " + row->operation;
      if (save(file, DifferencePicture(ref, outputs[c].bytes, width, height, channels, title,
                                       o.bytesDiffer))) {
        row->diffs.push_back(file);
      }
    }
  };

  const I420 picture = TestPicture();
  // Source of all the resizes. It stays empty when the conversion is not bound, which the resize
  // loop detects by its zero width.
  RgbImage rgb;
  // The contact sheet: the picture and its DCT round trip, then one row per
  // resize factor with a column per method.
  std::vector<std::vector<RgbImage>> sheet(1);
  // Filled together with sheet[0], one entry per picture, so that the same index fits all three.
  std::vector<std::string> firstTitles, firstCaptions;  // of the first row's cells

  {
    Row row;
    row.operation = "yuv2rgb 640x480";
    if (!bound.Has(kExportYuv)) {
      row.note = "not bound in this build";
    } else {
      // A single call is timed, without averaging, so the times vary from run to run.
      const auto t0 = std::chrono::steady_clock::now();
      const Status s = ConvertI420(bound, picture, &rgb);
      row.time = TimeText(Milliseconds(std::chrono::steady_clock::now() - t0));
      if (s != StatusOk) {
        row.note = StatusText(s);
        ++failures;
      } else {
        std::vector<Output> outputs;
        row.cmp = CompareKeeping({kExportYuv}, [&](const Kernels& k) {
          Output o;
          RgbImage r;
          o.status = ConvertI420(k, picture, &r);
          o.bytes = std::move(r.rgb);
          return o;
        }, &outputs);
        saveDiffs(&row, "yuv2rgb", outputs, rgb.width, rgb.height, 3);
        save("picture.png", rgb);
        sheet[0].push_back(rgb);
        firstTitles.push_back("picture");
        firstCaptions.push_back(SizeText(rgb.width, rgb.height));
      }
    }
    rows.push_back(row);
  }

  {
    Row row;
    row.operation = "dct round trip (luma)";
    Plane luma;
    luma.width = picture.width;
    luma.height = picture.height;
    // The luma plane alone, copied from the start of the I420 bytes; the DCT does not see the
    // chroma.
    luma.samples.assign(picture.Y(), picture.Y() + static_cast<size_t>(kWidth) * kHeight);
    if (!bound.Has(kExportDctFwd) || !bound.Has(kExportDctInv)) {
      row.note = "not bound in this build";
    } else {
      DctRoundTrip trip;
      const auto t0 = std::chrono::steady_clock::now();
      const Status s = RunDct(bound, luma, &trip);
      row.time = TimeText(Milliseconds(std::chrono::steady_clock::now() - t0));
      if (s != StatusOk) {
        row.note = StatusText(s);
        ++failures;
      } else {
        std::vector<Output> outputs;
        row.cmp = CompareKeeping(
            {kExportDctFwd, kExportDctInv},
            [&](const Kernels& k) { return DctRoundTripOutput(k, luma); }, &outputs);
        saveDiffs(&row, "dct-luma", outputs, luma.width, luma.height, 1);
        char psnr[32];
        // PSNR is infinite when the round trip changes nothing. The format "inf" then has no
        // conversion, and the extra argument is ignored.
        snprintf(psnr, sizeof(psnr), std::isinf(trip.psnr) ? "inf" : "%.2f dB", trip.psnr);
        printf("dct round trip: max abs error %d, %.4f %% of samples changed, PSNR %s\n",
               trip.maxAbsError, 100.0 * trip.changedShare, psnr);
        const RgbImage image = PlaneAsImage(trip.restored);
        save("dct-luma.png", image);
        sheet[0].push_back(image);
        firstTitles.push_back("dct round trip");
        firstCaptions.push_back(SizeText(image.width, image.height) + ", PSNR " + psnr);
      }
    }
    rows.push_back(row);
  }

  // The order here is the order of the sheet's columns, and kFactors gives its rows: cell c of
  // sheet row r belongs to kMethods[c] and kFactors[r - 1], row 0 being the picture and the DCT.
  static const struct {
    const char* name;
    int32_t code;
  } kMethods[] = {{"nearest", InterpNearest},
                  {"linear", InterpLinear},
                  {"cubic", InterpCubic},
                  {"super", InterpSuper}};
  static const double kFactors[] = {0.5, 0.37, 1.6};
  for (const double factor : kFactors) {
    sheet.emplace_back();
    for (const auto& m : kMethods) {
      // The placeholder is added before any continue, so a skipped or failed method still takes up
      // its column.
      sheet.back().emplace_back();  // stays empty unless the resize succeeds
      if (m.code == InterpSuper && factor >= 1.0) continue;  // super only reduces
      Row row;
      row.operation = std::string("resize ") + m.name + " x" + FactorText(factor);
      if (rgb.width == 0 || !bound.Has(kExportResize)) {
        row.note = rgb.width == 0 ? "no picture" : "not bound in this build";
        rows.push_back(row);
        continue;
      }
      ResizeRequest req;
      req.roi = ImageRect{0, 0, rgb.width, rgb.height};
      req.xFactor = factor;
      req.yFactor = factor;
      req.dstWidth = static_cast<int32_t>(ScaledExtent(0, rgb.width, rgb.width, factor));
      req.dstHeight = static_cast<int32_t>(ScaledExtent(0, rgb.height, rgb.height, factor));
      req.interpolation = m.code;
      RgbImage out;
      const auto t0 = std::chrono::steady_clock::now();
      const Status s = ResizeImage(bound, rgb, req, &out);
      row.time = TimeText(Milliseconds(std::chrono::steady_clock::now() - t0));
      if (s != StatusOk) {
        row.note = StatusText(s);
        ++failures;
        rows.push_back(row);
        continue;
      }
      std::vector<Output> outputs;
      row.cmp = CompareKeeping({kExportResize}, [&](const Kernels& k) {
        Output o;
        RgbImage r;
        o.status = ResizeImage(k, rgb, req, &r);
        o.bytes = std::move(r.rgb);
        return o;
      }, &outputs);
      const std::string name = std::string("resize-") + m.name + "-" + FactorText(factor);
      // The difference pictures and the file have to be written before out is moved into the sheet
      // below.
      saveDiffs(&row, name, outputs, out.width, out.height, 3);
      save(name + ".png", out);
      sheet.back().back() = std::move(out);
      rows.push_back(row);
    }
  }

  // The cells point into sheet, so sheet must not grow or change from here until the contact sheet
  // is drawn.
  std::vector<SheetRow> cells(sheet.size());
  bool any = false;
  for (size_t r = 0; r < sheet.size(); ++r) {
    if (r == 0) {
      cells[r].header = firstTitles;
    } else {
      cells[r].label = "x" + FactorText(kFactors[r - 1]);
      // The method titles stand above the first factor row only, since all factor rows share the
      // same columns.
      if (r == 1) {
        cells[r].corner = "factor";
        for (const auto& m : kMethods) cells[r].header.push_back(m.name);
      }
    }
    for (size_t c = 0; c < sheet[r].size(); ++c) {
      SheetCell cell;
      const RgbImage& image = sheet[r][c];
      // Zero width marks a placeholder. Its text tells a method that cannot enlarge from one that
      // did not run.
      if (image.width > 0) {
        cell.image = &image;
        cell.caption = r == 0 ? firstCaptions[c] : SizeText(image.width, image.height);
        any = true;
      } else if (r > 0 && kMethods[c].code == InterpSuper && kFactors[r - 1] >= 1.0) {
        cell.empty = {"super-", "sampling", "does not", "enlarge"};
      } else {
        cell.empty = {"not run"};
      }
      cells[r].cells.push_back(cell);
    }
  }
  if (any) {
    save("contact-sheet.png", ContactSheet(cells));
    printf("contact sheet: the picture and its DCT round trip (luma), then a row per resize "
           "factor (");
    for (size_t i = 0; i < sizeof(kFactors) / sizeof(kFactors[0]); ++i) {
      printf("%s%s", i ? ", " : "", FactorText(kFactors[i]).c_str());
    }
    printf(")\nwith a column per method (nearest, linear, cubic, super), each a 200x200 centre "
           "crop captioned with its full size;\nsuper-sampling only reduces, so its cell of "
           "enlarging factors stays empty\n");
  }
  PrintTable(rows);
  printf("\nbound class: %s; wrote %zu files into %s/\n", ClassName(BoundClass()), written.size(),
         dir.c_str());
  // Failed calls and failed writes set the exit status. Classes that differ from generic, and
  // operations that are not bound, do not.
  return failures == 0 ? kExitOk : kExitFailed;
}

}  // namespace tzm_tool
