// JPEG and YUV4MPEG2 in the tzm tool: JPEGs of every kind the reader takes
// decoded as libjpeg decodes them with the accurate integer DCT, the kinds
// it refuses, hostile files, EXIF orientation, the writer's quality, the
// same bytes with and without libjpeg's vector code; and .y4m streams
// written by a script of their own (tests/tool/make_y4m.py) against the
// same frames as raw I420.
#include <stddef.h>
#include <stdio.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "tool_fixture.h"

#ifndef TZM_PYTHON
#define TZM_PYTHON ""
#endif

namespace tzm_tool_test {
namespace {

struct JpegShape {
  int width = 24;
  int height = 16;
  J_COLOR_SPACE space = JCS_RGB;  // of the samples given
  int components = 3;
  bool progressive = false;
  int quality = 90;
  int orientation = 0;  // an EXIF APP1 marker with this orientation; 0: none
};

// A sample of the test picture: smooth gradients with a few edges.
uint8_t Sample(int x, int y, int c) {
  return static_cast<uint8_t>((x * 9 + y * 5 + c * 80 + ((x / 6 + y / 5) % 2) * 60) & 255);
}

// An EXIF APP1 payload with one IFD entry, the orientation (little-endian).
std::vector<uint8_t> ExifOrientation(int orientation) {
  return {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,  // TIFF header, IFD at 8
          1, 0,                                                    // one entry
          0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<uint8_t>(orientation), 0, 0, 0,
          0, 0, 0, 0};  // no next IFD
}

std::string MakeJpeg(const JpegShape& s) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = s.width;
  cinfo.image_height = s.height;
  cinfo.input_components = s.components;
  cinfo.in_color_space = s.space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, s.quality, TRUE);
  if (s.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  if (s.orientation != 0) {
    const std::vector<uint8_t> exif = ExifOrientation(s.orientation);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  std::vector<uint8_t> row(static_cast<size_t>(s.width) * s.components);
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < s.width; ++x) {
      for (int c = 0; c < s.components; ++c) {
        row[x * s.components + c] = Sample(x, static_cast<int>(cinfo.next_scanline), c);
      }
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  free(buffer);
  return bytes;
}

// What libjpeg itself decodes with the accurate integer DCT, as RGB.
std::string DecodeIslow(const std::string& jpeg, int* width, int* height) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&cinfo);
  *width = static_cast<int>(cinfo.output_width);
  *height = static_cast<int>(cinfo.output_height);
  std::string rgb(static_cast<size_t>(3) * *width * *height, '\0');
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW p = reinterpret_cast<JSAMPROW>(&rgb[3 * static_cast<size_t>(*width) *
                                                  cinfo.output_scanline]);
    jpeg_read_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return rgb;
}

// The offset of the SOF0/SOF2 segment's precision byte.
size_t SofOffset(const std::string& jpeg) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    const uint8_t m = static_cast<uint8_t>(jpeg[i + 1]);
    if (static_cast<uint8_t>(jpeg[i]) == 0xFF && (m == 0xC0 || m == 0xC2)) return i + 4;
  }
  return 0;
}

std::string WithSize(std::string jpeg, int width, int height) {
  const size_t p = SofOffset(jpeg);
  jpeg[p + 1] = static_cast<char>(height >> 8);
  jpeg[p + 2] = static_cast<char>(height);
  jpeg[p + 3] = static_cast<char>(width >> 8);
  jpeg[p + 4] = static_cast<char>(width);
  return jpeg;
}

class FormatsTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    if (!Built(tzm::ExportResize)) GTEST_SKIP() << "the resize is not bound in this build";
  }

  // The samples the tool read: a copy through "resize --scale 1 --method nearest".
  std::string Read(const std::string& in, int* width, int* height, RunResult* r,
                   const std::string& extra = "") {
    unlink(Path("copy.ppm").c_str());
    *r = Run("resize " + in + " copy.ppm --scale 1 --method nearest" + extra);
    std::string header;
    const std::string raster = PpmRaster(Slurp(Path("copy.ppm")), &header);
    if (sscanf(header.c_str(), "P6\n%d %d", width, height) != 2) *width = *height = 0;
    return raster;
  }
};

// Baseline, progressive and grey JPEGs decode to libjpeg's own samples with
// the accurate integer DCT; grey is expanded to three equal channels.
TEST_F(FormatsTest, JpegKinds) {
  struct Row {
    const char* name;
    JpegShape shape;
    const char* note;
  };
  Row rows[4];
  rows[0] = {"baseline.jpg", JpegShape(), nullptr};
  rows[1] = {"progressive.jpg", JpegShape(), nullptr};
  rows[1].shape.progressive = true;
  rows[1].shape.width = 37;
  rows[1].shape.height = 21;
  rows[2] = {"grey.jpg", JpegShape(), "grey JPEG expanded to three channels"};
  rows[2].shape.space = JCS_GRAYSCALE;
  rows[2].shape.components = 1;
  rows[3] = {"q100.JPEG", JpegShape(), nullptr};
  rows[3].shape.quality = 100;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string jpeg = MakeJpeg(row.shape);
    WriteBytes(Path(row.name), jpeg);
    int w = 0, h = 0, ew = 0, eh = 0;
    RunResult r;
    const std::string got = Read(row.name, &w, &h, &r);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string expected = DecodeIslow(jpeg, &ew, &eh);
    EXPECT_EQ(w, row.shape.width);
    EXPECT_EQ(h, row.shape.height);
    EXPECT_TRUE(got == expected) << "the samples differ from libjpeg's";
    if (row.note != nullptr) {
      EXPECT_NE(r.err.find(row.note), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}

// Refused and broken JPEGs: one line each, exit 1, nothing written.
TEST_F(FormatsTest, BadJpegs) {
  JpegShape cmyk;
  cmyk.space = JCS_CMYK;
  cmyk.components = 4;
  WriteBytes(Path("cmyk.jpg"), MakeJpeg(cmyk));
  const std::string good = MakeJpeg(JpegShape());
  std::string twelve = good;
  twelve[SofOffset(twelve)] = 12;
  WriteBytes(Path("twelve.jpg"), twelve);
  WriteBytes(Path("half.jpg"), good.substr(0, good.size() / 2));
  WriteBytes(Path("soi.jpg"), good.substr(0, 2));
  std::string marker = good;
  marker[3] = 0x01;  // the marker after SOI
  WriteBytes(Path("marker.jpg"), marker);
  std::string corrupt = good;
  for (size_t i = corrupt.size() - 40; i < corrupt.size() - 20; ++i) corrupt[i] = '\xFF';
  WriteBytes(Path("corrupt.jpg"), corrupt);
  WriteBytes(Path("huge.jpg"), WithSize(good, 65000, 65000));
  WriteBytes(Path("big.jpg"), WithSize(good, 8192, 8193));
  JpegShape prog;
  prog.progressive = true;
  WriteBytes(Path("huge-prog.jpg"), WithSize(MakeJpeg(prog), 16384, 16384));
  WriteBytes(Path("huge-base.jpg"), WithSize(good, 16384, 16384));
  struct Row {
    Case c;
    int limitMb;
  };
  static const Row kRows[] = {
      {{"resize cmyk.jpg o.png --scale 1", 1,
        "cmyk.jpg: cannot read JPEG: CMYK samples (the tool reads grey, YCbCr and RGB JPEGs)",
        "o.png"},
       0},
      {{"resize twelve.jpg o.png --scale 1", 1,
        "twelve.jpg: cannot read JPEG: 12-bit samples (the tool reads 8-bit JPEGs only)", "o.png"},
       0},
      {{"resize half.jpg o.png --scale 1", 1, "half.jpg: cannot read JPEG: Premature end of JPEG",
        "o.png"},
       0},
      {{"resize soi.jpg o.png --scale 1", 1, "soi.jpg: cannot read JPEG: ", "o.png"}, 0},
      {{"resize marker.jpg o.png --scale 1", 1, "marker.jpg: cannot read JPEG: ", "o.png"}, 0},
      {{"dct corrupt.jpg o.png", 1, "corrupt.jpg: cannot read JPEG: Corrupt JPEG data", "o.png"},
       0},
      {{"resize huge.jpg o.png --scale 1", 1,
        "huge.jpg: picture size 65000x65000 is outside 1..16384 per side", "o.png"},
       0},
      {{"dct big.jpg o.png", 1,
        "big.jpg: picture size 8192x8193 has 67117056 pixels, more than the limit of 67108864",
        "o.png"},
       0},
      // Declared sizes over a few bytes of data: an error, within 256 MiB.
      {{"resize huge-base.jpg o.png --scale 0.5 --max-pixels 268435456", 1,
        "huge-base.jpg: cannot read JPEG: ", "o.png"},
       256},
      {{"resize huge-prog.jpg o.png --scale 0.5 --max-pixels 268435456", 1,
        "huge-prog.jpg: cannot read JPEG: ", "o.png"},
       256},
  };
  for (const Row& row : kRows) {
    if (TZM_TOOL_TEST_ASAN && row.limitMb != 0) continue;
    RunSetup setup;
    setup.limitMb = row.limitMb;
    Check(row.c, setup);
  }
}

// EXIF orientation: a note and the samples as stored, or with --auto-orient
// the picture turned: shown pixel (x, y) is stored pixel (sx, sy).
TEST_F(FormatsTest, ExifOrientation) {
  JpegShape plain;
  int w = 0, h = 0;
  RunResult r;
  WriteBytes(Path("plain.jpg"), MakeJpeg(plain));
  const std::string stored = Read("plain.jpg", &w, &h, &r);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(testing::Message() << "orientation " << o);
    JpegShape s = plain;
    s.orientation = o;
    WriteBytes(Path("o.jpg"), MakeJpeg(s));
    int kw = 0, kh = 0;
    EXPECT_EQ(Read("o.jpg", &kw, &kh, &r), stored);
    EXPECT_EQ(r.err.find("EXIF orientation") != std::string::npos, o != 1) << r.err;
    int tw = 0, th = 0;
    const std::string turned = Read("o.jpg", &tw, &th, &r, " --auto-orient");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(tw, o >= 5 ? h : w);
    ASSERT_EQ(th, o >= 5 ? w : h);
    int mismatches = 0;
    for (int y = 0; y < th; ++y) {
      for (int x = 0; x < tw; ++x) {
        // Orientation 6, for one, is shown turned clockwise: the stored
        // top-left pixel appears at the top right.
        int sx = x, sy = y;
        switch (o) {
          case 2: sx = w - 1 - x; break;
          case 3: sx = w - 1 - x; sy = h - 1 - y; break;
          case 4: sy = h - 1 - y; break;
          case 5: sx = y; sy = x; break;
          case 6: sx = y; sy = h - 1 - x; break;
          case 7: sx = w - 1 - y; sy = h - 1 - x; break;
          case 8: sx = w - 1 - y; sy = x; break;
          default: break;
        }
        mismatches += turned.compare(3 * (static_cast<size_t>(y) * tw + x), 3, stored,
                                     3 * (static_cast<size_t>(sy) * w + sx), 3) != 0;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// JPEG out: readable, its quality chosen, and the same bytes in and out
// whether or not libjpeg uses its vector code.
TEST_F(FormatsTest, JpegOutputAndItsBytes) {
  WriteBytes(Path("in.jpg"), MakeJpeg(JpegShape()));
  ASSERT_EQ(Run("resize in.jpg q50.jpg --scale 3 --quality 50").exitCode, 0);
  ASSERT_EQ(Run("resize in.jpg q95.jpg --scale 3 --quality 95").exitCode, 0);
  ASSERT_EQ(Run("resize in.jpg q90.jpg --scale 3").exitCode, 0);
  ASSERT_EQ(Run("resize in.jpg q90b.jpg --scale 3 --quality 90").exitCode, 0);
  EXPECT_LT(Slurp(Path("q50.jpg")).size(), Slurp(Path("q95.jpg")).size());
  EXPECT_EQ(Slurp(Path("q90.jpg")), Slurp(Path("q90b.jpg")));  // 90 is the default
  int w = 0, h = 0;
  DecodeIslow(Slurp(Path("q90.jpg")), &w, &h);
  EXPECT_EQ(w, 72);
  EXPECT_EQ(h, 48);
  Check({"resize in.jpg o.jpg --scale 1 --quality 0", 2, "bad --quality '0' (1..100)", "o.jpg"});
  Check({"resize in.jpg o.jpg --scale 1 --quality 101", 2, "bad --quality", "o.jpg"});

  JpegShape prog;
  prog.progressive = true;
  prog.width = 123;
  prog.height = 77;
  WriteBytes(Path("prog.jpg"), MakeJpeg(prog));
  RunSetup plain;
  plain.inChild = [] { setenv("JSIMD_FORCENONE", "1", 1); };
  for (const char* in : {"in.jpg", "prog.jpg"}) {
    SCOPED_TRACE(in);
    const std::string args = std::string("resize ") + in + " ";
    ASSERT_EQ(Run(args + "vec.ppm --scale 1 --method nearest").exitCode, 0);
    ASSERT_EQ(Run(args + "plain.ppm --scale 1 --method nearest", plain).exitCode, 0);
    EXPECT_EQ(Slurp(Path("vec.ppm")), Slurp(Path("plain.ppm")));
    ASSERT_EQ(Run(args + "vec.jpg --scale 1.5").exitCode, 0);
    ASSERT_EQ(Run(args + "plain.jpg --scale 1.5", plain).exitCode, 0);
    EXPECT_EQ(Slurp(Path("vec.jpg")), Slurp(Path("plain.jpg")));
  }
}

// The method by name in any letter case, the common names, and auto:
// super-sampling when both factors reduce, linear otherwise.
TEST_F(FormatsTest, MethodNames) {
  // Thin vertical lines that a linear reduction turns into dots.
  std::string ppm = "P6\n64 48\n255\n";
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) ppm += std::string(3, x % 7 == 0 ? '\0' : '\xff');
  }
  WriteBytes(Path("lines.ppm"), ppm);
  struct Row {
    const char* a;
    const char* b;
    bool same;
  };
  static const Row kRows[] = {
      {"--size 16x", "--size 16x --method super", true},
      {"--size 16x", "--size 16x --method auto", true},
      {"--size 16x", "--size 16x --method linear", false},
      {"--scale 0.5,2", "--scale 0.5,2 --method linear", true},
      {"--scale 2", "--scale 2 --method linear", true},
      {"--scale 1", "--scale 1 --method linear", true},
      {"--scale 0.5 --method BiLinear", "--scale 0.5 --method linear", true},
      {"--scale 0.5 --method Bicubic", "--scale 0.5 --method CUBIC", true},
      {"--scale 0.5 --method AREA", "--scale 0.5 --method super", true},
      {"--scale 0.5 --method Box", "--scale 0.5 --method 8", true},
      {"--scale 0.5 --method NEAREST", "--scale 0.5 --method 1", true},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.a) + " / " + row.b);
    ASSERT_EQ(Run(std::string("resize lines.ppm a.ppm ") + row.a).exitCode, 0);
    ASSERT_EQ(Run(std::string("resize lines.ppm b.ppm ") + row.b).exitCode, 0);
    EXPECT_EQ(Slurp(Path("a.ppm")) == Slurp(Path("b.ppm")), row.same);
  }
  Check({"resize lines.ppm o.ppm --size 16x", 0, "64x48 -> 16x12, super-sampling, class ",
         nullptr});
  Check({"resize lines.ppm o.ppm --scale 3,0.5", 0, "64x48 -> 192x24, linear, class ", nullptr});
}

// The output size is checked against the limit from the input's header,
// before its samples are read: a header that declares a huge picture over
// a few bytes is refused for what the resize would make of it.
TEST_F(FormatsTest, OutputSizeFromTheHeader) {
  WriteBytes(Path("claims.ppm"), "P6\n8000 8000\n255\nabc");
  WriteBytes(Path("claims.jpg"), WithSize(MakeJpeg(JpegShape()), 8000, 8000));
  WriteBytes(Path("huge.jpg"), WithSize(MakeJpeg(JpegShape()), 16000, 16000));
  static const Case kCases[] = {
      {"resize claims.ppm o.png --scale 1.1", 1,
       "claims.ppm: the resized picture's size 8800x8800 has 77440000 pixels, more than the "
       "limit of 67108864",
       "o.png"},
      {"resize claims.jpg o.png --size 8200x", 1,
       "claims.jpg: the resized picture's size 8200x8200 has 67240000 pixels", "o.png"},
      {"resize huge.jpg o.png --scale 2 --max-pixels 268435456", 1,
       "the scaled picture would be larger than 16384 pixels per side", "o.png"},
  };
  for (const Case& c : kCases) Check(c);
}

// ---- YUV4MPEG2 ------------------------------------------------------------

class Y4mTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    if (!Built(tzm::ExportYuv420ToRgb)) GTEST_SKIP() << "the conversion is not in this build";
    if (std::string(TZM_PYTHON).empty()) GTEST_SKIP() << "no python3 to write the streams";
  }

  // Runs make_y4m.py in the test directory.
  void MakeStream(const std::string& args) {
    const std::string command = std::string("cd ") + dir_ + " && " + TZM_PYTHON + " " +
                                TZM_MAKE_Y4M + " " + args;
    ASSERT_EQ(system(command.c_str()), 0) << command;
  }
};

// Streams with every accepted tag: each frame converts to the bytes of the
// same frame as raw I420.
TEST_F(Y4mTest, EveryFrameOfEveryAcceptedStream) {
  static const struct {
    const char* options;
    int width, height, frames;
  } kStreams[] = {
      {"--chroma 420jpeg", 33, 17, 4},
      {"--chroma 420mpeg2 --rate 30000:1001", 16, 16, 3},
      {"--chroma 420paldv --aspect 59:54", 9, 7, 2},
      {"--chroma 420 --interlace '?'", 8, 3, 2},
      {"--chroma '' --interlace '' --rate 0:0", 5, 5, 3},
      {"--extension COLORRANGE=FULL --extension YSCSS=420JPEG --frame-params", 31, 9, 5},
      {"--aspect 0:0", 1, 1, 1},
  };
  for (const auto& s : kStreams) {
    SCOPED_TRACE(s.options);
    MakeStream("s.y4m s.yuv " + std::to_string(s.width) + " " + std::to_string(s.height) + " " +
               std::to_string(s.frames) + " " + s.options);
    const RunResult y = Run("yuv2rgb s.y4m y-%02d.ppm");
    EXPECT_EQ(y.exitCode, 0) << y.err;
    EXPECT_NE(y.out.find(std::to_string(s.width) + "x" + std::to_string(s.height)),
              std::string::npos)
        << y.out;
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    EXPECT_EQ(Run("yuv2rgb s.yuv " + size + " r-%02d.ppm").exitCode, 0);
    for (int f = 0; f < s.frames; ++f) {
      char y4m[16], raw[16];
      snprintf(y4m, sizeof(y4m), "y-%02d.ppm", f);
      snprintf(raw, sizeof(raw), "r-%02d.ppm", f);
      EXPECT_TRUE(Exists(Path(y4m))) << y4m;
      EXPECT_EQ(Slurp(Path(y4m)), Slurp(Path(raw))) << y4m;
      unlink(Path(y4m).c_str());
      unlink(Path(raw).c_str());
    }
    char after[16];
    snprintf(after, sizeof(after), "y-%02d.ppm", s.frames);
    EXPECT_FALSE(Exists(Path(after)));
    // One frame by number, from a file and from a pipe.
    const int last = s.frames - 1;
    EXPECT_EQ(Run("yuv2rgb s.y4m one.ppm --frame " + std::to_string(last)).exitCode, 0);
    EXPECT_EQ(Run("yuv2rgb s.yuv " + size + " raw.ppm --frame " + std::to_string(last)).exitCode,
              0);
    EXPECT_EQ(Slurp(Path("one.ppm")), Slurp(Path("raw.ppm")));
    RunSetup pipe;
    pipe.stdinPath = Path("s.y4m");
    EXPECT_EQ(Run("yuv2rgb - piped.ppm --frame " + std::to_string(last), pipe).exitCode, 0);
    EXPECT_EQ(Slurp(Path("piped.ppm")), Slurp(Path("raw.ppm")));
  }
}

// Streams the tool refuses or cannot read whole: a clear line, and only
// complete frames written.
TEST_F(Y4mTest, RefusedAndBrokenStreams) {
  struct Row {
    const char* make;  // make_y4m.py arguments after the file names, or a header to write
    Case c;
  };
  const Row kRows[] = {
      {"8 8 1 --chroma 422",
       {"yuv2rgb s.y4m o.ppm", 1, "s.y4m: chroma format C422 (the tool converts 4:2:0", "o.ppm"}},
      {"8 8 1 --chroma 444", {"yuv2rgb s.y4m o.ppm", 1, "chroma format C444", "o.ppm"}},
      {"8 8 1 --chroma mono", {"yuv2rgb s.y4m o.ppm", 1, "chroma format Cmono", "o.ppm"}},
      {"8 8 1 --chroma 420p10", {"yuv2rgb s.y4m o.ppm", 1, "chroma format C420p10", "o.ppm"}},
      {"8 8 1 --interlace t",
       {"yuv2rgb s.y4m o.ppm", 1, "s.y4m: interlaced frames (It; the tool converts progressive",
        "o.ppm"}},
      {"8 8 1 --interlace b", {"yuv2rgb s.y4m o.ppm", 1, "interlaced frames (Ib", "o.ppm"}},
      {"8 8 1 --interlace m", {"yuv2rgb s.y4m o.ppm", 1, "interlaced frames (Im", "o.ppm"}},
      {"8 8 1 --rate 25", {"yuv2rgb s.y4m o.ppm", 1, "s.y4m: bad YUV4MPEG2 tag F25", "o.ppm"}},
      {"8 8 2", {"yuv2rgb s.y4m o.ppm --frame 2", 1, "s.y4m holds 2 frames, not frame 2", "o.ppm"}},
      {"8 8 1", {"yuv2rgb s.y4m 8x8 o.ppm", 2, "a YUV4MPEG2 stream gives its own size", "o.ppm"}},
      {"20000 2 1", {"yuv2rgb s.y4m o.ppm", 1, "picture size 20000x2 is outside", "o.ppm"}},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.make);
    MakeStream(std::string("s.y4m s.yuv ") + row.make);
    Check(row.c);
  }
  // A truncated last frame is reported; the complete frames are written.
  const struct {
    const char* make;
    const char* message;
    int written;
  } kTruncated[] = {
      {"8 8 3 --truncate 5", "s.y4m: frame 2 is truncated (91 of its 96 bytes)", 2},
      {"8 8 2 --truncate 98", "s.y4m: frame 1 is truncated (its FRAME line has no end)", 1},
      {"8 8 2 --truncate 96", "s.y4m: frame 1 is truncated (0 of its 96 bytes)", 1},
  };
  for (const auto& t : kTruncated) {
    SCOPED_TRACE(t.make);
    MakeStream(std::string("s.y4m s.yuv ") + t.make);
    const RunResult r = Run("yuv2rgb s.y4m t-%d.ppm");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string("tzm: ") + t.message + "\n");
    EXPECT_NE(r.out.find("yuv2rgb: " + std::to_string(t.written) + " frame"), std::string::npos)
        << r.out;
    for (int f = 0; f <= t.written; ++f) {
      const std::string name = Path("t-" + std::to_string(f) + ".ppm");
      EXPECT_EQ(Exists(name), f < t.written) << name;
      unlink(name.c_str());
    }
  }

  // Headers written here: what no script would write.
  const struct {
    std::string bytes;
    const char* message;
  } kHeaders[] = {
      {"YUV4MPEG2 W16 H16 F25:1", "h.y4m: YUV4MPEG2 header has no end"},
      {"YUV4MPEG2 W16 F25:1\n", "the YUV4MPEG2 header gives no height (H)"},
      {"YUV4MPEG2 W16 H-4\n", "bad YUV4MPEG2 tag H-4"},
      {"YUV4MPEG2 W16 H16 " + std::string(5000, 'X') + "\n", "header longer than 4096 bytes"},
      {"YUV4MPEG2 W16384 H16384\nFRAME\n", "picture size 16384x16384 has 268435456 pixels"},
      {"YUV4MPEG2 W2 H2\nFRAMES\n" + std::string(6, 'a'), "frame 0 does not start with FRAME"},
      {"YUV4MPEG2 W2 H2\nFRAME\n" + std::string(6, 'a') + "JUNK\n" + std::string(6, 'a'),
       "frame 1 does not start with FRAME"},
  };
  for (const auto& h : kHeaders) {
    SCOPED_TRACE(h.message);
    WriteBytes(Path("h.y4m"), h.bytes);
    const RunResult r = Run("yuv2rgb h.y4m h-%d.ppm");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(h.message), std::string::npos) << r.err;
    const RunResult one = Run("yuv2rgb h.y4m h.ppm --frame 1");
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_FALSE(Exists(Path("h.ppm")));
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    unlink(Path("h-0.ppm").c_str());
  }
}

}  // namespace
}  // namespace tzm_tool_test
