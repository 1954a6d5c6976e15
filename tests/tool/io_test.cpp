// The tzm tool's readers and writer against hostile and unusual files:
// PPM headers, PNG samples and layouts, declared sizes far beyond the data,
// endless inputs, raw files of several pictures, and the atomic output.
#include <png.h>
#include <zlib.h>

#include "tool_fixture.h"

namespace tzm_tool_test {
namespace {

// A PNG written through libpng's low-level interface, so that the stored
// samples and the chunks beside them are exactly the ones given.
struct PngLayout {
  int width = 2;
  int height = 1;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  double gamma = 0.0;  // a gAMA chunk with this file gamma; 0: none
  bool srgb = false;   // sRGB and cHRM chunks
  std::vector<png_color> palette;
  std::vector<uint8_t> transparency;  // a tRNS chunk (palette alphas); empty: none
};

size_t StoredRowBytes(const PngLayout& s) {
  int channels = 1;
  if (s.colorType == PNG_COLOR_TYPE_RGB) channels = 3;
  if (s.colorType == PNG_COLOR_TYPE_RGB_ALPHA) channels = 4;
  if (s.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) channels = 2;
  return (static_cast<size_t>(s.width) * channels * s.bitDepth + 7) / 8;
}

void WriteStoredPng(const std::string& path, const PngLayout& s, const std::vector<uint8_t>& rows) {
  ASSERT_EQ(rows.size(), StoredRowBytes(s) * s.height);
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    FAIL() << "libpng could not write " << path;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (s.gamma != 0.0) png_set_gAMA(png, info, s.gamma);
  if (s.srgb) {
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_cHRM(png, info, 0.3127, 0.329, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06);
  }
  if (!s.palette.empty()) {
    png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  }
  if (!s.transparency.empty()) {
    png_set_tRNS(png, info, s.transparency.data(), static_cast<int>(s.transparency.size()),
                 nullptr);
  }
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (int y = 0; y < s.height; ++y) {
    pointers.push_back(const_cast<png_bytep>(rows.data()) + StoredRowBytes(s) * y);
  }
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(f);
}

// A PNG whose header declares width x height over the data of a 1x1 picture.
void WriteLyingPng(const std::string& path, uint32_t width, uint32_t height, bool interlaced) {
  PngLayout s;
  s.width = 1;
  s.interlaced = interlaced;
  WriteStoredPng(path, s, {1, 2, 3});
  std::string bytes = Slurp(path);
  ASSERT_EQ(bytes.compare(12, 4, "IHDR"), 0);
  for (int i = 0; i < 4; ++i) {
    bytes[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    bytes[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  const uint32_t crc =
      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()) + 12, 17));
  for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  WriteBytes(path, bytes);
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (const int v : values) s += static_cast<char>(v);
  return s;
}

// Runs "resize IN out.ppm --scale 1 --method nearest" (a copy of the
// samples the tool read) and returns the raster written.
class IoTest : public ToolTest {
 protected:
  std::string Copy(const std::string& in, RunResult* r, const RunSetup& setup = RunSetup()) {
    unlink(Path("out.ppm").c_str());
    *r = Run("resize " + in + " out.ppm --scale 1 --method nearest", setup);
    std::string header;
    return PpmRaster(Slurp(Path("out.ppm")), &header);
  }

  void SetUp() override {
    ToolTest::SetUp();
    if (!Built(tzm::ExportResize)) GTEST_SKIP() << "the resize is not bound in this build";
  }
};

// PPM headers as netpbm reads them: comments wherever whitespace may be,
// one whitespace byte (or one comment) after maxval; anything else is
// refused, and the raster is never shifted.
TEST_F(IoTest, PpmHeaders) {
  const std::string raster = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});  // 2x2
  struct Row {
    const char* header;
    const char* error;  // a part of the one-line error; null: reads the raster
  };
  static const Row kRows[] = {
      {"P6\n2 2\n255\n", nullptr},
      {"P6 2 2 255 ", nullptr},
      {"P6\r\n2\t2\r\n255\r", nullptr},
      {"P6\n2 2\n255#c\n", nullptr},  // the comment ends the header at its newline
      {"P6#a\n#b\n2#c\n2\n# d\n255\n", nullptr},
      {"P6\n2 2\n255#c\r", nullptr},
      {"P6\n2 2\n255x", "malformed PPM header"},
      {"P6\n2 2 255", "malformed PPM header"},
      {"P6\n2 2\n", "malformed PPM header"},
      {"P6\n2x2 255\n", "malformed PPM header"},
      {"P6\n-2 2 255\n", "malformed PPM header"},
      {"P6\n2 2 +255\n", "malformed PPM header"},
      {"P6\n2 2 0\n", "unsupported PPM: maxval 0 (255 only)"},
      {"P6\n2 2 65535\n", "unsupported PPM: maxval 65535 (255 only)"},
      {"P6\n2147483647 1 255\n", "picture size 2147483647x1 is outside 1..16384 per side"},
      {"P6\n0 2 255\n", "picture size 0x2 is outside"},
      {"P6\n99999999999999999999 1 255\n", "picture size 9999999999999999999...x1 is outside"},
      {"P6\n2 3 255\n", "PPM holds 12 bytes of pixels, 2x3 needs 18"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.header)));
    WriteBytes(Path("in.ppm"), row.header + raster);
    RunResult r;
    const std::string copied = Copy("in.ppm", &r);
    if (row.error == nullptr) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(copied, raster);
    } else {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_NE(r.err.find(row.error), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
      EXPECT_FALSE(Exists(Path("out.ppm")));
    }
  }
}

// PNG: the stored samples, whatever the colour chunks say, in every colour
// type and depth; alpha, transparency and 16 bits are dropped with a note.
TEST_F(IoTest, PngSamples) {
  const std::vector<png_color> palette = {{1, 2, 3}, {40, 50, 60}, {250, 251, 252}};
  struct Row {
    const char* name;
    PngLayout layout;
    std::string stored;    // the rows as stored
    std::string expected;  // RGB read; empty: the stored bytes
    const char* note;      // a part of stderr, or null (then stderr is empty)
  };
  std::vector<Row> rows;
  auto layout = [](int w, int h, int type, int depth) {
    PngLayout s;
    s.width = w;
    s.height = h;
    s.colorType = type;
    s.bitDepth = depth;
    return s;
  };
  const std::string rgb = Bytes({10, 64, 128, 200, 30, 90});
  PngLayout g1 = layout(2, 1, PNG_COLOR_TYPE_RGB, 8);
  g1.gamma = 1.0;
  rows.push_back({"gAMA 1.0", g1, rgb, "", nullptr});
  PngLayout g18 = g1;
  g18.gamma = 1.0 / 1.8;
  rows.push_back({"gAMA 1/1.8", g18, rgb, "", nullptr});
  PngLayout srgb = g1;
  srgb.gamma = 0.45455;
  srgb.srgb = true;
  rows.push_back({"sRGB, cHRM, gAMA", srgb, rgb, "", nullptr});
  PngLayout grey = layout(4, 1, PNG_COLOR_TYPE_GRAY, 8);
  grey.gamma = 1.0;
  rows.push_back({"grey, gAMA 1.0", grey, Bytes({10, 64, 128, 200}),
                  Bytes({10, 10, 10, 64, 64, 64, 128, 128, 128, 200, 200, 200}), nullptr});
  std::string pattern;
  for (int i = 0; i < 9 * 10 * 3; ++i) pattern += static_cast<char>(i * 7 + i / 13);
  PngLayout laced = layout(9, 10, PNG_COLOR_TYPE_RGB, 8);
  laced.interlaced = true;
  laced.gamma = 1.0;
  rows.push_back({"interlaced", laced, pattern, "", nullptr});
  rows.push_back({"grey 1 bit", layout(8, 1, PNG_COLOR_TYPE_GRAY, 1), Bytes({0xA5}),
                  Bytes({255, 255, 255, 0,   0,   0,   255, 255, 255, 0,   0,   0,
                         0,   0,   0,   255, 255, 255, 0,   0,   0,   255, 255, 255}),
                  nullptr});
  rows.push_back({"grey 2 bits", layout(4, 1, PNG_COLOR_TYPE_GRAY, 2), Bytes({0x1B}),
                  Bytes({0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}), nullptr});
  PngLayout grey4 = layout(3, 2, PNG_COLOR_TYPE_GRAY, 4);
  grey4.interlaced = true;
  rows.push_back(
      {"grey 4 bits, interlaced", grey4, Bytes({0x0F, 0x80, 0x12, 0x30}),
       Bytes({0, 0, 0, 255, 255, 255, 136, 136, 136, 17, 17, 17, 34, 34, 34, 51, 51, 51}),
       nullptr});
  PngLayout pal = layout(3, 1, PNG_COLOR_TYPE_PALETTE, 4);
  pal.palette = palette;
  rows.push_back({"palette 4 bits", pal, Bytes({0x21, 0x00}),
                  Bytes({250, 251, 252, 40, 50, 60, 1, 2, 3}), nullptr});
  PngLayout palAlpha = layout(2, 1, PNG_COLOR_TYPE_PALETTE, 8);
  palAlpha.palette = palette;
  palAlpha.transparency = {0, 128};
  rows.push_back({"palette, tRNS", palAlpha, Bytes({1, 0}), Bytes({40, 50, 60, 1, 2, 3}),
                  "transparency (tRNS) dropped"});
  rows.push_back({"RGBA", layout(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8),
                  Bytes({10, 64, 128, 7, 200, 30, 90, 0}), rgb, "alpha channel dropped"});
  rows.push_back({"grey and alpha", layout(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8),
                  Bytes({10, 99, 200, 0}), Bytes({10, 10, 10, 200, 200, 200}),
                  "alpha channel dropped"});
  rows.push_back({"RGB 16 bits", layout(1, 1, PNG_COLOR_TYPE_RGB, 16),
                  Bytes({0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}), Bytes({0x12, 0x56, 0x9a}),
                  "16-bit samples reduced to 8 bits (their high bytes)"});
  rows.push_back({"grey 16 bits", layout(2, 1, PNG_COLOR_TYPE_GRAY, 16),
                  Bytes({0xff, 0x01, 0x00, 0xff}), Bytes({255, 255, 255, 0, 0, 0}),
                  "16-bit samples reduced"});

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteStoredPng(Path("in.png"), row.layout,
                   std::vector<uint8_t>(row.stored.begin(), row.stored.end()));
    RunResult r;
    const std::string copied = Copy("in.png", &r);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(copied, row.expected.empty() ? row.stored : row.expected);
    if (row.note == nullptr) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(std::string("tzm: note: in.png: ") + row.note), std::string::npos)
          << r.err;
    }
  }

  // A palette index beyond the palette is refused.
  PngLayout bad = layout(2, 1, PNG_COLOR_TYPE_PALETTE, 8);
  bad.palette = palette;
  WriteStoredPng(Path("in.png"), bad, {0, 5});
  RunResult r;
  Copy("in.png", &r);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("a palette index lies outside its 3-colour palette"), std::string::npos)
      << r.err;
}

// Declared sizes far beyond the data, endless inputs and trailing junk:
// the tool reads what the header needs, grows its buffers as data arrives,
// applies the pixel limit, and reports running out of memory in one line.
// The memory limit makes the faults visible (without it they exhaust the
// machine); under AddressSanitizer runs that need it are left out.
TEST_F(IoTest, HostileSizes) {
  WriteLyingPng(Path("huge.png"), 16384, 16384, false);
  WriteLyingPng(Path("huge-laced.png"), 16384, 16384, true);
  WriteLyingPng(Path("wide.png"), 20000, 1, false);
  WriteBytes(Path("one.ppm"), "P6\n1 1\n255\nabc");
  WriteBytes(Path("junk.ppm"), "P6\n1 1\n255\nabc");
  ASSERT_EQ(truncate(Path("junk.ppm").c_str(), 600 << 20), 0);  // sparse: 600 MiB of zeros
  struct Row {
    Case c;
    int limitMb;
    bool needsLimit;  // meaningless without the limit
  };
  static const Row kRows[] = {
      {{"resize huge.png o.png --scale 1", 1,
        "huge.png: picture size 16384x16384 has 268435456 pixels, more than the limit of "
        "67108864 (--max-pixels N raises it)",
        "o.png"},
       256,
       false},
      {{"resize huge.png o.png --scale 1 --max-pixels 268435456", 1,
        "huge.png: cannot read PNG: ", "o.png"},
       256,
       false},
      {{"resize huge-laced.png o.png --scale 1 --max-pixels 268435456", 1,
        "huge-laced.png: cannot read PNG: ", "o.png"},
       256,
       false},
      {{"dct wide.png", 1, "wide.png: picture size 20000x1 is outside 1..16384 per side"},
       256,
       false},
      {{"resize one.ppm o.ppm --size 16384x16384 --max-pixels 268435456", 1, "tzm: out of memory",
        "o.ppm"},
       512,
       true},
      {{"resize /dev/zero o.png --scale 1", 1, "/dev/zero: not a PNG, JPEG or binary PPM", "o.png"},
       1024,
       false},
      {{"resize junk.ppm ok.ppm --scale 2", 0, "1x1 -> 2x2", nullptr}, 256, false},
      {{"yuv2rgb /dev/zero 4x4 ok.ppm", 0, "", nullptr,
        "/dev/zero holds more than 1 4x4 I420 picture; converted frame 0"},
       1024,
       false},
      {{"yuv2rgb one.ppm 16384x16384 o.ppm --max-pixels 268435456", 1,
        "one.ppm holds 14 bytes, a 16384x16384 I420 picture needs 402653184", "o.ppm"},
       256,
       false},
  };
  for (const Row& row : kRows) {
    if (TZM_TOOL_TEST_ASAN && row.needsLimit) continue;
    RunSetup setup;
    setup.limitMb = TZM_TOOL_TEST_ASAN ? 0 : row.limitMb;
    Check(row.c, setup);
  }
}

// A raw file of several pictures: the first by default, any by --frame,
// with a note of what else the file holds.
TEST_F(IoTest, RawFrames) {
  std::string frames;
  for (int i = 0; i < 60; ++i) frames += static_cast<char>(16 + 3 * i);  // 2.5 4x4 pictures
  WriteBytes(Path("two.yuv"), frames);
  WriteBytes(Path("second.yuv"), frames.substr(24, 24));
  const Case kCases[] = {
      {"yuv2rgb two.yuv 4x4 o.ppm", 0, "", nullptr,
       "tzm: note: two.yuv holds 2 4x4 I420 pictures and 12 bytes more; converted frame 0 "
       "(--frame N picks another, from 0)"},
      {"yuv2rgb two.yuv 4x4 o.ppm --frame 1", 0, "", nullptr, "converted frame 1"},
      {"yuv2rgb two.yuv 4x4 o.ppm --frame 2", 1,
       "two.yuv holds 60 bytes, frame 2 of 4x4 I420 pictures needs 72", nullptr},
      {"yuv2rgb second.yuv 4x4 s.ppm", 0, "", nullptr},
  };
  for (const Case& c : kCases) Check(c);
  EXPECT_EQ(Slurp(Path("o.ppm")), Slurp(Path("s.ppm")));  // --frame 1 took the second picture
  const RunResult only = Run("yuv2rgb second.yuv 4x4 s.ppm");
  EXPECT_EQ(only.err, "");  // a file of exactly one picture gets no note

  RunSetup pipe;
  pipe.stdinPath = Path("two.yuv");
  const RunResult r = Run("yuv2rgb - 4x4 p.ppm --frame 1", pipe);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("standard input holds 2 4x4 I420 pictures"), std::string::npos) << r.err;
  EXPECT_EQ(Slurp(Path("p.ppm")), Slurp(Path("s.ppm")));
}

// The output is written to a new, uniquely named file beside it and renamed
// into place: a link planted where a predictable temporary name would be is
// not written through, and a replaced file keeps its permission bits.
TEST_F(IoTest, AtomicOutput) {
  WriteBytes(Path("in.ppm"), "P6\n1 1\n255\nabc");
  WriteBytes(Path("victim"), "precious");
  RunSetup plant;
  plant.inChild = [] {
    // The name the tool once used, known here because exec keeps the pid.
    const std::string name = "out.ppm.tmp." + std::to_string(static_cast<long>(getpid()));
    if (symlink("victim", name.c_str()) != 0) _exit(124);
    const std::string hidden = ".out.ppm.tmp." + std::to_string(static_cast<long>(getpid()));
    if (symlink("victim", hidden.c_str()) != 0) _exit(124);
  };
  RunResult r = Run("resize in.ppm out.ppm --scale 1", plant);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Slurp(Path("victim")), "precious");
  EXPECT_EQ(Slurp(Path("out.ppm")), "P6\n1 1\n255\nabc");
  // Remove the planted links (their names would count as left behind).
  DIR* d = opendir(dir_.c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> planted;
  while (dirent* e = readdir(d)) {
    struct stat st;
    const std::string name = e->d_name;
    if (lstat(Path(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) planted.push_back(name);
  }
  closedir(d);
  EXPECT_EQ(planted.size(), 2u);
  for (const std::string& name : planted) unlink(Path(name).c_str());

  struct Row {
    int existing;  // mode of the file replaced; -1: none
    mode_t umask;
    int expected;
  };
  static const Row kRows[] = {
      {0600, 022, 0600}, {0640, 022, 0640}, {0604, 077, 0604}, {-1, 022, 0644}, {-1, 077, 0600},
      // setuid, setgid and sticky are not carried over to a picture.
      {06755, 022, 0755}, {04700, 022, 0700}, {01644, 022, 0644}, {07777, 022, 0777},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message()
                 << "existing " << std::oct << row.existing << " umask " << row.umask);
    unlink(Path("out.ppm").c_str());
    if (row.existing >= 0) {
      WriteBytes(Path("out.ppm"), "old");
      ASSERT_EQ(chmod(Path("out.ppm").c_str(), static_cast<mode_t>(row.existing)), 0);
    }
    RunSetup setup;
    const mode_t mask = row.umask;
    setup.inChild = [mask] { umask(mask); };
    r = Run("resize in.ppm out.ppm --scale 1", setup);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    struct stat st;
    ASSERT_EQ(stat(Path("out.ppm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(row.expected));
    EXPECT_EQ(Slurp(Path("out.ppm")), "P6\n1 1\n255\nabc");
  }
}

}  // namespace
}  // namespace tzm_tool_test
