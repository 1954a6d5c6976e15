// Many files at once (-o DIR, --jobs N): outputs byte-identical to one-file
// runs whatever the number of threads, failures reported and counted,
// outputs never over their inputs, a progress line only on a terminal.
// And each command's options: its help, its parser and the manual page
// list the same ones.
#include <poll.h>
#include <pty.h>

#include <algorithm>
#include <map>
#include <set>

#include "tool_fixture.h"

namespace tzm_tool_test {
namespace {

// A PPM of w x h whose samples depend on a seed.
std::string TestPpm(int w, int h, int seed) {
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int i = 0; i < 3 * w * h; ++i) ppm += static_cast<char>((i * (seed + 3) + i / 7) & 255);
  return ppm;
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

class BatchTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    if (!Built(tzm::ExportResize) || !Built(tzm::ExportDctFwd) || !Built(tzm::ExportDctInv)) {
      GTEST_SKIP() << "the resize or the DCT is not in this build";
    }
    ASSERT_EQ(mkdir(Path("in").c_str(), 0755), 0);
    // PPMs, and JPEGs and PNGs made from them by the tool.
    for (int i = 0; i < 12; ++i) {
      WriteBytes(Path("in/p" + std::to_string(i) + ".ppm"), TestPpm(40 + 7 * i, 30 + 3 * i, i));
    }
    for (int i = 0; i < 4; ++i) {
      const std::string p = "in/p" + std::to_string(i) + ".ppm";
      ASSERT_EQ(Run("resize " + p + " in/j" + std::to_string(i) + ".jpg --scale 1").exitCode, 0);
      ASSERT_EQ(Run("resize " + p + " in/g" + std::to_string(i) + ".PNG --scale 1").exitCode, 0);
    }
    WriteBytes(Path("in/notes.txt"), "not a picture, not an input");
  }
};

// A folder of pictures to thumbnails: the same bytes with 1 and 16 jobs, and
// the same as each file resized alone.
TEST_F(BatchTest, SameBytesWhateverTheJobs) {
  static const struct {
    const char* command;
    const char* options;
    const char* format;  // --format, or "" for each input's own
  } kRows[] = {
      {"resize", " --size 24x", "png"},
      {"resize", " --scale 1.5 --method cubic", ""},
      {"dct", "", "ppm"},
  };
  for (const auto& row : kRows) {
    const std::string format = *row.format ? std::string(" --format ") + row.format : "";
    SCOPED_TRACE(std::string(row.command) + row.options + format);
    for (const int jobs : {1, 16}) {
      const std::string dir = "out" + std::to_string(jobs);
      const RunResult r = Run(std::string(row.command) + " in -o " + dir + row.options + format +
                              " --jobs " + std::to_string(jobs));
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.err, "");  // no progress line: standard error is no terminal
      EXPECT_NE(r.out.find("20 of 20 files written into " + dir + "; class "), std::string::npos)
          << r.out;
    }
    const std::vector<std::string> outputs = Listing(Path("out1"));
    ASSERT_EQ(outputs.size(), 20u);
    ASSERT_EQ(outputs, Listing(Path("out16")));
    for (const std::string& n : outputs) {
      EXPECT_EQ(Slurp(Path("out1/" + n)), Slurp(Path("out16/" + n))) << n;
    }
    // The same bytes as one-file runs.
    for (const char* in : {"j2.jpg", "p11.ppm", "g3.PNG"}) {
      std::string ext = *row.format ? std::string(".") + row.format : strchr(in, '.');
      for (char& c : ext) c = static_cast<char>(tolower(c));
      const std::string stem = std::string(in).substr(0, std::string(in).find('.'));
      const RunResult r =
          Run(std::string(row.command) + " in/" + in + " single" + ext + row.options);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(Slurp(Path("single" + ext)), Slurp(Path("out1/" + stem + ext))) << in;
    }
    ASSERT_EQ(nftw(Path("out1").c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS), 0);
    ASSERT_EQ(nftw(Path("out16").c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS), 0);
  }
}

// Failed files are reported with their reason and counted, the others are
// written, and the exit status is 1.
TEST_F(BatchTest, FailuresCounted) {
  WriteBytes(Path("in/bad.jpg"), "\xff\xd8\xff\xe0 truncated");
  WriteBytes(Path("in/short.ppm"), "P6\n4 4\n255\nabc");
  const RunResult r = Run("resize in missing.png -o out --scale 0.5 --jobs 4");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("tzm: in/bad.jpg: cannot read JPEG: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tzm: in/short.ppm: PPM holds 3 bytes of pixels"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("tzm: cannot open missing.png: "), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("20 of 23 files written into out (3 failed)"), std::string::npos) << r.out;
  EXPECT_EQ(Listing(Path("out")).size(), 20u);
  EXPECT_FALSE(Exists(Path("out/bad.jpg")));
  EXPECT_FALSE(Exists(Path("out/short.ppm")));
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
}

// An output never replaces an input, nor another input's output.
TEST_F(BatchTest, OutputsNeverOverInputs) {
  const std::string before = Slurp(Path("in/p1.ppm"));
  RunResult r = Run("resize in -o in --scale 0.5");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("tzm: in/p1.ppm: its output in/p1.ppm would replace the input in/p1.ppm"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Slurp(Path("in/p1.ppm")), before);
  // p1.ppm and g1.PNG are different names; p1.png would clash with nothing,
  // but two inputs named alike do.
  WriteBytes(Path("in/g1.ppm"), TestPpm(8, 8, 1));
  r = Run("resize in/g1.PNG in/g1.ppm -o out --format png --scale 0.5");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("tzm: in/g1.ppm: its output out/g1.png is also the output of in/g1.PNG"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("1 of 2 files written"), std::string::npos) << r.out;
  // A link in the output folder to an input is the input.
  ASSERT_EQ(mkdir(Path("linked").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../in/p2.ppm", Path("linked/p2.ppm").c_str()), 0);
  const std::string p2 = Slurp(Path("in/p2.ppm"));
  r = Run("resize in/p2.ppm -o linked --scale 2");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("would replace the input"), std::string::npos) << r.err;
  EXPECT_EQ(Slurp(Path("in/p2.ppm")), p2);
}

// What -o refuses on the command line, and folders without pictures.
TEST_F(BatchTest, CommandLine) {
  ASSERT_EQ(mkdir(Path("empty").c_str(), 0755), 0);
  static const Case kCases[] = {
      {"resize in -o out --scale 1 --compare", 2, "--compare works on one picture, not with -o",
       "out"},
      {"resize in/p1.ppm o.ppm --scale 1 --format png", 2, "--format goes with -o", "o.ppm"},
      {"resize in -o out --scale 1 --format gif", 2, "unknown --format 'gif'", "out"},
      {"resize in -o out --scale 1 --jobs 0", 2, "bad --jobs '0' (1..256)", "out"},
      {"resize in -o out --scale 1 --jobs 257", 2, "bad --jobs", "out"},
      {"resize -o out --scale 1", 2, "wrong number of arguments for resize", "out"},
      {"dct empty -o out", 1, "empty: no pictures in this folder (.png, .ppm, .jpg, .jpeg)",
       nullptr},
      {"resize - -o out --scale 1", 1, "- (standard input) cannot be read with -o", nullptr},
  };
  for (const Case& c : kCases) Check(c);
}

// Frames of YUV inputs into a folder: every frame, numbered.
TEST_F(BatchTest, FramesIntoAFolder) {
  if (!Built(tzm::ExportYuv420ToRgb)) GTEST_SKIP() << "no conversion in this build";
  WriteBytes(Path("a.y4m"), "YUV4MPEG2 W2 H2 F25:1\nFRAME\n" + std::string(6, 'a') +
                                "FRAME Ixyz\n" + std::string(6, 'b'));
  WriteBytes(Path("b.yuv"), std::string(18, 'c'));  // three 2x2 pictures
  RunResult r = Run("yuv2rgb a.y4m b.yuv -o frames --size 2x2 --format ppm --jobs 3");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Listing(Path("frames")),
            (std::vector<std::string>{"a-0000.ppm", "a-0001.ppm", "b-0000.ppm", "b-0001.ppm",
                                      "b-0002.ppm"}));
  EXPECT_NE(r.out.find("5 of 5 frames written into frames"), std::string::npos) << r.out;
  ASSERT_EQ(Run("yuv2rgb b.yuv 2x2 one.ppm --frame 2").exitCode, 0);
  EXPECT_EQ(Slurp(Path("one.ppm")), Slurp(Path("frames/b-0002.ppm")));
  r = Run("yuv2rgb a.y4m -o picked --frame 1 --format ppm");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Listing(Path("picked")), std::vector<std::string>{"a.ppm"});
  EXPECT_EQ(Slurp(Path("picked/a.ppm")), Slurp(Path("frames/a-0001.ppm")));
  Check({"yuv2rgb b.yuv -o x", 1, "b.yuv: not a YUV4MPEG2 stream; raw I420 needs its size",
         nullptr});
}

// On a terminal a progress line shows while a batch runs and is cleared at
// the end; the summary says what ran.
TEST_F(BatchTest, ProgressOnATerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  RunSetup setup;
  setup.inChild = [slave] {
    if (dup2(slave, 2) < 0) _exit(124);
  };
  const pid_t pid = Start(Words("resize in -o out --size 16x --jobs 2"), setup);
  close(slave);
  std::string screen;
  char buffer[4096];
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof(buffer));
    if (n <= 0) break;  // EIO once the child has gone
    screen.append(buffer, static_cast<size_t>(n));
  }
  const RunResult r = Finish(pid);
  close(master);
  EXPECT_EQ(r.exitCode, 0) << screen;
  EXPECT_NE(screen.find("tzm: 20/20 files, "), std::string::npos) << screen;
  EXPECT_NE(screen.find(" per second"), std::string::npos) << screen;
  // The line is cleared at the end: the last thing shown erases it.
  EXPECT_EQ(screen.substr(screen.size() >= 4 ? screen.size() - 4 : 0), "\r\x1b[K") << screen;
  EXPECT_NE(r.out.find("resize: 20 of 20 files written into out; class "), std::string::npos);
}

// ---- help, parser and manual page -----------------------------------------

// The options a help text lists ("  --name", "  -o, --name").
std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> names;
  const size_t start = help.find("\noptions:\n");
  std::istringstream in(help.substr(start == std::string::npos ? help.size() : start));
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, 3, "  -") != 0) continue;
    std::istringstream words(line);
    for (std::string w; words >> w;) {
      if (w.back() == ',') w.pop_back();
      if (w[0] != '-') break;
      names.insert(w);
    }
  }
  return names;
}

// The options the manual page gives each command: every entry of OPTIONS
// names its options on the line after .TP and its commands on a line
// "Commands: a, b.".
std::map<std::string, std::set<std::string>> ManualOptions(const std::string& page) {
  std::map<std::string, std::set<std::string>> byCommand;
  std::istringstream in(page.substr(page.find("\n.SH OPTIONS")));
  std::string line;
  std::set<std::string> current;
  bool inOptions = true;
  while (inOptions && std::getline(in, line)) {
    if (line.compare(0, 4, ".SH ") == 0 && line != ".SH OPTIONS") inOptions = false;
    if (line == ".TP" && std::getline(in, line)) {
      current.clear();
      std::string text;
      for (size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "\\-") == 0) {
          text += '-';
          ++i;
        } else {
          text += line[i];
        }
      }
      for (size_t i = text.find('-'); i != std::string::npos; i = text.find('-', i)) {
        size_t j = i;
        while (j < text.size() && (text[j] == '-' || isalnum(static_cast<unsigned char>(text[j])))) {
          ++j;
        }
        if (j - i >= 2) current.insert(text.substr(i, j - i));
        i = j;
      }
    } else if (line.compare(0, 10, "Commands: ") == 0) {
      std::string list = line.substr(10);
      for (char& c : list) c = c == ',' || c == '.' ? ' ' : c;
      std::istringstream words(list);
      for (std::string w; words >> w;) byCommand[w].insert(current.begin(), current.end());
    }
  }
  return byCommand;
}

TEST_F(ToolTest, HelpParserAndManualListTheSameOptions) {
  const std::map<std::string, std::set<std::string>> manual = ManualOptions(Slurp(TZM_MANUAL));
  std::set<std::string> every;
  std::map<std::string, std::set<std::string>> help;
  for (const char* name : {"info", "yuv2rgb", "resize", "dct", "demo"}) {
    const RunResult r = Run(std::string(name) + " --help");
    ASSERT_EQ(r.exitCode, 0);
    help[name] = HelpOptions(r.out);
    every.insert(help[name].begin(), help[name].end());
    ASSERT_TRUE(manual.count(name)) << name << " has no options in the manual page";
    EXPECT_EQ(help[name], manual.at(name)) << name;
  }
  for (const auto& m : manual) every.insert(m.second.begin(), m.second.end());
  every.insert("--frobnicate");
  // The parser takes exactly the options of the help: each is tried with a
  // value, before the surplus arguments end the run.
  for (const auto& h : help) {
    for (const std::string& option : every) {
      SCOPED_TRACE(h.first + " " + option);
      const RunResult r = Run(h.first + " p1 p2 p3 p4 p5 " + option + " 1");
      const bool unknown = r.err.find("unknown option " + option + " for " + h.first) !=
                           std::string::npos;
      EXPECT_EQ(unknown, h.second.count(option) == 0) << r.err;
    }
  }
}

}  // namespace
}  // namespace tzm_tool_test
