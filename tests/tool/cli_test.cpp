// The tzm tool's command line: exit codes, one-line messages, and that a
// failed run leaves no output behind. Runs the built tool as a child process.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/inspect.h"

#ifndef TZM_TOOL_PATH
#error "TZM_TOOL_PATH must name the tzm executable"
#endif

namespace {

struct RunResult {
  int exitCode = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// A 4x4 PNG of the given libpng format and sample bytes (pattern filled).
void WritePng(const std::string& path, png_uint_32 format) {
  png_image png;
  memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = 4;
  png.height = 4;
  png.format = format;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
  ASSERT_NE(png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr), 0)
      << png.message;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Whether this build has the export the case runs (its generic entry).
bool Built(tzm::Export e) { return tzm::ClassImplementation(e, tzm::CpuClassGeneric) != nullptr; }

struct Case {
  const char* args;
  int exitCode;
  const char* message;  // a part of stderr (exit != 0) or stdout (exit 0)
  const char* absent;   // a file the run must not have created, or null
};

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tzm-tool-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    WriteBytes(Path("a.yuv"), std::string(24, 'x'));  // exactly one 4x4 I420 picture
    WriteBytes(Path("junk.png"), "hello");
    WriteBytes(Path("deep.ppm"), "P6\n1 1\n65535\n\x01\x02\x03\x04\x05\x06");
    WriteBytes(Path("short.ppm"), "P6\n2 2\n255\n" + std::string(11, 'x'));
    WriteBytes(Path("a.ppm"), "P6\n# comment\n4 4\n255\n" + std::string(48, '\x80'));
    WritePng(Path("rgba.png"), PNG_FORMAT_RGBA);
    WritePng(Path("deep.png"), PNG_FORMAT_LINEAR_Y);
    WritePng(Path("grey.png"), PNG_FORMAT_GRAY);
    WriteBytes(Path("file"), "in the way");
  }

  void TearDown() override {
    // No temporary file of an atomic write may be left behind.
    DIR* d = opendir(dir_.c_str());
    ASSERT_NE(d, nullptr);
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
    for (const std::string& n : names) {
      EXPECT_EQ(n.find(".tmp."), std::string::npos) << "left behind: " << n;
    }
    ASSERT_EQ(nftw(dir_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS), 0);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs the tool in the test directory; arguments are split at blanks.
  RunResult Run(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    const std::string outPath = Path(".stdout"), errPath = Path(".stderr");
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      const int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(TZM_TOOL_PATH));
      for (std::string& w : words) argv.push_back(&w[0]);
      argv.push_back(nullptr);
      execv(TZM_TOOL_PATH, argv.data());
      _exit(127);
    }
    RunResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
      r.exitCode = WEXITSTATUS(status);
    }
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return r;
  }

  // Runs one case and checks its exit code, its message and what it wrote.
  void Check(const Case& c) {
    SCOPED_TRACE(std::string("tzm ") + c.args);
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    const std::string& text = c.exitCode == 0 ? r.out : r.err;
    EXPECT_NE(text.find(c.message), std::string::npos) << "got: " << text;
    if (c.exitCode != 0 && std::string(c.message) != "usage:") {
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
    }
    if (c.absent != nullptr) EXPECT_FALSE(Exists(Path(c.absent)));
  }

  std::string dir_;
};

// Runs that fail before any library call: the same on every build.
TEST_F(ToolTest, CommandLineAndFileErrors) {
  static const Case kCases[] = {
      {"", 2, "usage:", nullptr},
      {"bogus", 2, "unknown command 'bogus'", nullptr},
      {"info extra", 2, "wrong number of arguments for info", nullptr},
      {"info --class fast", 2, "unknown class 'fast'", nullptr},
      {"info --compare", 0, "classes in build:", nullptr},
      {"dct a.ppm --compare=yes", 2, "unknown option --compare for dct", nullptr},
      {"yuv2rgb a.yuv 4x4 out.png --frobnicate", 2, "unknown option --frobnicate", "out.png"},
      {"yuv2rgb a.yuv 4x4 out.png --class", 2, "option --class needs a value", "out.png"},
      {"yuv2rgb a.yuv 4x0 out.png", 2, "bad picture size '4x0'", "out.png"},
      {"yuv2rgb a.yuv 4x4x4 out.png", 2, "bad picture size", "out.png"},
      {"yuv2rgb a.yuv 4x4 out.jpg", 2, "unknown output format", "out.jpg"},
      {"yuv2rgb a.yuv 5x4 out.png", 1, "a.yuv holds 24 bytes, a 5x4 I420 picture needs 32",
       "out.png"},
      {"yuv2rgb missing.yuv 4x4 out.png", 1, "cannot open missing.yuv", "out.png"},
      {"resize a.ppm out.png", 2, "exactly one of --scale", "out.png"},
      {"resize a.ppm out.png --scale 2 --size 8x8", 2, "exactly one of --scale", "out.png"},
      {"resize a.ppm out.png --scale 2,3,4", 2, "bad --scale '2,3,4'", "out.png"},
      {"resize a.ppm out.png --size 8", 2, "bad --size '8'", "out.png"},
      {"resize a.ppm out.png --scale 2 --roi 1,2,3", 2, "bad --roi '1,2,3'", "out.png"},
      {"resize a.ppm out.png --scale 2 --method fancy", 2, "unknown method 'fancy'", "out.png"},
      {"resize a.ppm out.png --scale 2 --scale 3", 2, "option --scale given twice", "out.png"},
      {"resize junk.png out.png --scale 2", 1, "not a PNG or binary PPM", "out.png"},
      {"resize rgba.png out.png --scale 2", 1, "unsupported PNG: it has an alpha channel",
       "out.png"},
      {"resize deep.png out.png --scale 2", 1, "unsupported PNG: 16-bit samples", "out.png"},
      {"resize deep.ppm out.png --scale 2", 1, "unsupported PPM: maxval 65535", "out.png"},
      {"resize short.ppm out.png --scale 2", 1, "PPM holds 11 bytes of pixels, 2x2 needs 12",
       "out.png"},
      {"dct", 2, "wrong number of arguments for dct", nullptr},
      {"dct missing.png", 1, "cannot open missing.png", nullptr},
      {"demo file", 1, "a file of that name is in the way", nullptr},
  };
  for (const Case& c : kCases) Check(c);
}

// Library results, when this build binds the export: statuses are printed
// by name and nothing is written; successful runs write readable pictures.
TEST_F(ToolTest, StatusesAndOutputs) {
  struct Row {
    tzm::Export exported;
    Case c;
  };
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
       {"resize a.ppm r.png --scale 2 --roi 4,0,1,1", 1,
        "tzmiResize_8u_C3R returned StatusRoiOutsideSource (1): warning", "r.png"}},
      {tzm::ExportResize,
       {"resize a.ppm r.png --scale 2 --roi -1,0,2,2", 1, "StatusBadSize (-6)", "r.png"}},
      {tzm::ExportResize, {"resize a.ppm r.png --scale 0", 1, "StatusBadFactor (-23)", "r.png"}},
      {tzm::ExportResize,
       {"resize a.ppm r.png --scale 2 --method super", 1, "StatusBadInterpolation (-22)", "r.png"}},
      {tzm::ExportResize,
       {"resize a.ppm r.png --scale 2 --method 3", 1, "StatusBadInterpolation (-22)", "r.png"}},
      {tzm::ExportDctFwd, {"dct a.ppm", 0, "max abs error:", nullptr}},
      {tzm::ExportDctFwd, {"dct out.png luma.png --compare", 0, "PSNR:", nullptr}},
  };
  int ran = 0;
  for (const Row& row : kRows) {
    if (!Built(row.exported)) continue;
    Check(row.c);
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "no export bound in this build";
}

}  // namespace
