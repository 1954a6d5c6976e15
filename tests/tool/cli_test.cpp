// The tzm tool's command line: exit codes, one-line messages, help, the
// forms of sizes and factors, standard input and output, and that a failed
// run leaves no output behind.
#include <png.h>

#include "tzm/tzm.h"

#include "tool_fixture.h"

namespace tzm_tool_test {
namespace {

// A 4x4 PNG of the given libpng format (pattern filled).
void WritePng(const std::string& path, png_uint_32 format) {
  // libpng's simplified write API wants the whole struct zeroed and the version set before any
  // other use. PNG_IMAGE_SIZE then gives the buffer size in bytes for the format at 4x4: 64 for
  // RGBA, 32 for 16-bit linear grey, 16 for 8-bit grey.
  png_image png;
  memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = 4;
  png.height = 4;
  png.format = format;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  // The product wraps modulo 256, so byte 7 is 259 - 256 = 3; neighbouring bytes differ, which a
  // flat fill would not give.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
  // The zero after the path keeps 16-bit input at 16 bits, which deep.png depends on; the zero
  // after the pixels means rows without padding. A failed assertion returns from this helper only,
  // but GoogleTest does not run a test body after a fatal failure during SetUp.
  ASSERT_NE(png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr), 0)
      << png.message;
}

// Writes the same small inputs before each test, some valid and some broken in one chosen way, so
// that the sizes and byte counts in the tables below can be worked out by hand. Changing a file
// here means changing the rows that quote its numbers.
class CliTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // 16 luma bytes and two 2x2 chroma planes of 4 bytes each.
    WriteBytes(Path("a.yuv"), std::string(24, 'x'));  // exactly one 4x4 I420 picture
    WriteBytes(Path("junk.png"), "hello");
    // The six bytes are one complete pixel at two bytes per sample, so the file has the right
    // length and only its maxval is at fault.
    WriteBytes(Path("deep.ppm"), "P6\n1 1\n65535\n\x01\x02\x03\x04\x05\x06");
    // One byte less than the 2 x 2 x 3 = 12 that the header promises.
    WriteBytes(Path("short.ppm"), "P6\n2 2\n255\n" + std::string(11, 'x'));
    std::string pattern;
    // 48 bytes are 4 x 4 pixels of three samples. The values run from 1 to 236 without wrapping,
    // so no two are equal and a moved or swapped sample shows up.
    for (int i = 0; i < 48; ++i) pattern += static_cast<char>(i * 5 + 1);
    WriteBytes(Path("a.ppm"), "P6\n# comment\n4 4\n255\n" + pattern);
    // Twice the pattern, 96 bytes, fills 8 x 4 x 3. Width and height differ, so that the rows
    // giving only one side of --size can tell the two axes apart.
    WriteBytes(Path("wide.ppm"), "P6\n8 4\n255\n" + pattern + pattern);
    WritePng(Path("rgba.png"), PNG_FORMAT_RGBA);
    WritePng(Path("deep.png"), PNG_FORMAT_LINEAR_Y);
    WritePng(Path("grey.png"), PNG_FORMAT_GRAY);
    WriteBytes(Path("file"), "in the way");
  }
};

// Runs that fail before any library call, and help: the same on every build.
TEST_F(CliTest, CommandLineAndFileErrors) {
  // Exit code 2 goes with a command line that is wrong in itself, 1 with a well-formed one that
  // cannot be carried out: 4x0 is refused as a size, while 5x4 is a valid size that a.yuv is too
  // short for. Odd sides round the chroma up, so 5x4 needs 20 + 2 x (3 x 2) = 32 bytes. 8192x8193
  // is one row of 8192 pixels over the limit of 67108864. The last field repeats the output path
  // the command names, or is null where it names none.
  static const Case kCases[] = {
      {"", 2, "usage:", nullptr},
      {"bogus", 2, "unknown command 'bogus'", nullptr},
      {"help bogus", 2, "unknown command 'bogus'", nullptr},
      {"--help", 0, "tzm COMMAND --help", nullptr},
      {"--version", 0, "tzm " TZM_VERSION_STRING "\nclass bound:", nullptr},
      {"--version", 0, "accepted vendor:   " TZM_TEST_VENDOR " (", nullptr},
      {"info extra", 2, "wrong number of arguments for info (tzm info --help", nullptr},
      {"info --class fast", 2, "unknown class 'fast'", nullptr},
      {"info --compare", 0, "classes in build:", nullptr},
      {"dct a.ppm --compare=yes", 2, "option --compare takes no value", nullptr},
      {"yuv2rgb a.yuv 4x4 out.png --frobnicate", 2, "unknown option --frobnicate", "out.png"},
      {"yuv2rgb a.yuv 4x4 out.png --class", 2, "option --class needs a value", "out.png"},
      {"yuv2rgb a.yuv 4x0 out.png", 2, "bad picture size '4x0'", "out.png"},
      {"yuv2rgb a.yuv 4x4x4 out.png", 2, "bad picture size", "out.png"},
      {"yuv2rgb a.yuv 4x4 out.gif", 2, "unknown output format", "out.gif"},
      {"yuv2rgb a.yuv 4x4 out.png --frame -1", 2, "bad --frame '-1'", "out.png"},
      {"yuv2rgb a.yuv 8192x8193 out.png", 1,
       "picture size 8192x8193 has 67117056 pixels, more than the limit of 67108864 "
       "(--max-pixels N raises it)",
       "out.png"},
      {"yuv2rgb a.yuv 5x4 out.png", 1, "a.yuv holds 24 bytes, a 5x4 I420 picture needs 32",
       "out.png"},
      {"yuv2rgb missing.yuv 4x4 out.png", 1, "cannot open missing.yuv", "out.png"},
      {"resize a.ppm out.png", 2, "exactly one of --scale", "out.png"},
      {"resize a.ppm out.png --scale 2 --size 8x8", 2, "exactly one of --scale", "out.png"},
      {"resize a.ppm out.png --scale 2,3,4", 2, "bad --scale '2,3,4'", "out.png"},
      {"resize a.ppm out.png --scale 50%x", 2, "bad --scale '50%x'", "out.png"},
      {"resize a.ppm out.png --scale 0x10", 2, "bad --scale '0x10'", "out.png"},
      {"resize a.ppm out.png --scale 1e999", 2, "bad --scale '1e999'", "out.png"},
      {"resize a.ppm out.png --scale nan", 2, "bad --scale 'nan'", "out.png"},
      {"resize a.ppm out.png --size 8", 2, "bad --size '8'", "out.png"},
      {"resize a.ppm out.png --size x", 2, "bad --size 'x'", "out.png"},
      {"resize a.ppm out.png --size 0x", 2, "bad --size '0x'", "out.png"},
      {"resize a.ppm out.png --size 20000x", 2, "bad --size '20000x'", "out.png"},
      {"resize a.ppm out.png --scale 2 --max-pixels 0", 2, "bad --max-pixels '0'", "out.png"},
      {"resize a.ppm out.png --scale 2 --max-pixels 268435457", 2, "bad --max-pixels", "out.png"},
      {"resize a.ppm out.png --scale 2 --roi 1,2,3", 2, "bad --roi '1,2,3'", "out.png"},
      {"resize a.ppm out.png --scale 2 --method fancy", 2, "unknown method 'fancy'", "out.png"},
      {"resize a.ppm out.png --scale 2 --scale 3", 2, "option --scale given twice", "out.png"},
      {"resize junk.png out.png --scale 2", 1, "not a PNG, JPEG or binary PPM", "out.png"},
      {"resize deep.ppm out.png --scale 2", 1, "unsupported PPM: maxval 65535", "out.png"},
      {"resize short.ppm out.png --scale 2", 1, "PPM holds 11 bytes of pixels, 2x2 needs 12",
       "out.png"},
      {"dct", 2, "wrong number of arguments for dct", nullptr},
      {"dct missing.png", 1, "cannot open missing.png", nullptr},
      {"demo file", 1, "a file of that name is in the way", nullptr},
  };
  for (const Case& c : kCases) Check(c);
}

// Every command has its own help, with its usage and the exit codes.
TEST_F(CliTest, HelpOfEveryCommand) {
  // This list is kept by hand; a new command has to be added here and to the same list in
  // batch_test.cpp.
  for (const char* name : {"info", "yuv2rgb", "resize", "dct", "demo"}) {
    for (const char* form : {"%s --help", "%s -h", "help %s"}) {
      char line[64];
      snprintf(line, sizeof(line), form, name);
      SCOPED_TRACE(line);
      const RunResult r = Run(line);
      EXPECT_EQ(r.exitCode, 0);
      // Position 0, not merely found: the usage line must be the first thing printed.
      EXPECT_EQ(r.out.find(std::string("usage: tzm ") + name), 0u) << r.out;
      EXPECT_NE(r.out.find("exit status: 0 done; 1 the operation failed"), std::string::npos);
      EXPECT_NE(r.out.find("2 bad command line"), std::string::npos);
      EXPECT_EQ(r.err, "");
    }
  }
}

// Library results, when this build binds the export: statuses are printed
// by name and nothing is written; successful runs write readable pictures.
TEST_F(CliTest, StatusesAndOutputs) {
  // Ties a command to the export it calls, so that a build without that export can pass over the
  // row.
  struct Row {
    tzm::Export exported;
    Case c;
  };
  // With one side of --size given, the other follows the aspect ratio of the source region: 3x on
  // the 8x4 picture gives 4 x 3 / 8 = 1.5, rounded to 2, and 6x on a 2x4 region gives 12. x16384
  // on a 4x1 region would need a width of 65536, above the 16384 allowed per side. 16384x16384
  // keeps to that side limit but exceeds the default pixel limit. A region starting at x = 4 lies
  // just past the right edge of a.ppm; the library's status for it is a positive warning, yet the
  // tool must still exit with 1.
  const Row kRows[] = {
      {tzm::ExportYuv420ToRgb, {"yuv2rgb a.yuv 4x4 out.ppm", 0, "", nullptr}},
      {tzm::ExportYuv420ToRgb,
       {"yuv2rgb a.yuv 4x4 out.png --compare", 0, "reference, 48 bytes", nullptr}},
      {tzm::ExportYuv420ToRgb,
       {"yuv2rgb a.yuv 4x4 no/such/dir/out.png", 1, "cannot write", "no/such/dir/out.png"}},
      {tzm::ExportResize, {"resize out.png big.png --scale 2", 0, "4x4 -> 8x8", nullptr}},
      {tzm::ExportResize,
       {"resize grey.png big.png --size 6x5 --method cubic --compare", 0, "4x4 -> 6x5", nullptr}},
      {tzm::ExportResize,
       {"resize rgba.png s.png --scale 2", 0, "4x4 -> 8x8", nullptr, "alpha channel dropped"}},
      {tzm::ExportResize,
       {"resize deep.png s.png --scale 2", 0, "4x4 -> 8x8", nullptr,
        "16-bit samples reduced to 8 bits"}},
      // Sizes and factors as users write them.
      {tzm::ExportResize, {"resize a.ppm s.png --scale 50%", 0, "4x4 -> 2x2", nullptr}},
      {tzm::ExportResize, {"resize a.ppm s.png --scale 200%,0.5", 0, "4x4 -> 8x2", nullptr}},
      {tzm::ExportResize, {"resize wide.ppm s.png --size 4x", 0, "8x4 -> 4x2", nullptr}},
      {tzm::ExportResize, {"resize wide.ppm s.png --size x2", 0, "8x4 -> 4x2", nullptr}},
      {tzm::ExportResize, {"resize wide.ppm s.png --size 3x", 0, "8x4 -> 3x2", nullptr}},
      {tzm::ExportResize,
       {"resize wide.ppm s.png --size 6x --roi 0,0,2,4", 0, "8x4 -> 6x12", nullptr}},
      {tzm::ExportResize,
       {"resize a.ppm r.png --size x16384 --roi 0,0,4,1", 1,
        "--size x16384 keeps the aspect ratio at 65536x16384, larger than 16384", "r.png"}},
      {tzm::ExportResize,
       {"resize a.ppm r.png --size 16384x16384", 1,
        "the resized picture's size 16384x16384 has 268435456 pixels, more than the limit",
        "r.png"}},
      {tzm::ExportResize,
       {"resize a.ppm s.png --scale 0.5 --method area", 0, "4x4 -> 2x2", nullptr}},
      {tzm::ExportResize,
       {"resize a.ppm s.png --scale 0.5 --method box", 0, "4x4 -> 2x2", nullptr}},
      // Failures print the library's status and no success line before it.
      {tzm::ExportResize,
       {"resize a.ppm r.png --scale 2 --roi 4,0,1,1", 1,
        "tzmiResize_8u_C3R returned StatusRoiOutsideSource (1): warning", "r.png"}},
      {tzm::ExportResize,
       {"resize a.ppm r.png --scale 2 --roi -1,0,2,2", 1, "StatusBadSize (-6)", "r.png"}},
      {tzm::ExportResize,
       {"resize a.ppm r.png --scale 0", 1,
        "StatusBadFactor (-23): a scale factor is not greater than zero", "r.png"}},
      {tzm::ExportResize,
       {"resize a.ppm r.png --scale 1e-8 --method super", 1,
        "StatusBadFactor (-23): a factor below 2^-24 is too small for super-sampling", "r.png",
        nullptr, "not greater than zero"}},
      {tzm::ExportResize,
       {"resize a.ppm r.png --scale 2 --method super", 1,
        "StatusBadInterpolation (-22): super-sampling (super, area, box) only reduces", "r.png"}},
      {tzm::ExportResize,
       {"resize a.ppm r.png --scale 2 --method 3", 1,
        "StatusBadInterpolation (-22): interpolation code 3 is not one the resize knows", "r.png",
        nullptr, "below 1"}},
      {tzm::ExportResize,
       {"resize a.ppm no/such/dir/out.png --scale 2", 1, "cannot write", nullptr}},
      {tzm::ExportDctFwd, {"dct a.ppm", 0, "max abs error:", nullptr}},
      {tzm::ExportDctFwd, {"dct out.png luma.png --compare", 0, "PSNR:", nullptr}},
  };
  int ran = 0;
  // Table order matters: the yuv2rgb row with --compare writes the out.png that the first resize
  // row and the last dct row read.
  for (const Row& row : kRows) {
    if (!Built(row.exported)) continue;
    // One status can have several causes, so the rows expect the printed reason too. A factor of 0
    // and one of 1e-8 both give -23, but 1e-8 is positive and merely below 2^-24, about 6e-8.
    // Likewise -22 covers both enlarging with super-sampling and an unknown interpolation code.
    Check(row.c);
    ++ran;
  }
  // Without the count, a build that binds none of these exports would report a pass with nothing
  // checked.
  if (ran == 0) GTEST_SKIP() << "no export bound in this build";
}

// "-" reads standard input and writes a PPM to standard output; the report
// then goes to stderr, so that stdout holds the picture alone.
TEST_F(CliTest, StandardInputAndOutput) {
  // A null header marks a row whose picture goes to a file; its report is then looked for on
  // stdout.
  struct Row {
    tzm::Export exported;
    const char* args;
    const char* input;
    const char* header;  // of the PPM on stdout
    const char* report;  // a part of stderr
  };
  static const Row kRows[] = {
      {tzm::ExportResize, "resize - - --scale 1 --method nearest", "a.ppm", "P6\n4 4\n255\n",
       "4x4 -> 4x4"},
      {tzm::ExportResize, "resize - r.ppm --scale 2", "a.ppm", nullptr, ""},
      {tzm::ExportResize, "resize wide.ppm - --size x2 --compare", "", "P6\n4 2\n255\n",
       "reference, 24 bytes"},
      {tzm::ExportYuv420ToRgb, "yuv2rgb - 4x4 -", "a.yuv", "P6\n4 4\n255\n", ""},
      {tzm::ExportDctFwd, "dct - -", "a.ppm", "P6\n4 4\n255\n", "PSNR:"},
  };
  int ran = 0;
  for (const Row& row : kRows) {
    if (!Built(row.exported)) continue;
    ++ran;
    SCOPED_TRACE(row.args);
    RunSetup setup;
    // Only rows that name an input file get standard input redirected; wide.ppm is opened by name
    // instead.
    if (row.input[0] != '\0') setup.stdinPath = Path(row.input);
    const RunResult r = Run(row.args, setup);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(row.report), std::string::npos) << r.err;
    // The picture went to r.ppm, so stdout holds text and there is no raster to take apart.
    if (row.header == nullptr) {
      EXPECT_NE(r.out.find("4x4 -> 8x8"), std::string::npos) << r.out;
      continue;
    }
    std::string header;
    const std::string raster = PpmRaster(r.out, &header);
    EXPECT_EQ(header, row.header);
    int w = 0, h = 0;
    // The expected size is read from the row's own header, so the two cannot disagree: "4 2" asks
    // for 3 x 4 x 2 = 24 bytes.
    ASSERT_EQ(sscanf(row.header, "P6\n%d %d", &w, &h), 2);
    // An exact length also catches report text that slipped onto stdout after the picture.
    EXPECT_EQ(raster.size(), static_cast<size_t>(3 * w * h));
  }
  // The picture passes through unchanged at scale 1.
  if (Built(tzm::ExportResize)) {
    RunSetup setup;
    setup.stdinPath = Path("a.ppm");
    std::string header;
    const std::string raster =
        PpmRaster(Run("resize - - --scale 1 --method nearest", setup).out, &header);
    // The tool writes its header without the comment line, so only the pixels are compared. The
    // literal must match the header SetUp gives a.ppm, since its length, 21 bytes, is where the
    // pixels start.
    EXPECT_EQ(raster, Slurp(Path("a.ppm")).substr(strlen("P6\n# comment\n4 4\n255\n")));
  }
  if (ran == 0) GTEST_SKIP() << "no export bound in this build";
}

}  // namespace
}  // namespace tzm_tool_test
