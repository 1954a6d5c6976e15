// The pictures the tool draws: the caption font's glyph sizes and clipping,
// and the demo's output files (contact sheet, difference pictures only for
// classes whose bytes differ from generic's).
#include <dirent.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "font.h"
#include "dispatch/inspect.h"

#ifndef TZM_TOOL_PATH
#error "TZM_TOOL_PATH must name the tzm executable"
#endif

namespace {

using tzm_tool::DrawText;
using tzm_tool::RgbImage;
using tzm_tool::TextWidth;

// The smallest rectangle holding every non-black pixel: x, y, width, height.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

Box Inked(const RgbImage& image) {
  int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.Row(y)[3 * x] == 0) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return Box();
  return Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

RgbImage Drawn(const std::string& text, int x, int y, int scale, int width = 40,
               int height = 30) {
  static const uint8_t kWhite[3] = {255, 255, 255};
  RgbImage image;
  image.Resize(width, height);
  DrawText(&image, x, y, text, scale, kWhite);
  return image;
}

TEST(FontTest, GlyphsAndTextSizes) {
  // Every printable character maps to five columns of glyph.
  for (int c = 32; c < 127; ++c) {
    const uint8_t* rows = tzm_tool::GlyphRows(static_cast<char>(c));
    for (int r = 0; r < tzm_tool::kGlyphHeight; ++r) EXPECT_LT(rows[r], 32) << "char " << c;
  }
  EXPECT_EQ(TextWidth("", 2), 0);
  EXPECT_EQ(TextWidth("A", 1), 5);
  EXPECT_EQ(TextWidth("x0.37", 2), 58);
  EXPECT_EQ(tzm_tool::TextHeight(3), 21);

  struct Case {
    const char* text;
    int scale;
    Box box;  // drawn at (2, 3)
  } const kCases[] = {
      {"H", 1, {2, 3, 5, 7}},   {"H", 3, {2, 3, 15, 21}}, {"HH", 1, {2, 3, 11, 7}},
      {"x", 2, {2, 7, 10, 10}}, {".", 1, {3, 8, 2, 2}},   {" ", 2, {0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " at scale " + std::to_string(c.scale));
    const Box b = Inked(Drawn(c.text, 2, 3, c.scale));
    EXPECT_EQ(b.x, c.box.x);
    EXPECT_EQ(b.y, c.box.y);
    EXPECT_EQ(b.w, c.box.w);
    EXPECT_EQ(b.h, c.box.h);
  }
  // Letters without a glyph of their own are capitals; unknown characters '?'.
  EXPECT_EQ(Drawn("h", 0, 0, 1).rgb, Drawn("H", 0, 0, 1).rgb);
  EXPECT_EQ(Drawn("~", 0, 0, 1).rgb, Drawn("?", 0, 0, 1).rgb);
  EXPECT_NE(Drawn("x", 0, 0, 1).rgb, Drawn("X", 0, 0, 1).rgb);
}

TEST(FontTest, ClipsAtEveryEdge) {
  // Partly outside on each side: only the inside part is drawn.
  EXPECT_EQ(Inked(Drawn("H", -2, -3, 1, 8, 8)).w, 3);
  EXPECT_EQ(Inked(Drawn("H", -2, -3, 1, 8, 8)).h, 4);
  EXPECT_EQ(Inked(Drawn("HHHH", 5, 6, 2, 8, 8)).w, 2);  // the left stem of the first H
  EXPECT_EQ(Inked(Drawn("HHHH", 5, 6, 2, 8, 8)).h, 2);
  EXPECT_EQ(Inked(Drawn("H", -100, 100, 2, 8, 8)).w, 0);
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

bool PngSize(const std::string& path, int* width, int* height) {
  png_image png;
  memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  *width = static_cast<int>(png.width);
  *height = static_cast<int>(png.height);
  png_image_free(&png);
  return true;
}

TEST(DemoTest, WritesContactSheetAndDifferencePictures) {
  char pattern[] = "/tmp/tzm-demo-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = std::string(pattern) + "/out";
  const std::string command = std::string(TZM_TOOL_PATH) + " demo " + dir + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof(buffer), p)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(p), 0) << out;

  int w = 0, h = 0;
  ASSERT_TRUE(PngSize(dir + "/contact-sheet.png", &w, &h)) << out;
  EXPECT_GT(w, 4 * 200);  // four method columns of 200-pixel cells and the labels
  EXPECT_GT(h, 4 * 200);  // the picture row and three factor rows

  std::vector<std::string> diffs;
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) {
    if (strncmp(e->d_name, "diff-", 5) == 0) diffs.push_back(e->d_name);
  }
  closedir(d);
  for (const std::string& name : diffs) {
    SCOPED_TRACE(name);
    EXPECT_NE(out.find(name), std::string::npos) << "not listed";
    EXPECT_TRUE(PngSize(dir + "/" + name, &w, &h));
    // Nearest neighbour is one implementation for every class.
    EXPECT_EQ(name.find("nearest"), std::string::npos);
  }
  // The SSE2 colour conversion has its own coefficients; MMX's is generic's.
  const auto has = [](tzm::CpuClass c) {
    return tzm::ProcessorHasClass(c) &&
           tzm::ClassImplementation(tzm::ExportYuv420ToRgb, c) != nullptr;
  };
  const auto listed = [&](const char* name) {
    return std::find(diffs.begin(), diffs.end(), name) != diffs.end();
  };
  if (has(tzm::CpuClassGeneric) && has(tzm::CpuClassSse2)) {
    EXPECT_TRUE(listed("diff-sse2-yuv2rgb.png"));
  }
  EXPECT_FALSE(listed("diff-mmx-yuv2rgb.png"));
  ASSERT_EQ(nftw(pattern, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS), 0);
}

}  // namespace
