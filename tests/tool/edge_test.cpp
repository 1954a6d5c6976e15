// The tzm tool at the edges of its environment: signals during a write,
// file-size limits, output names as long as the file system allows,
// standard streams that cannot be written, and names with control
// characters.
#include <signal.h>

#include <chrono>
#include <thread>

#include "tool_fixture.h"

namespace tzm_tool_test {
namespace {

class EdgeTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    if (!Built(tzm::ExportResize)) GTEST_SKIP() << "the resize is not bound in this build";
    WriteBytes(Path("in.ppm"), std::string("P6\n2 2\n255\n") + std::string(12, 'x'));
  }
};

// A signal while a large output is being written: the temporary file goes
// with the run, and the old output stays as it was.
TEST_F(EdgeTest, SignalsRemoveTheTemporaryFile) {
  static const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  for (const int sig : kSignals) {
    SCOPED_TRACE(testing::Message() << "signal " << sig);
    WriteBytes(Path("out.ppm"), "old output");
    bool caught = false;
    // The signal is sent once the temporary file exists; a run that ends
    // first is tried again.
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
      const pid_t pid = Start(Words("resize in.ppm out.ppm --scale 3000 --method nearest"));
      ASSERT_GT(pid, 0);
      bool seen = false;
      for (int i = 0; i < 20000 && !seen; ++i) {
        seen = !TempFiles().empty();
        if (!seen) {
          if (waitpid(pid, nullptr, WNOHANG) == pid) break;
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      }
      if (seen) kill(pid, sig);
      const RunResult r = Finish(pid);
      if (r.signal == sig) {
        caught = true;
        EXPECT_TRUE(TempFiles().empty()) << TempFiles().front();
        EXPECT_EQ(Slurp(Path("out.ppm")), "old output");
      } else {
        ASSERT_EQ(r.exitCode, 0) << r.err;
      }
    }
    EXPECT_TRUE(caught) << "the run always ended before the signal";
  }
}

// Under a file-size limit the write fails with a message, and nothing is
// left behind.
TEST_F(EdgeTest, FileSizeLimit) {
  WriteBytes(Path("out.ppm"), "old output");
  RunSetup setup;
  setup.inChild = [] {
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = 1 << 20;
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(125);
  };
  Check({"resize in.ppm out.ppm --scale 1000 --method nearest", 1,
         "cannot write out.ppm: File too large", nullptr},
        setup);
  EXPECT_EQ(Slurp(Path("out.ppm")), "old output");
}

// An output name of 255 bytes, the most a name may have, is written: the
// temporary name is short, whatever the output's.
TEST_F(EdgeTest, LongestOutputName) {
  for (const size_t length : {size_t{240}, size_t{250}, size_t{255}}) {
    const std::string name = std::string(length - 4, 'a') + ".ppm";
    const RunResult r = RunArgs({"resize", "in.ppm", name, "--scale", "1"});
    EXPECT_EQ(r.exitCode, 0) << length << ": " << r.err;
    EXPECT_TRUE(Exists(Path(name))) << length;
    unlink(Path(name).c_str());
  }
  // One byte more is the file system's refusal, in one line.
  const RunResult r = RunArgs({"resize", "in.ppm", std::string(252, 'a') + ".ppm", "--scale", "1"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("File name too long"), std::string::npos) << r.err;
}

// A report that cannot be written is a failure with exit status 1: on a
// full device, and with standard output closed.
TEST_F(EdgeTest, UnwritableStandardStreams) {
  struct Row {
    const char* args;
    bool ownOutput;  // writes a file as well
  };
  static const Row kRows[] = {
      {"info", false},           {"info --compare", false},
      {"--version", false},      {"resize --help", false},
      {"--help", false},         {"dct in.ppm", false},
      {"resize in.ppm o.ppm --scale 2", true},
  };
  for (const Row& row : kRows) {
    for (const bool closed : {false, true}) {
      SCOPED_TRACE(std::string("tzm ") + row.args + (closed ? " >&-" : " >/dev/full"));
      RunSetup setup;
      setup.inChild = [closed] {
        if (closed) {
          close(1);
        } else {
          const int full = open("/dev/full", O_WRONLY);
          if (full < 0 || dup2(full, 1) < 0) _exit(124);
        }
      };
      const RunResult r = Run(row.args, setup);
      EXPECT_EQ(r.exitCode, 1) << r.err;
      EXPECT_NE(r.err.find("tzm: cannot write to standard output: "), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
      if (row.ownOutput) {
        // The picture is whole: no report went into it.
        std::string header;
        EXPECT_EQ(PpmRaster(Slurp(Path("o.ppm")), &header).size(), 48u);
        EXPECT_EQ(header, "P6\n4 4\n255\n");
      }
      unlink(Path("o.ppm").c_str());
    }
  }
  // A failed error report is a failure too.
  RunSetup setup;
  setup.inChild = [] {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0 || dup2(full, 2) < 0) _exit(124);
  };
  EXPECT_EQ(Run("resize in.ppm o.ppm --scale 2", setup).exitCode, 0);  // nothing on stderr
  EXPECT_EQ(Run("resize --help", setup).exitCode, 0);
  EXPECT_EQ(Run("resize in.ppm - --scale 2", setup).exitCode, 1);  // the report goes to stderr
  setup.inChild = [] {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0 || dup2(full, 1) < 0 || dup2(full, 2) < 0) _exit(124);
  };
  EXPECT_EQ(Run("dct in.ppm", setup).exitCode, 1);
}

// File names with control characters appear escaped: every message stays
// one line.
TEST_F(EdgeTest, ControlCharactersInNames) {
  struct Row {
    std::vector<std::string> args;
    const char* shown;
  };
  const Row kRows[] = {
      {{"resize", "no\nsuch.png", "o.png", "--scale", "1"}, "cannot open no\\nsuch.png: "},
      {{"resize", "in.ppm", "o\tx\x1b[2J.bmp", "--scale", "1"}, "o\\tx\\x1b[2J.bmp: unknown"},
      {{"resize", "in.ppm", "dir\r/o.png", "--scale", "1"}, "cannot write dir\\r/o.png: "},
      {{"dct", "in.ppm", "--class", "sse\n3"}, "unknown class 'sse\\n3'"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.shown);
    const RunResult r = RunArgs(row.args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(row.shown), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  }
  // A note names its file the same way.
  WriteBytes(Path("two\nframes.yuv"), std::string(48, '\x80'));
  const RunResult r = RunArgs({"yuv2rgb", "two\nframes.yuv", "4x4", "o.ppm"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("tzm: note: two\\nframes.yuv holds 2 "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

}  // namespace
}  // namespace tzm_tool_test
