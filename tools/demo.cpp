// tzm demo: a built-in test picture through every operation, the results as
// PNGs with a contact sheet, and a table of timings and class differences.
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "cli.h"
#include "image_io.h"
#include "kernels.h"
#include "operations.h"

namespace tzm_tool {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Left half: a zone plate (a luma cosine whose frequency grows with the
// distance from its centre, up to the sampling limit at its rim) on grey.
// Right half: eight colour bars over the top two thirds, a luma ramp below.
I420 TestPicture() {
  static const uint8_t kBars[8][3] = {{235, 128, 128}, {210, 16, 146},  {170, 166, 16},
                                      {145, 54, 34},   {106, 202, 222}, {81, 90, 240},
                                      {41, 240, 110},  {16, 128, 128}};
  const int half = kWidth / 2;
  const double radius = half / 2.0, cx = radius, cy = kHeight / 2.0;
  const double pi = 3.14159265358979323846;
  I420 p;
  p.width = kWidth;
  p.height = kHeight;
  p.bytes.assign(I420::ByteCount(kWidth, kHeight), 128);
  uint8_t* y = p.bytes.data();
  for (int r = 0; r < kHeight; ++r) {
    for (int c = 0; c < kWidth; ++c) {
      uint8_t v;
      if (c < half) {
        const double dx = c + 0.5 - cx, dy = r + 0.5 - cy;
        const double d2 = dx * dx + dy * dy;
        v = d2 <= radius * radius
                ? static_cast<uint8_t>(lround(126.0 + 109.0 * cos(pi * d2 / (2.0 * radius))))
                : 126;
      } else if (r < 2 * kHeight / 3) {
        v = kBars[(c - half) * 8 / half][0];
      } else {
        v = static_cast<uint8_t>(16 + (c - half) * 219 / (half - 1));
      }
      y[static_cast<size_t>(r) * kWidth + c] = v;
    }
  }
  const int cw = (kWidth + 1) / 2, ch = (kHeight + 1) / 2;
  uint8_t* u = y + static_cast<size_t>(kWidth) * kHeight;
  uint8_t* v = u + static_cast<size_t>(cw) * ch;
  for (int r = 0; r < ch; ++r) {
    for (int c = 0; c < cw; ++c) {
      const int lc = 2 * c, lr = 2 * r;
      if (lc >= half && lr < 2 * kHeight / 3) {
        u[r * cw + c] = kBars[(lc - half) * 8 / half][1];
        v[r * cw + c] = kBars[(lc - half) * 8 / half][2];
      }
    }
  }
  return p;
}

// Builds a contact sheet: one row of cells per entry of `rows` (null: an
// empty cell), every picture cropped around its centre to its cell, on a
// dark background.
RgbImage ContactSheet(const std::vector<std::vector<const RgbImage*>>& rows) {
  constexpr int kCell = 200, kGap = 8;
  size_t columns = 1;
  for (const auto& r : rows) columns = std::max(columns, r.size());
  RgbImage sheet;
  sheet.Resize(kGap + static_cast<int>(columns) * (kCell + kGap),
               kGap + static_cast<int>(rows.size()) * (kCell + kGap));
  std::fill(sheet.rgb.begin(), sheet.rgb.end(), 40);
  for (size_t row = 0; row < rows.size(); ++row) {
    for (size_t col = 0; col < rows[row].size(); ++col) {
      if (rows[row][col] == nullptr) continue;
      const RgbImage& p = *rows[row][col];
      const int ox = kGap + static_cast<int>(col) * (kCell + kGap);
      const int oy = kGap + static_cast<int>(row) * (kCell + kGap);
      const int w = std::min(p.width, kCell), h = std::min(p.height, kCell);
      const int sx = (p.width - w) / 2, sy = (p.height - h) / 2;
      const int dx = ox + (kCell - w) / 2, dy = oy + (kCell - h) / 2;
      for (int y = 0; y < h; ++y) {
        const uint8_t* from = p.Row(sy + y) + 3 * sx;
        std::copy(from, from + 3 * w, sheet.Row(dy + y) + 3 * dx);
      }
    }
  }
  return sheet;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// One line of the demo table.
struct Row {
  std::string operation;
  std::string time;
  Comparison cmp;
  std::string note;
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
}

std::string TimeText(double ms) {
  char text[32];
  snprintf(text, sizeof(text), "%.2f ms", ms);
  return text;
}

std::string FactorText(double f) {
  char text[32];
  snprintf(text, sizeof(text), "%g", f);
  return text;
}

}  // namespace

int RunDemo(const std::string& dir) {
  std::string error;
  if (!MakeDirectories(dir, &error)) return Fail(error);
  PrintInfo();
  const Kernels bound = BoundKernels();
  std::vector<Row> rows;
  int failures = 0;
  std::vector<std::string> written;
  auto save = [&](const std::string& name, const RgbImage& image) {
    const std::string path = dir + "/" + name;
    if (WriteImage(path, image, &error)) {
      written.push_back(path);
    } else {
      ++failures;
      Fail(error);
    }
  };

  const I420 picture = TestPicture();
  RgbImage rgb;
  // The contact sheet: the picture and its DCT round trip, then one row per
  // resize factor with a column per method.
  std::vector<std::vector<RgbImage>> sheet(1);

  {
    Row row;
    row.operation = "yuv2rgb 640x480";
    if (!bound.Has(kExportYuv)) {
      row.note = "not bound in this build";
    } else {
      const auto t0 = std::chrono::steady_clock::now();
      const Status s = ConvertI420(bound, picture, &rgb);
      row.time = TimeText(Milliseconds(std::chrono::steady_clock::now() - t0));
      if (s != StatusOk) {
        row.note = StatusText(s);
        ++failures;
      } else {
        row.cmp = CompareClasses({kExportYuv}, [&](const Kernels& k) {
          Output o;
          RgbImage r;
          o.status = ConvertI420(k, picture, &r);
          o.bytes = std::move(r.rgb);
          return o;
        });
        save("picture.png", rgb);
        sheet[0].push_back(rgb);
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
        row.cmp = CompareClasses({kExportDctFwd, kExportDctInv}, [&](const Kernels& k) {
          Output o;
          DctRoundTrip t;
          o.status = RunDct(k, luma, &t);
          o.bytes = std::move(t.restored.samples);
          o.coefficients = std::move(t.coefficients);
          return o;
        });
        char psnr[32];
        snprintf(psnr, sizeof(psnr), std::isinf(trip.psnr) ? "inf" : "%.2f dB", trip.psnr);
        printf("dct round trip: max abs error %d, %.4f %% of samples changed, PSNR %s\n",
               trip.maxAbsError, 100.0 * trip.changedShare, psnr);
        const RgbImage image = PlaneAsImage(trip.restored);
        save("dct-luma.png", image);
        sheet[0].push_back(image);
      }
    }
    rows.push_back(row);
  }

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
      req.dstWidth = static_cast<int32_t>(rgb.width * factor + 1e-7);
      req.dstHeight = static_cast<int32_t>(rgb.height * factor + 1e-7);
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
      row.cmp = CompareClasses({kExportResize}, [&](const Kernels& k) {
        Output o;
        RgbImage r;
        o.status = ResizeImage(k, rgb, req, &r);
        o.bytes = std::move(r.rgb);
        return o;
      });
      const std::string name = std::string("resize-") + m.name + "-" + FactorText(factor);
      save(name + ".png", out);
      sheet.back().back() = std::move(out);
      rows.push_back(row);
    }
  }

  std::vector<std::vector<const RgbImage*>> cells;
  bool any = false;
  for (const auto& row : sheet) {
    cells.emplace_back();
    for (const RgbImage& r : row) {
      cells.back().push_back(r.width > 0 ? &r : nullptr);
      any = any || r.width > 0;
    }
  }
  if (any) {
    save("contact-sheet.png", ContactSheet(cells));
    printf("contact sheet: picture and DCT round trip; then a row per factor (");
    for (size_t i = 0; i < sizeof(kFactors) / sizeof(kFactors[0]); ++i) {
      printf("%s%s", i ? ", " : "", FactorText(kFactors[i]).c_str());
    }
    printf(") with columns nearest, linear, cubic, super; centre crops\n");
  }
  PrintTable(rows);
  printf("\nbound class: %s; wrote %zu files into %s/\n", ClassName(BoundClass()), written.size(),
         dir.c_str());
  return failures == 0 ? kExitOk : kExitFailed;
}

}  // namespace tzm_tool
